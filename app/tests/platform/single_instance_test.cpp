#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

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

  std::optional<HandOver> got;
  std::thread reader([&] {
    for (int i = 0; i < 500 && !got; ++i) {
      got = first.accept_one();
      if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  HandOver later{"/work/here", {"brindlet", "brindlet://account/", "with space", ""}};
  SingleInstance second = SingleInstance::acquire(socket, later);
  reader.join();
  EXPECT_EQ(second.role(), SingleInstance::Role::handed_over);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->cwd, later.cwd);
  EXPECT_EQ(got->args, later.args);
}

TEST_F(SingleInstanceTest, ASocketLeftByAnEndedInstanceIsReplaced) {
  fs::path socket = dir_ / "app.brindlet.sock";
  {
    // A listener that went away without removing its socket file.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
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
