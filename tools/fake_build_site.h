// A stand-in for the sites that keep build codes, on 127.0.0.1, for tests:
// it answers GET requests with the answers set for their paths (a code, an
// ordinary web page, an error status, a body larger than any code, a gzip
// body that unpacks to far more), answers 404 for every other path, and
// logs every request with the host it was sent to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet::fake_build {

struct Answer {
  int status = 200;
  std::string body;
  std::string type = "text/plain; charset=utf-8";
  // The body is already a gzip stream: it goes out as it is, with
  // "Content-Encoding: gzip".
  bool gzip = false;
};

struct LoggedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string host;    // the Host header
  int status = 0;
};

class FakeBuildSite {
 public:
  FakeBuildSite();
  ~FakeBuildSite();
  FakeBuildSite(const FakeBuildSite&) = delete;
  FakeBuildSite& operator=(const FakeBuildSite&) = delete;

  // "http://127.0.0.1:<port>", without a slash at the end.
  std::string base() const;

  // Every later request for `path` ("/pob/abc123", no query) gets `answer`.
  void answer(std::string path, Answer answer);

  std::vector<LoggedRequest> requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A gzip stream of `text`.
std::string gzip_of(std::string_view text);
// A gzip stream of `size` bytes of `fill`, compressed piece by piece, so
// that a body unpacking to a gibibyte is made without holding one.
std::string gzip_of_repeated(char fill, std::uint64_t size);

}  // namespace brindlet::fake_build
