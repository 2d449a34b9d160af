#include "platform/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace brindlet {

namespace {

constexpr int kBacklog = 128;

class SocketConnection : public LoopbackConnection {
 public:
  explicit SocketConnection(int fd) : fd_(fd) {}
  ~SocketConnection() override { close(fd_); }

  bool set_time_outs(std::chrono::milliseconds wait) override {
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(wait.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
    return setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
           setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
  }

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = recv(fd_, buffer, size, 0);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::nullopt;
    }
  }

  int descriptor() const { return fd_; }

  bool write(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

class SocketListener : public LoopbackListener {
 public:
  explicit SocketListener(int fd) : fd_(fd) {}
  ~SocketListener() override { close(fd_); }

  std::optional<std::uint16_t> port() override {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET) {
      return std::nullopt;
    }
    return ntohs(address.sin_port);
  }

  bool set_non_blocking() override {
    const int flags = fcntl(fd_, F_GETFL);
    return flags >= 0 && fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0;
  }

  std::unique_ptr<LoopbackConnection> accept_within(std::chrono::milliseconds wait) override {
    // A readiness wait rather than a sleep, so a browser's return is taken
    // at once while the caller still looks at its flags every `wait`.
    pollfd watched{fd_, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(wait.count()));
    if (ready <= 0) return nullptr;
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // A failing accept must not spin: it counts as the whole wait.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        poll(nullptr, 0, static_cast<int>(wait.count()));
      }
      return nullptr;
    }
    return std::make_unique<SocketConnection>(fd);
  }

  LoopbackReady wait_for_any(const std::vector<LoopbackConnection*>& connections,
                             std::chrono::milliseconds wait) override {
    std::vector<pollfd> watched;
    watched.reserve(connections.size() + 1);
    watched.push_back({fd_, POLLIN, 0});
    for (LoopbackConnection* connection : connections) {
      // Only this body's connections are ever handed back to it.
      watched.push_back({static_cast<SocketConnection*>(connection)->descriptor(), POLLIN, 0});
    }
    LoopbackReady ready;
    ready.readable.assign(connections.size(), false);
    const int found = poll(watched.data(), watched.size(), static_cast<int>(wait.count()));
    if (found < 0) {
      if (errno != EINTR) poll(nullptr, 0, static_cast<int>(wait.count()));
      return ready;
    }
    ready.listener = (watched[0].revents & POLLIN) != 0;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      // An error or a hang-up reads too: as the end of the stream.
      ready.readable[i] = watched[i + 1].revents != 0;
    }
    return ready;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<LoopbackListener> listen_on_loopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  // SO_REUSEADDR lets a new attempt bind past a closed one's TIME_WAIT; no
  // SO_REUSEPORT, so a port another program listens on stays its own.
  const int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, kBacklog) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<SocketListener>(fd);
}

}  // namespace brindlet
