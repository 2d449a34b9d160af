#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace brindlet {

namespace {

constexpr std::size_t kMaxHandOver = 1 << 20;

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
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

// Hands over to a listening instance; true when it took the arguments.
bool hand_over_to(const sockaddr_un& address, const HandOver& mine, bool& refused) {
  refused = false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    refused = errno == ECONNREFUSED || errno == ENOENT;
    close(fd);
    return false;
  }
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  bool sent = write_all(fd, encode(mine));
  shutdown(fd, SHUT_WR);
  char ack = 0;
  bool taken = sent && recv(fd, &ack, 1, 0) == 1 && ack == 'k';
  close(fd);
  return taken;
}

}  // namespace

std::string current_folder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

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

SingleInstance SingleInstance::acquire(const std::filesystem::path& socket_path, const HandOver& mine) {
  sockaddr_un address;
  if (!fill_address(socket_path, address)) return SingleInstance(Role::unguarded, -1, {});
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat info;
    if (lstat(socket_path.c_str(), &info) == 0) {
      if (info.st_uid != geteuid() || !S_ISSOCK(info.st_mode)) return SingleInstance(Role::unguarded, -1, {});
      bool refused = false;
      if (hand_over_to(address, mine, refused)) return SingleInstance(Role::handed_over, -1, {});
      if (!refused) return SingleInstance(Role::unguarded, -1, {});
      unlink(socket_path.c_str());  // left by an instance that ended
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return SingleInstance(Role::unguarded, -1, {});
    mode_t old = umask(0077);
    int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    umask(old);
    if (bound == 0 && listen(fd, 8) == 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      return SingleInstance(Role::first, fd, socket_path);
    }
    close(fd);
    if (errno != EADDRINUSE) return SingleInstance(Role::unguarded, -1, {});
  }
  return SingleInstance(Role::unguarded, -1, {});
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : role_(other.role_), fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {
  other.path_.clear();
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) {
    close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }
}

std::optional<HandOver> SingleInstance::accept_one() {
  if (fd_ < 0) return std::nullopt;
  int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return std::nullopt;
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
    close(client);
    return std::nullopt;
  }
  timeval wait{1, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxHandOver) break;
  }
  auto hand_over = bytes.size() > kMaxHandOver ? std::nullopt : decode(bytes);
  if (hand_over) write_all(client, "k");
  close(client);
  return hand_over;
}

}  // namespace brindlet
