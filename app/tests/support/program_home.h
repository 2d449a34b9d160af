// The folders of the whole program run inside a test process: one
// temporary folder per test, holding the program's data, runtime and, when
// asked, cache folders, named in this process's environment for as long as
// the home lives (the earlier values come back after it). The program
// reads them through XDG's variables.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brindlet::testing {

class ProgramHome {
 public:
  enum class Cache { shared, own };
  // `name` tells the suites apart; the running test's name and the process
  // id tell the runs apart. `Cache::own` gives the run a cache of its own,
  // so that nothing cached by another test serves it.
  explicit ProgramHome(const std::string& name, Cache cache = Cache::shared);
  ~ProgramHome();
  ProgramHome(const ProgramHome&) = delete;
  ProgramHome& operator=(const ProgramHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Where the program keeps its settings and stores.
  std::filesystem::path data() const { return root_ / "data" / "app.brindlet"; }

 private:
  std::filesystem::path root_;
  // The variables set, with the values they had before; none: unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> earlier_;
};

}  // namespace brindlet::testing
