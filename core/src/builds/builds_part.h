// The builds' part of the live state.
//
// | lock          | rank | guards                                              |
// |---------------|------|-----------------------------------------------------|
// | builds_store  | 20   | the followed builds and builds.json; held for a     |
// |               |      | whole look, or a whole check, copy, change and      |
// |               |      | write of the file, never while waiting for the      |
// |               |      | main thread or the network                          |
//
// Order: build_switch_lock (10) -> builds_store (20) -> settings_write_lock
// (30); no other lock is held when builds_store is taken, except by a build
// switch.
#pragma once

#include <filesystem>
#include <optional>

#include "base/guarded.h"
#include "base/lock_rank.h"
#include "builds/builds.h"
#include "settings/settings_part.h"

namespace brindlet {

// builds.json as the program holds it.
struct BuildsStore {
  Builds document;  // as loaded and as last saved
  // builds.json's path; none when the file could not be read at start, and
  // then it is never written.
  std::optional<std::filesystem::path> file;
  // Memory and the file may differ (a build switch whose undo could not be
  // written): the next change writes the whole document whatever it is.
  bool rewrite_owed = false;
};

struct BuildsPart {
  BuildsPart() = default;
  BuildsPart(const BuildsPart&) = delete;
  BuildsPart& operator=(const BuildsPart&) = delete;

  // Loaded by setup, before any window can run a command.
  Guarded<BuildsStore> builds_store{{}, kBuildsStoreRank, "builds_store"};
};

}  // namespace brindlet
