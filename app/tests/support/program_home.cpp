/*
 * Gives one test its own XDG folders by building a tree under a fresh root and pointing the
 * process's environment at it. Each variable's earlier value is noted before it is overwritten,
 * and the destructor puts those values back before it deletes the tree.
 */
#include "support/program_home.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlet::testing {

namespace fs = std::filesystem;

ProgramHome::ProgramHome(const std::string& name, Cache cache) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  root_ = fs::temp_directory_path() /
          ("brindlet-" + name + "-" + std::to_string(getpid()) + "-" + (test ? test->name() : "run"));
  // Clears what an earlier run with the same process id may have left.
  fs::remove_all(root_);
  fs::create_directories(root_ / "run");
  // The runtime folder must be the user's alone, as XDG asks.
  chmod((root_ / "run").c_str(), 0700);
  auto set = [this](const char* name, const fs::path& value) {
    const char* was = getenv(name);
    // An unset variable is kept apart from an empty one, since the destructor unsets the first.
    earlier_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
    setenv(name, value.c_str(), 1);
  };
  set("XDG_DATA_HOME", root_ / "data");
  set("XDG_RUNTIME_DIR", root_ / "run");
  if (cache == Cache::own) set("XDG_CACHE_HOME", root_ / "cache");
}

ProgramHome::~ProgramHome() {
  for (const auto& [name, value] : earlier_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

}  // namespace brindlet::testing
