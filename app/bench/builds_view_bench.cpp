// The Builds tab's view of a full store: 30 builds of 5 stages with a
// wanted piece in each of the 17 slots, the active one wearing an item in
// every slot, with a mod pool of the game's 968 bases.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "bench_data.h"
#include "builds/builds_view.h"
#include "builds/gear_fit.h"

namespace {

using namespace brindlet;

// The bases of the shared data folder with the tags the mod data gives
// them: their slot (armour and jewellery), their kind, and the two-handed
// mark for two-handed weapons.
std::shared_ptr<const ModPool> game_pool() {
  auto pool = std::make_shared<ModPool>();
  auto bases = read_json(shared_data("mods/pathofcrafting-item-bases.json"));
  if (!bases || !bases->is_array()) return pool;
  for (const Json& base : *bases) {
    const std::string slot = base.value("slot", "");
    std::vector<std::string> tags{base.value("category", "")};
    if (slot == "weapons - 2 hand") tags.push_back("two_hand_weapon");
    if (slot.find(' ') == std::string::npos && slot != "offhand") tags.push_back(slot);
    pool->bases.emplace(base.value("name", ""), Base{"item", std::move(tags)});
  }
  return pool;
}

// A base of the pool whose class the slot takes; none for flasks and charms.
std::optional<std::string> base_for(const ModPool& pool, GearSlot slot) {
  for (const auto& [name, base] : pool.bases) {
    std::optional<EquipmentRow> row = gear_class_of_tags(base.tags);
    if (row && slot_accepts(slot, row->item_class)) return name;
  }
  return std::nullopt;
}

Builds full_store(const ModPool& pool) {
  const std::vector<std::string> lines = {"+80 to maximum Life", "+30% to Fire Resistance", "+25% to Cold Resistance",
                                          "+20 to Strength"};
  std::vector<Gear> gear;
  for (GearSlot slot : all_gear_slots()) {
    Gear g;
    g.slot = slot;
    g.base = base_for(pool, slot);
    g.mods = lines;
    g.level = 40;
    gear.push_back(std::move(g));
  }
  Builds builds;
  for (std::uint64_t id = 1; id <= 30; ++id) {
    Build b;
    b.id = id;
    b.name = "Build " + std::to_string(id);
    b.class_name = "Sorceress";
    b.level = 90;
    for (int s = 0; s < 5; ++s) b.stages.push_back(Stage{"Stage " + std::to_string(s), gear, {GearSlot::helmet}});
    b.stage = 2;
    for (const Gear& g : gear) {
      Item item;
      std::optional<EquipmentRow> row = g.base ? base_class(pool, *g.base) : std::nullopt;
      item.item_class = row ? std::string(row->item_class) : "Charms";
      item.rarity = Rarity::rare;
      item.name = "Worn " + std::string(enum_name(g.slot));
      item.base_line = g.base;
      item.mods = {ItemMod{ModKind::implicit, {}, {}, {}, {}, {"+12% to Cold Resistance"}},
                   ItemMod{ModKind::explicit_, Affix::prefix, {}, {}, {}, {"+85 to maximum Life"}},
                   ItemMod{ModKind::explicit_, Affix::suffix, {}, {}, {}, {"+31% to Fire Resistance"}},
                   ItemMod{ModKind::explicit_, Affix::suffix, {}, {}, {}, {"+15 to Strength"}}};
      b.worn[g.slot] = std::move(item);
    }
    builds.all.push_back(std::move(b));
  }
  builds.last = 30;
  builds.active = 17;
  return builds;
}

void BM_BuildsView(benchmark::State& state) {
  auto shared = std::make_shared<Shared>("/nonexistent/brindlet-bench/config.json");
  std::shared_ptr<const ModPool> pool = game_pool();
  if (pool->bases.size() < 900) state.SkipWithError("the shared bases did not read");
  shared->builds.builds_store.replace(
      BuildsStore{full_store(*pool), std::filesystem::path("/nonexistent/brindlet-bench/builds.json"), false});
  shared->trade.mod_pool.with([&](ModPoolState& s) { s.pool = pool; });
  if (builds_view_json(*shared).find(R"("slot":"ring2","class":"Rings")") == std::string::npos) {
    state.SkipWithError("the view judged no base by the pool");
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = builds_view_json(*shared);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildsView)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
