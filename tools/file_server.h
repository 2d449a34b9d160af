// A static-file server on 127.0.0.1, for tests: it answers GET requests
// with the files of one folder (the names data repository, a mod export),
// logs every request, and can be told to give other answers for a path.
//
// Only files inside the folder are served: a path with a "." or ".."
// segment, or one that names no regular file, answers 404.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet::file_server {

struct LoggedRequest {
  std::string target;  // path and query as sent
  int status = 0;
};

// An answer given instead of the file.
struct Reply {
  int status = 200;
  std::string body;
};

class FileServer {
 public:
  explicit FileServer(std::filesystem::path folder);
  ~FileServer();
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // "http://127.0.0.1:<port>", without a slash at the end.
  std::string base() const;

  // Every later request for `path` ("/de/items.ndjson") gets `reply`.
  void answer(std::string path, Reply reply);
  // Requests for `path` hold their answer until release() (or the end of
  // the server), so that a test can look at what happens meanwhile.
  void hold(std::string path);
  void release();
  // Requests held now.
  std::size_t held_requests() const;

  std::vector<LoggedRequest> requests() const;
  // The logged targets, in order.
  std::vector<std::string> targets() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brindlet::file_server
