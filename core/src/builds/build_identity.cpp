#include "builds/build_identity.h"

#include <algorithm>
#include <string>
#include <utility>

namespace brindlet {

namespace {

bool has_identity(BuildSource source) { return source == BuildSource::game || source == BuildSource::path_of_building; }

// The name a followed build is found again by: the one it came with.
const std::string& identity_name(const Build& stored) { return stored.added_as ? *stored.added_as : stored.name; }

// The first gear of the slot in the stage; null when it wants none there.
const Gear* gear_of(const Stage& stage, GearSlot slot) {
  for (const Gear& gear : stage.gear) {
    if (gear.slot == slot) return &gear;
  }
  return nullptr;
}

bool same_wanted_gear(const Stage& old_stage, const Stage& new_stage, GearSlot slot) {
  const Gear* before = gear_of(old_stage, slot);
  const Gear* now = gear_of(new_stage, slot);
  if (!before || !now) return !before && !now;
  return before->mods == now->mods && before->unique == now->unique && before->base == now->base &&
         before->level == now->level;
}

void refresh_build(Build& old, Build incoming) {
  std::optional<std::string> current;
  if (old.stage < old.stages.size()) current = old.stages[old.stage].name;

  for (Stage& stage : incoming.stages) {
    auto same_name =
        std::find_if(old.stages.begin(), old.stages.end(), [&](const Stage& s) { return s.name == stage.name; });
    if (same_name == old.stages.end()) continue;
    std::set<GearSlot> kept;
    for (GearSlot slot : same_name->done) {
      if (same_wanted_gear(*same_name, stage, slot)) kept.insert(slot);
    }
    stage.done = std::move(kept);
  }

  old.stage = incoming.stage;
  if (current) {
    for (std::size_t i = 0; i < incoming.stages.size(); ++i) {
      if (incoming.stages[i].name == *current) {
        old.stage = i;
        break;
      }
    }
  }
  old.stages = std::move(incoming.stages);
  old.class_name = std::move(incoming.class_name);
  old.level = incoming.level;
  old.author = std::move(incoming.author);
}

std::uint64_t add_or_replace_at(Builds& builds, Build incoming, std::optional<std::size_t> same) {
  if (same) {
    Build& old = builds.all[*same];
    refresh_build(old, std::move(incoming));
    return old.id;
  }
  builds.last += 1;
  incoming.id = builds.last;
  builds.all.push_back(std::move(incoming));
  return builds.last;
}

bool name_taken(const Builds& builds, std::string_view name) {
  return std::any_of(builds.all.begin(), builds.all.end(), [&](const Build& b) { return b.name == name; });
}

}  // namespace

std::optional<std::size_t> find_same_build(const Builds& builds, const Build& incoming) {
  if (!has_identity(incoming.source)) return std::nullopt;
  for (std::size_t i = 0; i < builds.all.size(); ++i) {
    const Build& stored = builds.all[i];
    if (stored.source != incoming.source) continue;
    if (incoming.guide) {
      if (stored.guide == incoming.guide) return i;
      continue;
    }
    if (stored.guide) continue;
    // A name the player chose, "X 2" say, is never taken for a later "X".
    if (identity_name(stored) == incoming.name) return i;
  }
  return std::nullopt;
}

std::uint64_t add_or_replace_build(Builds& builds, Build incoming) {
  std::optional<std::size_t> same = find_same_build(builds, incoming);
  return add_or_replace_at(builds, std::move(incoming), same);
}

Result<std::uint64_t> place_build(Builds& builds, Build incoming) {
  if (incoming.name.empty()) return fail(std::string(kBuildNameMissingText));
  // Found before any renaming: the renamed build is the one found, never
  // another build that the new name happens to match.
  std::optional<std::size_t> same = find_same_build(builds, incoming);
  if (!same) {
    if (builds.all.size() >= kMostBuilds) return fail(std::string(kTooManyBuildsText));
    if (name_taken(builds, incoming.name)) {
      const std::string base = incoming.name;
      for (std::uint64_t counter = 2;; ++counter) {
        std::string candidate = base + " " + std::to_string(counter);
        if (!name_taken(builds, candidate)) {
          incoming.added_as = std::move(incoming.name);
          incoming.name = std::move(candidate);
          break;
        }
      }
    }
  }
  // Judged as it will be stored: a followed build keeps its worn items and
  // setup through a refresh.
  if (same) {
    Build refreshed = builds.all[*same];
    refresh_build(refreshed, std::move(incoming));
    if (written_bytes(refreshed) > kBuildBytes) return fail(std::string(kBuildTooLargeText));
    builds.all[*same] = std::move(refreshed);
    return builds.all[*same].id;
  }
  incoming.id = builds.last + 1;
  if (written_bytes(incoming) > kBuildBytes) return fail(std::string(kBuildTooLargeText));
  return add_or_replace_at(builds, std::move(incoming), std::nullopt);
}

}  // namespace brindlet
