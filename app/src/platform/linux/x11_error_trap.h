// X errors, caught per thread.
//
// Xlib's default error handler ends the process, and its handler is one for
// the whole process. Requests on windows that may have gone away, or that
// another program may refuse, run inside an ErrorTrap, which records the
// error for the calling thread instead; every X connection of the program
// goes through this one handler, so that traps on different threads never
// undo each other. Errors outside a trap go to the handler that was
// installed before ours.
#pragma once

// Xlib's types as Xlib declares them, so that no Xlib header, and none of
// its macros (Status, None, Bool), reaches the files that include this one.
typedef struct _XDisplay Display;

namespace brindlet {

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server's answers to the requests so far; true when one failed.
  bool failed();

  // After a request that waits for its reply, and with no request since:
  // its error, if any, has already come; no extra round trip is made.
  bool failed_with_reply();

  // The first error's code; 0 when none came (yet).
  int code() const { return code_; }

 private:
  Display* display_;
  int* saved_;
  int code_ = 0;
  bool settled_ = false;
};

}  // namespace brindlet
