// A Secret Service of a test's own: a private D-Bus session bus and a
// GNOME Keyring on it, unlocked with a password, with their own home,
// data and runtime folders, so the tests never see the player's keyring.
// While it lives the test process talks to that bus. Restarting the
// keyring keeps its folders, so the new one finds the keyring on disk.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "support/long_wait.h"
#include "support/temp_folder.h"

namespace brindlet::testing {

class SecretServiceSession {
 public:
  SecretServiceSession() {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
      const char* value = getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    namespace fs = std::filesystem;
    fs::create_directories(folder_.path() / "data");
    fs::create_directories(folder_.path() / "run");
    chmod((folder_.path() / "run").c_str(), 0700);
    setenv("HOME", folder_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (folder_.path() / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder_.path() / "run").c_str(), 1);
  }
  ~SecretServiceSession() {
    stop();
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  SecretServiceSession(const SecretServiceSession&) = delete;
  SecretServiceSession& operator=(const SecretServiceSession&) = delete;

  // Starts the bus and the keyring; the reason when either did not start.
  std::optional<std::string> start() {
    FILE* bus = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!bus) return "dbus-daemon could not be started";
    char line[512] = {};
    std::string address, pid;
    if (fgets(line, sizeof line, bus)) address = line;
    if (fgets(line, sizeof line, bus)) pid = line;
    pclose(bus);
    while (!address.empty() && address.back() == '\n') address.pop_back();
    if (address.empty() || pid.empty()) return "dbus-daemon gave no address";
    bus_pid_ = std::stoi(pid);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return start_keyring();
  }

  // Starts only the keyring, on the bus this process already talks to (the
  // desktop session's of a whole-program test), in place of any keyring
  // that bus started for itself.
  std::optional<std::string> start_on_this_bus() { return start_keyring(true); }

  // Ends the keyring and starts a new one on the same bus.
  std::optional<std::string> restart_keyring() {
    stop_keyring();
    return start_keyring();
  }

  void stop() {
    stop_keyring();
    if (bus_pid_ > 0) {
      kill(bus_pid_, SIGTERM);
      bus_pid_ = -1;
    }
  }

 private:
  static constexpr char kPassword[] = "keyring-of-the-test";

  std::optional<std::string> start_keyring(bool replace = false) {
    int input[2];
    if (pipe(input) != 0) return "no pipe";
    keyring_pid_ = fork();
    if (keyring_pid_ == 0) {
      dup2(input[0], 0);
      close(input[0]);
      close(input[1]);
      if (replace) {
        execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--replace", "--unlock",
               "--components=secrets", static_cast<char*>(nullptr));
      } else {
        execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
               static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(input[0]);
    (void)!write(input[1], kPassword, sizeof kPassword - 1);
    close(input[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWait);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(keyring_pid_, &status, WNOHANG) == keyring_pid_) {
        keyring_pid_ = -1;
        return "gnome-keyring-daemon ended at once (is gnome-keyring installed?)";
      }
      if (secrets_on_bus()) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "gnome-keyring-daemon never came on the bus";
  }

  void stop_keyring() {
    if (keyring_pid_ > 0) {
      kill(keyring_pid_, SIGTERM);
      waitpid(keyring_pid_, nullptr, 0);
      keyring_pid_ = -1;
    }
    // Until the bus has let go of the name, a new keyring could not take it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWait);
    while (secrets_on_bus() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  static bool secrets_on_bus() {
    FILE* out = popen(
        "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
        "--method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null",
        "r");
    if (!out) return false;
    char line[128] = {};
    const bool got = fgets(line, sizeof line, out) != nullptr;
    pclose(out);
    return got && std::string(line).find("true") != std::string::npos;
  }

  TempFolder folder_{"secret-service"};
  std::map<std::string, std::optional<std::string>> saved_;
  pid_t bus_pid_ = -1;
  pid_t keyring_pid_ = -1;
};

}  // namespace brindlet::testing
