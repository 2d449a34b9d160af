/*
 * Answers two page commands from the builds store. Both copy what they need out of the store first
 * and only then take the mod pool from its own state, so the fits, the search and the JSON are
 * worked out on copies. For the view, look_at gathers the copies into a Look, and the write
 * functions turn it into JSON from the outside in: build, stages, then the pieces of the current
 * stage. The market search copies a single piece instead and also needs the trade site's stat
 * list.
 */
#include "builds/builds_view.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "builds/builds_change.h"
#include "builds/gear_fit.h"
#include "builds/gear_search.h"
#include "builds/gear_slot_arg.h"
#include "trade/builds_seam.h"
#include "trade/stat_list.h"

namespace brindlet {

namespace {

constexpr std::string_view kModsMissingText = "The trade site's mod list isn't here yet. Try again in a moment.";

// From 30 builds on, the tab offers no further adding.
constexpr std::size_t kFullBuilds = 30;

struct BuildRow {
  std::uint64_t id = 0;
  std::string name;
  std::optional<std::string> class_name;
  std::optional<std::uint32_t> level;
  BuildSource source = BuildSource::setup;
  std::uint64_t stages = 0;
};

// What the view reads of the build in use; its setup is left behind.
struct ActiveBuild {
  std::uint64_t id = 0;
  std::string name;
  std::optional<std::string> class_name;
  std::optional<std::string> author;
  bool guide = false;
  // Counted from 0 into stages. It can lie past the end, as with no stages at all, so it is
  // checked before indexing.
  std::uint64_t stage = 0;
  std::vector<Stage> stages;
  std::map<GearSlot, Item> worn;
};

struct Look {
  bool unread = false;
  std::vector<BuildRow> rows;
  // Empty when no build is active, and also when the active id matches no build in the list.
  std::optional<ActiveBuild> active;
};

Look look_at(const BuildsStore& store) {
  Look look;
  look.unread = !store.file.has_value();
  const Builds& builds = store.document;
  look.rows.reserve(builds.all.size());
  for (const Build& b : builds.all) {
    look.rows.push_back(BuildRow{b.id, b.name, b.class_name, b.level, b.source, b.stages.size()});
  }
  if (!builds.active) return look;
  const Build* active = find_build(builds, *builds.active);
  if (!active) return look;
  look.active =
      ActiveBuild{active->id,    active->name,   active->class_name, active->author, active->guide.has_value(),
                  active->stage, active->stages, active->worn};
  return look;
}

// A mark in done settles it whatever is worn; it goes by slot, so two pieces of one slot share it.
// Without a mark the fit must be complete, and without a fit the piece is missing.
bool has_piece(const Stage& stage, const Gear& gear, const std::optional<GearFit>& fit) {
  return stage.done.contains(gear.slot) || (fit && fit->have == fit->of);
}

void write_row(JsonWriter& w, const BuildRow& row) {
  w.begin_object();
  write_field(w, "id", row.id);
  write_field(w, "name", row.name);
  write_field(w, "class", row.class_name);
  write_field(w, "level", row.level);
  write_field(w, "source", std::string(build_source_name(row.source)));
  write_field(w, "stages", row.stages);
  w.end_object();
}

// Each stage is measured against the same worn items. With three pieces, one marked and another
// fully met by what is worn, it gives have 2 and of 3.
void write_stage(JsonWriter& w, const Stage& stage, const ActiveBuild& build, const ModPool* pool) {
  std::uint64_t have = 0;
  for (const Gear& gear : stage.gear) have += has_piece(stage, gear, gear_slot_names(build.worn, gear, pool)) ? 1 : 0;
  w.begin_object();
  write_field(w, "name", stage.name);
  write_field(w, "have", have);
  write_field(w, "of", static_cast<std::uint64_t>(stage.gear.size()));
  w.end_object();
}

void write_gear(JsonWriter& w, const Stage& stage, const Gear& gear, const ActiveBuild& build, const ModPool* pool) {
  const std::optional<GearFit> fit = gear_slot_names(build.worn, gear, pool);
  std::optional<std::string> item_class;
  // The class comes from the pool's row for the base, so it stays empty when the pool, the base or
  // the row is missing.
  if (pool && gear.base) {
    if (std::optional<EquipmentRow> row = base_class(*pool, *gear.base)) item_class = std::string(row->item_class);
  }
  auto worn = build.worn.find(gear.slot);
  w.begin_object();
  w.key("slot");
  write_gear_slot(w, gear.slot);
  write_field(w, "class", item_class);
  write_field(w, "base", gear.base);
  write_field(w, "unique", gear.unique);
  write_field(w, "level", gear.level);
  w.key("mods");
  w.begin_array();
  for (std::size_t i = 0; i < gear.mods.size(); ++i) {
    w.begin_object();
    write_field(w, "text", gear.mods[i]);
    write_field(w, "met", fit && i < fit->met.size() && fit->met[i]);
    w.end_object();
  }
  w.end_array();
  w.key("worn");
  if (worn == build.worn.end()) {
    w.null();
  } else {
    w.string(worn->second.name);
  }
  write_field(w, "marked", stage.done.contains(gear.slot));
  // Unlike marked, this is also true for a complete fit. A marked piece can have it while have is
  // still below of.
  write_field(w, "has", has_piece(stage, gear, fit));
  write_field(w, "have", fit ? fit->have : 0);
  // Without a fit the count is 0 of the number of mods, and of at least 1: three mods give 0 of 3,
  // and none give 0 of 1 rather than 0 of 0, which would look complete.
  write_field(w, "of", fit ? fit->of : std::max<std::uint64_t>(gear.mods.size(), 1));
  w.end_object();
}

void write_build(JsonWriter& w, const ActiveBuild& build, const ModPool* pool) {
  w.begin_object();
  write_field(w, "id", build.id);
  write_field(w, "name", build.name);
  write_field(w, "class", build.class_name);
  write_field(w, "author", build.author);
  write_field(w, "guide", build.guide);
  write_field(w, "stage", build.stage);
  w.key("stages");
  w.begin_array();
  for (const Stage& stage : build.stages) write_stage(w, stage, build, pool);
  w.end_array();
  w.key("gear");
  w.begin_array();
  if (build.stage < build.stages.size()) {
    const Stage& current = build.stages[build.stage];
    for (const Gear& gear : current.gear) write_gear(w, current, gear, build, pool);
  }
  w.end_array();
  w.end_object();
}

}  // namespace

std::string builds_view_json(Shared& shared) {
  const Look look = shared.builds.builds_store.with([](const BuildsStore& store) { return look_at(store); });
  std::shared_ptr<const ModPool> pool;
  // The shared pointer keeps this pool alive while the view is written. It can be null, and the
  // fits are then asked for without a pool.
  if (look.active) pool = shared.trade.mod_pool.with([](const ModPoolState& s) { return s.pool; });

  JsonWriter w;
  w.begin_object();
  write_field(w, "unread", look.unread);
  write_field(w, "full", look.rows.size() >= kFullBuilds);
  w.key("all");
  w.begin_array();
  for (const BuildRow& row : look.rows) write_row(w, row);
  w.end_array();
  w.key("build");
  if (look.active) {
    write_build(w, *look.active, pool.get());
  } else {
    w.null();
  }
  w.end_object();
  return w.take();
}

CommandAnswer builds_view_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(builds_view_json(**shared));
}

