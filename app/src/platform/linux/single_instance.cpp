#include "platform/single_instance.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/mutex.h"

namespace brindlet {

namespace {

using Clock = std::chrono::steady_clock;

// Later starts read at once; more wait in the listening queue until one of
// these ends, each within its own deadline.
constexpr std::size_t kMaxReadings = 8;

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

int milliseconds_until(Clock::time_point until) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for `events` on `fd` until `until`; false when the time ran out.
bool wait_until(int fd, short events, Clock::time_point until) {
  for (;;) {
    pollfd watched{fd, events, 0};
    int n = poll(&watched, 1, milliseconds_until(until));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// Sends all of `bytes` on a non-blocking socket by `until`.
bool send_all_by(int fd, const std::string& bytes, Clock::time_point until) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_until(fd, POLLOUT, until)) return false;
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string encode(const HandOver& hand_over) {
  std::string out = hand_over.cwd;
  out += '\0';
  for (const auto& arg : hand_over.args) {
    out += arg;
    out += '\0';
  }
  return out;
}

std::optional<HandOver> decode(const std::string& bytes) {
  if (bytes.empty() || bytes.back() != '\0') return std::nullopt;
  HandOver out;
  std::size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    std::string part = bytes.substr(start, end - start);
    if (first) {
      out.cwd = std::move(part);
      first = false;
    } else {
      out.args.push_back(std::move(part));
    }
    start = end + 1;
  }
  return out;
}

enum class Sent {
  taken,        // the running instance has the arguments
  no_listener,  // the socket file was left by an instance that ended
  too_long,     // an instance listens; the hand-over is longer than it takes
  unanswered,   // an instance listens and did not take it in time
  unusable,     // no socket to try with
};

std::string seconds_text(std::chrono::milliseconds wait) {
  auto tenths = (wait.count() + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// Hands over to a listening instance, all within the answer wait: a
// listener that never reads nor answers does not hold this start.
Sent hand_over_to(const sockaddr_un& address, const std::string& bytes, const HandOverLimits& limits) {
  const auto until = Clock::now() + limits.answer_wait;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Sent::unusable;
  // Bounds the connect itself, which waits while the listener's queue is full.
  timeval wait{static_cast<time_t>(limits.answer_wait.count() / 1000),
               static_cast<suseconds_t>(limits.answer_wait.count() % 1000 * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int why = errno;
    close(fd);
    if (why == ECONNREFUSED || why == ENOENT) return Sent::no_listener;
    return why == EAGAIN || why == EWOULDBLOCK ? Sent::unanswered : Sent::unusable;
  }
  if (bytes.size() > limits.max_bytes) {
    close(fd);
    return Sent::too_long;
  }
  bool taken = send_all_by(fd, bytes, until);
  shutdown(fd, SHUT_WR);
  char ack = 0;
  taken = taken && wait_until(fd, POLLIN, until) && recv(fd, &ack, 1, MSG_DONTWAIT) == 1 && ack == 'k';
  close(fd);
  return taken ? Sent::taken : Sent::unanswered;
}

// A listening socket bound to the address, made private to this user; -1
// with errno set when it cannot be had.
int bind_listening(const sockaddr_un& address) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  mode_t old = umask(0077);
  int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  umask(old);
  if (bound == 0 && listen(fd, 8) == 0) return fd;
  const int why = errno;
  close(fd);
  errno = why;
  return -1;
}

}  // namespace

std::string current_folder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The guard is a Unix socket: "$XDG_RUNTIME_DIR/brindlet/<identifier>.sock",
// else "<tmp>/brindlet-<uid>/<identifier>.sock"; the folder is made private
// (0700, ours). Binding the name succeeds for one process only; a socket
// file owned by another user is never used or removed.
std::optional<std::filesystem::path> instance_socket_path(std::string_view identifier, const Environment& env) {
  std::string name = std::string(identifier) + ".sock";
  if (auto runtime = absolute_path_variable(env.get, "XDG_RUNTIME_DIR")) {
    auto folder = *runtime / "brindlet";
    if (make_private_folder(folder, env.uid)) return folder / name;
  }
  auto folder = env.temp / ("brindlet-" + std::to_string(env.uid));
  if (make_private_folder(folder, env.uid)) return folder / name;
  return std::nullopt;
}

// The first instance's side: the listening socket and the starts being read,
// all watched by one epoll set that the shell's loop waits on; a timer in
// the set fires at the earliest reading's deadline.
struct SingleInstance::Listener {
  struct Reading {
    int fd;
    std::string bytes;
    std::chrono::steady_clock::time_point until;
  };

  Listener() = default;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener();

  void accept_waiting();
  void arm_timer();
  std::vector<HandOver> serve();
  void release();
  bool take_back();

  // The shell's loop serves; the install releases and takes back, from
  // the thread it runs on.
  Mutex lock;

  HandOverLimits limits;
  int fd = -1;     // the listening socket
  int ready = -1;  // epoll over the socket, the readings and the timer
  int timer = -1;
  bool listening = false;
  std::vector<Reading> readings;
  std::filesystem::path path;
};

SingleInstance SingleInstance::acquire(const std::filesystem::path& socket_path, const HandOver& mine,
                                       const HandOverLimits& limits) {
  sockaddr_un address;
  if (!fill_address(socket_path, address)) return SingleInstance(Role::unguarded);
  const std::string bytes = encode(mine);
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat info;
    if (lstat(socket_path.c_str(), &info) == 0) {
      if (info.st_uid != geteuid() || !S_ISSOCK(info.st_mode)) return SingleInstance(Role::unguarded);
      // Whoever listens on the socket holds the guard: past here this start
      // either hands over or ends, never runs beside it.
      switch (hand_over_to(address, bytes, limits)) {
        case Sent::taken:
          return SingleInstance(Role::handed_over);
        case Sent::too_long:
          return SingleInstance(Role::refused, "another instance is running, and this start's arguments (" +
                                                   std::to_string(bytes.size()) + " bytes) are longer than it takes (" +
                                                   std::to_string(limits.max_bytes) + " bytes)");
        case Sent::unanswered:
          return SingleInstance(Role::refused,
                                "another instance is running and didn't take this start's arguments "
                                "within " +
                                    seconds_text(limits.answer_wait));
        case Sent::unusable:
          return SingleInstance(Role::unguarded);
        case Sent::no_listener:
          unlink(socket_path.c_str());  // left by an instance that ended
          break;
      }
    }
    int fd = bind_listening(address);
    if (fd >= 0) {
      auto listener = std::make_unique<Listener>();
      listener->limits = limits;
      listener->fd = fd;
      listener->path = socket_path;
      listener->ready = epoll_create1(EPOLL_CLOEXEC);
      listener->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
      epoll_event timer{EPOLLIN, {.fd = listener->timer}};
      if (listener->ready < 0 || listener->timer < 0 ||
          epoll_ctl(listener->ready, EPOLL_CTL_ADD, listener->timer, &timer) != 0) {
        // The guard holds all the same; later starts are only not served.
        if (listener->ready >= 0) close(listener->ready);
        listener->ready = -1;
      } else {
        listener->accept_waiting();
      }
      return SingleInstance(Role::first, {}, std::move(listener));
    }
    if (errno != EADDRINUSE) return SingleInstance(Role::unguarded);
  }
  return SingleInstance(Role::unguarded);
}

SingleInstance::SingleInstance(Role role, std::string problem, std::unique_ptr<Listener> listener)
    : role_(role), problem_(std::move(problem)), listener_(std::move(listener)) {}
SingleInstance::SingleInstance(SingleInstance&&) noexcept = default;
SingleInstance::~SingleInstance() = default;

std::intptr_t SingleInstance::ready_handle() const { return listener_ ? listener_->ready : -1; }

std::vector<HandOver> SingleInstance::serve() {
  if (!listener_) return {};
  LockGuard guard(listener_->lock);
  return listener_->serve();
}

void SingleInstance::release() {
  if (!listener_) return;
  LockGuard guard(listener_->lock);
  listener_->release();
}

bool SingleInstance::take_back() {
  if (!listener_) return true;
  LockGuard guard(listener_->lock);
  return listener_->take_back();
}

void SingleInstance::Listener::release() {
  if (fd < 0) return;
  // The starts being read are dropped unanswered: they give up and run
  // beside the new program, which is about to take their place anyway.
  for (const Reading& reading : readings) close(reading.fd);
  readings.clear();
  close(fd);  // also leaves the epoll set
  fd = -1;
  listening = false;
  unlink(path.c_str());
  arm_timer();
}

bool SingleInstance::Listener::take_back() {
  if (fd >= 0) return true;
  sockaddr_un address;
  if (!fill_address(path, address)) return false;
  int taken = bind_listening(address);
  if (taken < 0) {
    // Left by a start that ended at once: the name is free again when no
    // one listens on it. A live listener keeps it.
    struct stat info;
    if (errno != EADDRINUSE || lstat(path.c_str(), &info) != 0 || info.st_uid != geteuid() || !S_ISSOCK(info.st_mode)) {
      return false;
    }
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return false;
    const bool refused = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    close(probe);
    if (!refused) return false;
    unlink(path.c_str());
    taken = bind_listening(address);
    if (taken < 0) return false;
  }
  fd = taken;
  if (ready >= 0) accept_waiting();
  return true;
}

SingleInstance::Listener::~Listener() {
  for (const Reading& reading : readings) close(reading.fd);
  if (ready >= 0) close(ready);
  if (timer >= 0) close(timer);
  if (fd >= 0) {
    close(fd);
    if (!path.empty()) unlink(path.c_str());
  }
}

void SingleInstance::Listener::accept_waiting() {
  while (fd >= 0 && readings.size() < kMaxReadings) {
    int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    epoll_event readable{EPOLLIN, {.fd = client}};
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid() ||
        epoll_ctl(ready, EPOLL_CTL_ADD, client, &readable) != 0) {
      close(client);
      continue;
    }
    readings.push_back({client, {}, Clock::now() + limits.read_deadline});
  }
  // While every reading is taken, later starts wait in the queue rather than
  // wake the loop for nothing.
  const bool listen = fd >= 0 && readings.size() < kMaxReadings;
  if (fd >= 0 && listen != listening) {
    epoll_event readable{EPOLLIN, {.fd = fd}};
    if (epoll_ctl(ready, listen ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, fd, &readable) == 0) listening = listen;
  }
  arm_timer();
}

void SingleInstance::Listener::arm_timer() {
  itimerspec when{};
  if (!readings.empty()) {
    auto earliest = readings.front().until;
    for (const Reading& reading : readings) earliest = std::min(earliest, reading.until);
    auto left = std::chrono::ceil<std::chrono::nanoseconds>(earliest - Clock::now()).count();
    if (left < 1) left = 1;  // zero would disarm it
    when.it_value.tv_sec = static_cast<time_t>(left / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(left % 1'000'000'000);
  }
  timerfd_settime(timer, 0, &when, nullptr);
}

std::vector<HandOver> SingleInstance::Listener::serve() {
  std::vector<HandOver> done;
  if (ready < 0) return done;
  // Every source is read through below, so the set needs no epoll_wait: a
  // poll of it sees only what is still ready.
  std::uint64_t expirations = 0;
  ssize_t ignored = read(timer, &expirations, sizeof expirations);
  (void)ignored;

  const auto now = Clock::now();
  std::erase_if(readings, [&](Reading& reading) {
    bool ended = false;
    char buffer[4096];
    for (;;) {
      ssize_t n = recv(reading.fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n > 0) {
        reading.bytes.append(buffer, static_cast<std::size_t>(n));
        if (reading.bytes.size() <= limits.max_bytes) continue;
        ended = true;  // longer than any start sends: dropped unanswered
        break;
      }
      // The start sent all it has (or failed): complete when it decodes.
      if (n == 0) {
        if (auto hand_over = decode(reading.bytes)) {
          (void)send(reading.fd, "k", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          done.push_back(std::move(*hand_over));
        }
      }
      ended = true;
      break;
    }
    if (!ended && now < reading.until) return false;
    close(reading.fd);  // also leaves the epoll set
    return true;
  });
  accept_waiting();
  return done;
}

}  // namespace brindlet
