/*
 * Serves a single HTTP exchange on a loopback port from a background thread started by the
 * constructor. The thread gathers the request into the shared head and then sends the fixed
 * answer, while head() joins it before reading, so no lock is needed.
 */
#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace brindlet::testing {

RawHttpServer::RawHttpServer(std::string answer) : answer_(std::move(answer)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at 0 in the address, so the system picks a free one and getsockname() tells
  // which.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] {
    const int connection = ::accept(fd_, nullptr, nullptr);
    if (connection < 0) return;
    char buffer[4096];
    // The blank line may arrive split between two reads, so the whole text gathered so far is
    // searched.
    while (head_.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head_.append(buffer, static_cast<size_t>(n));
    }
    for (size_t sent = 0; sent < answer_.size();) {
      // MSG_NOSIGNAL turns a client that hung up into an error return; otherwise SIGPIPE could end
      // the test process.
      const ssize_t n = ::send(connection, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::close(connection);
  });
}

RawHttpServer::~RawHttpServer() {
  // Wakes a thread still waiting in accept().
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

std::string RawHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string RawHttpServer::head() {
  // Blocks until a client has connected and been answered; a second call finds nothing to join and
  // returns the same text.
  if (thread_.joinable()) thread_.join();
  return head_;
}

}  // namespace brindlet::testing