// The arguments are read before the state, so a faulty call gets its argument error even while the
// app is starting. The id may be that of any build in the store, not just the active one.
CommandAnswer builds_market_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto slot = gear_slot_arg(call, "slot");
  if (!slot) return CommandAnswer::error(slot.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;

  const std::optional<Gear> gear = shared.builds.builds_store.with([&](const BuildsStore& store) {
    std::optional<Gear> out;
    const Build* build = find_build(store.document, *id);
    if (!build || build->stage >= build->stages.size()) return out;
    for (const Gear& g : build->stages[build->stage].gear) {
      // Spelled out as an optional because the returns of a lambda without a declared return type
      // must all have one type.
      if (g.slot == *slot) return std::optional<Gear>(g);
    }
    return out;
  });
  if (!gear) return CommandAnswer::error(std::string(kBuildGoneText));

  struct Pool {
    std::shared_ptr<const ModPool> pool;
    bool loading = false;
  };
  const Pool pool = shared.trade.mod_pool.with([](const ModPoolState& s) { return Pool{s.pool, s.loading}; });
  // A missing pool stops the search only while one is loading; otherwise the search is built with
  // a null pool.
  if (!pool.pool && pool.loading) return CommandAnswer::error(std::string(kModsMissingText));
  const std::shared_ptr<const TradeData> data = trade_stats_cached(shared.trade);
  if (!data) return CommandAnswer::error(std::string(kModsMissingText));

  JsonWriter w;
  write_market_search(w, build_gear_search(*gear, data->stats, pool.pool.get()));
  return CommandAnswer::json(w.take());
}

std::span<const CommandEntry> builds_view_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"builds_view", CommandKind::async}, builds_view_command},
      CommandEntry{{"builds_market", CommandKind::async}, builds_market_command},
  };
  return kEntries;
}

}  // namespace brindlet
