// A server on 127.0.0.1 that takes one request and sends back fixed bytes,
// for tests that need what an HTTP server library would not send or would
// not show: a wrong Content-Length, or the request head exactly as written.
#pragma once

#include <string>
#include <thread>

namespace brindlet::testing {

class RawHttpServer {
 public:
  // Sends `answer` once the request head has arrived, then closes the
  // connection. port() is -1 when no socket could be opened.
  explicit RawHttpServer(std::string answer);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string url(const std::string& path = "/") const;
  // The request head as received; waits for the exchange to end.
  std::string head();

 private:
  int fd_ = -1;
  int port_ = -1;
  std::string answer_;
  std::string head_;
  std::thread thread_;
};

}  // namespace brindlet::testing
