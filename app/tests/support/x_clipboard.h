// Another program on the test's X display and the CLIPBOARD: `ClipboardOwner`
// owns it with a text and a picture, as a player's browser or image viewer
// leaves it, or with whatever targets a test names, and answers readers from a thread of its own; `read_clipboard`
// asks whoever owns it, over a connection of its own.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brindlet::testing {

class ClipboardOwner {
 public:
  // Takes CLIPBOARD, offering TARGETS, UTF8_STRING (`text`) and image/png
  // (`png`); owns() is false when the server did not hand it over.
  ClipboardOwner(std::string text, std::string png);
  // Offers exactly these targets, in this order, each with its bytes.
  using Offer = std::pair<std::string, std::string>;
  explicit ClipboardOwner(std::vector<Offer> offers);
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // Until another program takes the CLIPBOARD.
  bool owns() const { return owning_.load(); }

 private:
  void serve_loop();
  void answer(const XSelectionRequestEvent& request);

  std::vector<Offer> offers_;
  Display* display_ = nullptr;
  Window window_ = 0;
  int stop_[2] = {-1, -1};
  std::atomic<bool> owning_{false};
  std::thread thread_;
};

// A clipboard owner that works against its readers: it lists `targets`
// (TARGETS apart) and answers a reader's request for one of them in the way
// `answer` says, from a thread of its own. It counts the requests for data
// (TARGETS apart) and the chunks it sent.
class HostileClipboardOwner {
 public:
  enum class Answer {
    never,        // no answer at all
    incremental,  // `bytes` in chunks, announced with their true size
    endless,      // announces one byte, then sends chunks without end
  };
  HostileClipboardOwner(std::vector<std::string> targets, Answer answer, std::string bytes = {});
  ~HostileClipboardOwner();
  HostileClipboardOwner(const HostileClipboardOwner&) = delete;
  HostileClipboardOwner& operator=(const HostileClipboardOwner&) = delete;

  bool owns() const { return owning_.load(); }
  std::size_t data_requests() const { return data_requests_.load(); }
  std::size_t chunks_sent() const { return chunks_.load(); }

 private:
  struct Transfer {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::size_t sent = 0;
  };
  void serve_loop();
  void answer(const XSelectionRequestEvent& request);
  void next_chunk(Window requestor, Atom property);

  std::vector<std::string> targets_;
  Answer answer_;
  std::string bytes_;
  std::vector<Transfer> transfers_;
  Display* display_ = nullptr;
  Window window_ = 0;
  int stop_[2] = {-1, -1};
  std::atomic<bool> owning_{false};
  std::atomic<std::size_t> data_requests_{0};
  std::atomic<std::size_t> chunks_{0};
  std::thread thread_;
};

// The CLIPBOARD's contents in `target` ("TARGETS" gives the target names,
// one per line), read as another program reads them, running the main loop
// while the owner answers; none when there is no owner, it refuses, or no
// answer comes within 5 s.
std::optional<std::string> read_clipboard(const std::string& target);
std::vector<std::string> clipboard_targets();

// A small real PNG picture, 4 by 3 pixels of one colour, as an image viewer
// leaves on the clipboard.
std::string png_picture();

}  // namespace brindlet::testing
