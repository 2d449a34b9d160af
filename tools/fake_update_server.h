// A stand-in for the update host on 127.0.0.1, for tests and benchmarks.
//
// It serves "/latest.json" and the release files at paths the test names,
// each with a status, with or without a Content-Length, in pieces of a
// chosen size, after a chosen delay, cut short or running past the length
// it announced; a path nobody set answers 404. It logs the method, path and
// Accept header of every request. Each instance listens on a free port of
// its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet::fake_update {

// How one path is answered.
struct Served {
  int status = 200;
  std::string body;
  std::string content_type = "application/octet-stream";
  // false: sent in chunked transfer coding, so no Content-Length at all.
  bool content_length = true;
  // The Content-Length sent, when not the body's size: a larger one leaves
  // the connection closed after the body (a cut answer), a smaller one sends
  // the rest of the body after the announced bytes.
  std::optional<std::uint64_t> announced;
  // Without a length: the connection is closed after this many bytes,
  // before the last chunk.
  std::optional<std::uint64_t> cut_after;
  std::size_t piece_bytes = 64 * 1024;  // bytes written at a time
  std::uint64_t delay_ms = 0;           // waited before the answer starts
};

struct LoggedRequest {
  std::string method;
  std::string path;
  std::string accept;  // the Accept header, empty when none
};

class FakeUpdateServer {
 public:
  // Called on the server's thread before each piece of a body with the
  // bytes of it sent so far; a test paces the answer with it.
  using Pacer = std::function<void(std::uint64_t sent)>;

  FakeUpdateServer();
  ~FakeUpdateServer();
  FakeUpdateServer(const FakeUpdateServer&) = delete;
  FakeUpdateServer& operator=(const FakeUpdateServer&) = delete;

  // "http://127.0.0.1:<port>" and that followed by `path`.
  std::string base() const;
  std::string url(std::string_view path) const;

  // "/latest.json": `body` as JSON with `status`.
  void set_manifest(std::string body, int status = 200);
  void serve(const std::string& path, Served served);
  // The path answers 404 from now on.
  void remove(const std::string& path);
  void set_pacer(Pacer pacer);

  std::vector<LoggedRequest> requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brindlet::fake_update
