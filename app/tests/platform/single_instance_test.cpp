#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "support/socket_peer.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether the instance ended the connection: true once it is closed from
// the far end with no answer; false while it stays open for `wait`, or when
// it answered.
bool dropped_unanswered(int fd, std::chrono::milliseconds wait) {
  pollfd watched{fd, POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(wait.count())) != 1) return false;
  char byte = 0;
  ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

// Serves a first instance on a thread of its own as the shells' loops do:
// woken by ready_handle(), it calls serve() and keeps what that answers. Read
// taken() once stopped.
class ServingLoop {
 public:
  explicit ServingLoop(SingleInstance& first) : first_(first) {
    if (pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { run(); });
  }
  ~ServingLoop() {
    stop();
    close(stop_[0]);
    close(stop_[1]);
  }
  void stop() {
    if (!thread_.joinable()) return;
    ssize_t ignored = write(stop_[1], "x", 1);
    (void)ignored;
    thread_.join();
  }
  const std::vector<HandOver>& taken() const { return taken_; }

 private:
  void run() {
    for (;;) {
      pollfd watched[2] = {{static_cast<int>(first_.ready_handle()), POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(watched, 2, -1) < 0 && errno != EINTR) return;
      if (watched[1].revents) return;
      for (HandOver& hand_over : first_.serve()) taken_.push_back(std::move(hand_over));
    }
  }
  SingleInstance& first_;
  int stop_[2];
  std::vector<HandOver> taken_;
  std::thread thread_;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("instance-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    chmod(dir_.c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SingleInstanceTest, ASecondStartHandsOverAndTheFirstReadsIt) {
  fs::path socket = dir_ / "app.brindlet.sock";
  SingleInstance first = SingleInstance::acquire(socket, {"/home", {"brindlet"}});
  ASSERT_EQ(first.role(), SingleInstance::Role::first);
  struct stat info;
  ASSERT_EQ(lstat(socket.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  HandOver later{"/work/here", {"brindlet", "brindlet://account/", "with space", ""}};
  ServingLoop loop(first);
  SingleInstance second = SingleInstance::acquire(socket, later);
  loop.stop();
  EXPECT_EQ(second.role(), SingleInstance::Role::handed_over);
  ASSERT_EQ(loop.taken().size(), 1u);
  EXPECT_EQ(loop.taken()[0].cwd, later.cwd);
  EXPECT_EQ(loop.taken()[0].args, later.args);
}

// Handing the guard to a new release: once released, a new start runs as
// the first; while that one holds the name it cannot be taken back; once
// it has ended, it is, and later starts hand over again through the same
// handle the shell's loop waits on.
TEST_F(SingleInstanceTest, AReleasedGuardGoesToTheNextStartAndComesBack) {
  fs::path socket = dir_ / "app.brindlet.sock";
  SingleInstance first = SingleInstance::acquire(socket, {"/", {"brindlet"}});
  ASSERT_EQ(first.role(), SingleInstance::Role::first);
  const std::intptr_t handle = first.ready_handle();
  first.release();
  EXPECT_FALSE(fs::exists(socket));
  {
    SingleInstance replacement = SingleInstance::acquire(socket, {"/", {"brindlet"}});
    ASSERT_EQ(replacement.role(), SingleInstance::Role::first);
    EXPECT_FALSE(first.take_back()) << "the name is held";
  }
  ASSERT_TRUE(first.take_back());
  EXPECT_TRUE(first.take_back()) << "taken back twice";
  EXPECT_EQ(first.ready_handle(), handle);
  ServingLoop loop(first);
  HandOver later{"/there", {"brindlet", "--again"}};
  SingleInstance second = SingleInstance::acquire(socket, later);
  loop.stop();
  EXPECT_EQ(second.role(), SingleInstance::Role::handed_over);
  ASSERT_EQ(loop.taken().size(), 1u);
  EXPECT_EQ(loop.taken()[0].args, later.args);
}

// A start left its socket file behind (it ended without removing it): the
// name is taken back all the same.
TEST_F(SingleInstanceTest, AGuardIsTakenBackOverALeftSocketFile) {
  fs::path socket = dir_ / "app.brindlet.sock";
  SingleInstance first = SingleInstance::acquire(socket, {"/", {"brindlet"}});
  ASSERT_EQ(first.role(), SingleInstance::Role::first);
  first.release();
  int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(left);  // the file stays, with no one listening
  ASSERT_TRUE(fs::exists(socket));
  EXPECT_TRUE(first.take_back());
}

// A start that sends slowly is read beside the others: one that sends all
// at once is taken within its own short wait, however long the slow one
// is given, and ending the loop waits for neither.
TEST_F(SingleInstanceTest, ASlowStartDoesNotHoldUpTheNext) {
  fs::path socket = dir_ / "app.brindlet.sock";
  SingleInstance first = SingleInstance::acquire(socket, {"/", {"brindlet"}}, {.read_deadline = 30s});
  ASSERT_EQ(first.role(), SingleInstance::Role::first);
  auto loop = std::make_unique<ServingLoop>(first);

  int slow = testing::connect_to(socket);
  ASSERT_GE(slow, 0);
  std::atomic<bool> done{false};
  // A byte every 0.2 s, until the instance goes away (or 20 s at most).
  std::thread dribble([&] {
    for (int i = 0; i < 100 && !done; ++i) {
      if (send(slow, "/", 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(200ms);
    }
  });
  std::this_thread::sleep_for(500ms);
  HandOver later{"/there", {"brindlet", "brindlet://account"}};
  SingleInstance second = SingleInstance::acquire(socket, later, {.answer_wait = 1500ms});
  EXPECT_EQ(second.role(), SingleInstance::Role::handed_over) << second.problem();

  auto ended = std::async(std::launch::async, [&] {
    loop->stop();
    return loop->taken();
  });
  ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
  std::vector<HandOver> taken = ended.get();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].args, later.args);
  done = true;
  dribble.join();
  close(slow);
}

// A start that does not finish sending is dropped, unanswered, at the read
// deadline; one that sends more than the bound is dropped at once. Good
// starts are taken meanwhile and after.
TEST_F(SingleInstanceTest, AStartThatDoesNotFinishIsDroppedUnanswered) {
  const HandOverLimits limits{.max_bytes = 4096, .read_deadline = 400ms};
  struct Case {
    const char* name;
    std::function<void(int fd)> behave;
  } cases[] = {
      {"silent", [](int) {}},
      {"half a hand-over", [](int fd) { (void)send(fd, "/home\0brin", 10, MSG_NOSIGNAL); }},
      {"a byte every 0.2 s",
       [](int fd) {
         for (int i = 0; i < 50; ++i) {
           if (send(fd, "/", 1, MSG_NOSIGNAL) != 1) return;
           pollfd watched{fd, POLLIN, 0};
           if (poll(&watched, 1, 200) != 0) return;
         }
       }},
      {"over the bound",
       [](int fd) {
         std::string bytes(5000, 'a');
         bytes += '\0';
         (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
         shutdown(fd, SHUT_WR);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path socket = dir_ / "app.brindlet.sock";
    SingleInstance first = SingleInstance::acquire(socket, {"/", {"brindlet"}}, limits);
    ASSERT_EQ(first.role(), SingleInstance::Role::first);
    ServingLoop loop(first);
    int fd = testing::connect_to(socket);
    ASSERT_GE(fd, 0);
    c.behave(fd);
    EXPECT_TRUE(dropped_unanswered(fd, 10s));
    close(fd);
    SingleInstance second = SingleInstance::acquire(socket, {"/", {"brindlet", "after"}}, limits);
    EXPECT_EQ(second.role(), SingleInstance::Role::handed_over) << second.problem();
    loop.stop();
    ASSERT_EQ(loop.taken().size(), 1u);
    EXPECT_EQ(loop.taken()[0].args.back(), "after");
  }
}

// A start whose hand-over is longer than the instance takes says so and
// sends nothing; one of exactly the bound goes through.
TEST_F(SingleInstanceTest, AHandOverOverTheBoundIsRefusedByTheStartItself) {
  const HandOverLimits limits{.max_bytes = 4096};
  fs::path socket = dir_ / "app.brindlet.sock";
  SingleInstance first = SingleInstance::acquire(socket, {"/", {"brindlet"}}, limits);
  ASSERT_EQ(first.role(), SingleInstance::Role::first);
  ServingLoop loop(first);
  // "/", "brindlet" and the argument, each with its end mark.
  const std::size_t around = 2 + 9 + 1;
  HandOver at_bound{"/", {"brindlet", std::string(limits.max_bytes - around, 'x')}};
  HandOver over{"/", {"brindlet", std::string(limits.max_bytes - around + 1, 'y')}};

  SingleInstance refused = SingleInstance::acquire(socket, over, limits);
  EXPECT_EQ(refused.role(), SingleInstance::Role::refused);
  EXPECT_EQ(refused.problem(),
            "another instance is running, and this start's arguments (4097 bytes) are longer "
            "than it takes (4096 bytes)");
  SingleInstance taken = SingleInstance::acquire(socket, at_bound, limits);
  EXPECT_EQ(taken.role(), SingleInstance::Role::handed_over) << taken.problem();
  loop.stop();
  ASSERT_EQ(loop.taken().size(), 1u);
  EXPECT_EQ(loop.taken()[0].args, at_bound.args);
}

// Whatever listens on the socket holds the guard: a listener that takes the
// connection and never reads, or never takes it, makes a later start end
// refused once its wait is over, never run beside it nor hang, whether its
// hand-over fits in the socket's buffer or not.
TEST_F(SingleInstanceTest, AListenerThatNeverAnswersMakesTheStartEndRefused) {
  fs::path socket = dir_ / "app.brindlet.sock";
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = testing::socket_address(socket);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  std::vector<int> held;
  auto hold_one = [&] {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) held.push_back(fd);
  };
  struct Case {
    const char* name;
    std::size_t argument;
    bool accepted;
  } cases[] = {
      {"small, accepted", 10, true},
      {"larger than the socket's buffer, accepted", 900'000, true},
      {"small, left in a full queue", 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With a queue of none, one connection that is never accepted fills it.
    int queued = c.accepted ? -1 : testing::connect_to(socket);
    auto start = std::async(std::launch::async, [&] {
      return SingleInstance::acquire(socket, {"/", {"brindlet", std::string(c.argument, 'z')}}, {.answer_wait = 500ms});
    });
    if (c.accepted) {
      pollfd watched{listener, POLLIN, 0};
      ASSERT_EQ(poll(&watched, 1, 10000), 1);
      hold_one();
    }
    ASSERT_EQ(start.wait_for(10s), std::future_status::ready);
    SingleInstance later = start.get();
    EXPECT_EQ(later.role(), SingleInstance::Role::refused);
    EXPECT_EQ(later.problem(), "another instance is running and didn't take this start's arguments within 0.5 s");
    if (queued >= 0) {
      hold_one();
      close(queued);
    }
  }
  for (int fd : held) close(fd);
  close(listener);
}

TEST_F(SingleInstanceTest, ASocketLeftByAnEndedInstanceIsReplaced) {
  fs::path socket = dir_ / "app.brindlet.sock";
  {
    // A listener that went away without removing its socket file.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = testing::socket_address(socket);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  ASSERT_TRUE(fs::exists(socket));
  SingleInstance again = SingleInstance::acquire(socket, {"/", {"brindlet"}});
  EXPECT_EQ(again.role(), SingleInstance::Role::first);
}

TEST_F(SingleInstanceTest, AFileThatIsNoSocketIsNeverUsed) {
  fs::path socket = dir_ / "app.brindlet.sock";
  std::ofstream(socket) << "planted";
  SingleInstance guard = SingleInstance::acquire(socket, {"/", {"brindlet"}});
  EXPECT_EQ(guard.role(), SingleInstance::Role::unguarded);
  EXPECT_TRUE(fs::is_regular_file(socket));
}

TEST_F(SingleInstanceTest, TheSocketLivesInAPrivateRuntimeFolder) {
  Environment env{[&](const char* name) -> std::optional<std::string> {
                    if (std::string(name) == "XDG_RUNTIME_DIR") return dir_.string();
                    return std::nullopt;
                  },
                  dir_ / "tmp", static_cast<unsigned long>(geteuid())};
  auto path = instance_socket_path("app.brindlet", env);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir_ / "brindlet" / "app.brindlet.sock");
  struct stat info;
  ASSERT_EQ(stat((dir_ / "brindlet").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A folder that is not private is refused.
  chmod((dir_ / "brindlet").c_str(), 0755);
  fs::create_directories(dir_ / "tmp");
  auto fallback = instance_socket_path("app.brindlet", env);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->parent_path().filename(), "brindlet-" + std::to_string(geteuid()));
}

}  // namespace
}  // namespace brindlet
