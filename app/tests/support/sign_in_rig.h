// An account worker's state for the sign-in tests: a data folder of its
// own, recorded events, a recording shell, secrets in memory and short
// waits. The sign-in runs on a thread of its own, as on the worker.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "account/account_service.h"
#include "account/sign_in.h"
#include "base/json.h"
#include "platform/loopback_listener.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "support/fake_credentials.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace brindlet::testing {

class WindowShowingShell : public FakeShell {
 public:
  void show_main_window_soon() override { ++shown; }
  std::atomic<int> shown{0};
};

// The system clock, or a time a test sets.
class RigClock : public AccountClock {
 public:
  std::int64_t system_ms() override { return fixed_ms ? fixed_ms.load() : AccountClock::system_ms(); }
  std::atomic<std::int64_t> fixed_ms{0};  // 0: the system's
};

// The stand-in browser first on PATH as the desktop's opener while it lives.
class StandinBrowserOnPath {
 public:
  explicit StandinBrowserOnPath(const std::filesystem::path& folder) {
    const std::filesystem::path bin = folder / "browser-bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(BRINDLET_STANDIN_BROWSER, bin / "xdg-open");
    const char* path = getenv("PATH");
    saved_ = path ? path : "";
    setenv("PATH", (bin.string() + ":" + saved_).c_str(), 1);
  }
  ~StandinBrowserOnPath() { setenv("PATH", saved_.c_str(), 1); }
  StandinBrowserOnPath(const StandinBrowserOnPath&) = delete;
  StandinBrowserOnPath& operator=(const StandinBrowserOnPath&) = delete;

 private:
  std::string saved_;
};

// What one "account" event said.
struct SeenView {
  std::string person;
  std::optional<std::string> problem;
  std::optional<std::string> name;
  std::optional<std::string> email;
};

// Three ports free on this PC just now, in place of the program's fixed
// ones, so sign-ins of test runs side by side never meet on a port.
inline account::CallbackPorts free_callback_ports() {
  std::unique_ptr<LoopbackListener> held[3];
  account::CallbackPorts ports{};
  for (std::size_t i = 0; i < ports.size(); ++i) {
    held[i] = listen_on_loopback(0);
    const std::optional<std::uint16_t> port = held[i] ? held[i]->port() : std::nullopt;
    if (!port) throw std::runtime_error("no free port on 127.0.0.1");
    ports[i] = *port;
  }
  return ports;
}

inline HttpClient rig_client() {
  Result<HttpClient> client = build_http_client(kAccountHttpSeconds);
  if (!client) throw std::runtime_error(client.error());
  return std::move(*client);
}

class SignInRig {
 public:
  explicit SignInRig(account::AccountConfig config = {"https://id.example.com", "Ab12Cd34Ef56Gh78",
                                                      "https://api.example.com"})
      : shared(folder.path() / "config.json"),
        service(AccountHost{events, shell, credentials, clock, short_waits()}, shared, rig_client()) {
    service.config = std::move(config);
    service.config.callback_ports = free_callback_ports();
    service.file_path = folder.path() / "account.json";
    service.credential_target = "app.brindlet/account";
  }
  ~SignInRig() { finish(); }

  static AccountWaits short_waits() {
    AccountWaits waits;
    waits.sign_in_wait = std::chrono::seconds(30);
    waits.callback_connection_wait = std::chrono::milliseconds(400);
    return waits;
  }

  // handle_sign_in on its own thread.
  void start() {
    done = false;
    worker = std::thread([this] {
      handle_sign_in(service);
      done = true;
    });
  }
  // Waits for the sign-in's end; false when it did not end in time.
  bool finish(std::chrono::seconds wait = std::chrono::seconds(30)) {
    if (!worker.joinable()) return true;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!done && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!done) {
      // Ends the wait so the thread can be joined; the test has failed.
      shared.account.sign_in_stop = true;
    }
    worker.join();
    return done;
  }

  std::vector<SeenView> views() const {
    std::vector<SeenView> seen;
    for (const PostedEvent& event : events.events()) {
      if (event.name != "account") continue;
      const Json view = Json::parse(event.payload);
      auto text = [&](const char* key) -> std::optional<std::string> {
        return view.contains(key) && view[key].is_string() ? std::optional(view[key].get<std::string>()) : std::nullopt;
      };
      seen.push_back({view["person"].get<std::string>(), text("problem"), text("name"), text("email")});
    }
    return seen;
  }

  TempFolder folder{"sign-in"};
  RecordingEventSender events;
  WindowShowingShell shell;
  FakeCredentials credentials;
  RigClock clock;
  Shared shared;
  AccountService service;
  std::thread worker;
  std::atomic<bool> done{true};
};

}  // namespace brindlet::testing
