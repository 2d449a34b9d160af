// A stand-in for the desktop's opener (xdg-open), first on PATH while it
// lives: each call leaves its argument count and its arguments, a line
// each, in a file of its own, so a test reads what the program handed the
// desktop call by call and never sees a call half written.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brindlet::testing {

class StubOpener {
 public:
  // Writes the opener into `folder`/bin; the calls go to `folder`/opened.
  explicit StubOpener(std::filesystem::path folder) : calls_(folder / "opened") {
    namespace fs = std::filesystem;
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    fs::create_directories(calls_);
    {
      // Named by the time of the call, so the names sort in calling order;
      // written aside first and moved in whole.
      std::ofstream script(bin / "xdg-open");
      script << "#!/bin/sh\ncd '" << calls_.string() << "' || exit 1\n"
             << "name=call-$(/bin/date +%s%N)-$$\n"
             << "printf '%s\\n' \"$#\" \"$@\" > .$name\n/bin/mv .$name $name\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = getenv("PATH");
    saved_path_ = path ? std::optional<std::string>(path) : std::nullopt;
    setenv("PATH", (bin.string() + (path ? std::string(":") + path : std::string())).c_str(), 1);
  }
  ~StubOpener() {
    if (saved_path_) {
      setenv("PATH", saved_path_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  StubOpener(const StubOpener&) = delete;
  StubOpener& operator=(const StubOpener&) = delete;

  // The earliest call not taken yet ("2\nfirst\nsecond\n"); none when there
  // is none now.
  std::optional<std::string> take() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(calls_)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("call-") && !taken_.contains(name)) names.push_back(std::move(name));
    }
    if (names.empty()) return std::nullopt;
    const std::string first = *std::min_element(names.begin(), names.end());
    taken_.insert(first);
    std::ifstream in(calls_ / first, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // take(), waiting up to `wait` for a call; for tests whose program runs
  // without this thread's main loop.
  std::optional<std::string> wait_next(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (std::optional<std::string> call = take()) return call;
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  std::filesystem::path calls_;
  std::optional<std::string> saved_path_;
  std::set<std::string> taken_;
};

}  // namespace brindlet::testing
