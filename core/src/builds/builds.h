// The builds the player follows, as builds.json keeps them: each build's
// stages with the gear wanted in each, the items the player wears, and the
// triggers and saved searches kept with the build.
//
// builds.json is read strictly: any fault anywhere makes the whole file
// unread, so a partly good file never survives a write. It is written
// compact, every key present and in one fixed order, so the same builds
// always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "builds/build_source.h"
#include "item/item.h"
#include "market/market_past.h"
#include "rules/rules.h"
#include "trade/build_fit.h"
#include "trade/price_past.h"

namespace brindlet {

// One wanted piece of a stage.
struct Gear {
  GearSlot slot = GearSlot::weapon1;
  std::optional<std::string> base;     // the wanted base type
  std::optional<std::string> unique;   // the wanted unique item's name
  std::vector<std::string> mods;       // the wanted mod lines
  std::optional<std::uint32_t> level;  // the character level the piece is for

  bool operator==(const Gear&) const = default;
};

// One step of the plan.
struct Stage {
  std::string name;
  std::vector<Gear> gear;
  std::set<GearSlot> done;  // the slots marked done in this stage

  bool operator==(const Stage&) const = default;
};

// The triggers and saved searches kept with a build and swapped in when it
// becomes active. None and an empty list are distinct, and kept as read.
struct Setup {
  std::vector<RuleConfig> rules;
  std::optional<std::vector<KeptCheck>> checks;
  std::optional<std::vector<KeptMarket>> market;
};

struct Build {
  std::uint64_t id = 0;
  std::string name;
  std::optional<std::string> class_name;  // "class"
  std::optional<std::uint32_t> level;
  BuildSource source = BuildSource::setup;
  std::optional<std::string> author;
  std::optional<std::string> guide;  // the link of the build's guide
  std::vector<Stage> stages;
  std::uint64_t stage = 0;  // the current stage; may lie outside `stages`
  std::map<GearSlot, Item> worn;
  std::optional<Setup> setup;
  // The name the build came with when adding gave it a counter because that
  // name was taken; adding a build of that name again refreshes this one.
  // None when the build keeps the name it came with or the player named it.
  std::optional<std::string> added_as;
};

// The whole of builds.json.
struct Builds {
  std::uint64_t last = 0;  // the last id handed out
  std::optional<std::uint64_t> active;
  std::vector<Build> all;
};

// The most builds builds.json holds: the most followed at once (adding
// stops at 30) and the one a switch of builds may add to keep the triggers
// and saved searches in place. A file of more is unread, read no further
// than the build past the bound, and no document of more is written.
inline constexpr std::size_t kMostStoredBuilds = 31;

// The most bytes one build takes in builds.json: adding refuses a build that
// would write more, so that the most builds stored always fit in the file.
inline constexpr std::size_t kBuildBytes = 2u << 20;

// The document of builds.json's bytes; any fault is a failure.
Result<Builds> read_builds(std::string_view bytes);

// builds.json's bytes of a document.
std::string write_builds(const Builds& builds);

// The bytes builds.json gives one build, and one wanted gear, of all it
// writes (a separating comma left out).
std::size_t written_bytes(const Build& build);
std::size_t written_bytes(const Gear& gear);

}  // namespace brindlet
