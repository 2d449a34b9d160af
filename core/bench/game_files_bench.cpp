// The game's build-planner files: making builds of a full folder of plans,
// as adding a game build and listing the folder do.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "builds/game_files.h"
#include "support/game_plans.h"

namespace {

using brindlet::testing::plan_slot;
using brindlet::testing::plan_text;

// Indexed by slot number 0 to 11 in planner_folder, which relies on there being exactly twelve
// names.
constexpr const char* kSlots[] = {"Weapon1", "Offhand1", "Weapon2", "Offhand2", "Helm1", "BodyArmour1",
                                  "Gloves1", "Boots1",   "Amulet1", "Belt1",    "Ring1", "Ring2"};
constexpr const char* kStages[] = {"Act 1", "Act 3", "Late campaign", "Early maps", "Endgame"};

// 300 files of 60 builds, five stages each, of about 20 KB a file: every
// slot with a base and sixteen numbered mod lines.
std::vector<std::string> planner_folder() {
  std::vector<std::string> files;
  for (int build = 0; build < 60; ++build) {
    // The five files of a build share the number and the link and differ in the stage label at the
    // front of the name.
    for (int stage = 0; stage < 5; ++stage) {
      nlohmann::json slots = nlohmann::json::array();
      // Slots 0 to 11 take their names from kSlots, 12 and 13 are flasks, and 14 to 16 are charms.
      for (int slot = 0; slot < 17; ++slot) {
        std::string text = "Base type " + std::to_string(slot) + "\r\n";
        for (int mod = 1; mod <= 16; ++mod) {
          text += std::to_string(mod) + ". +" + std::to_string(mod * 7) + "% increased wanted modifier number " +
                  std::to_string(mod) + " of this slot\r\n";
        }
        text += "A note on why this piece matters for the stage\r\n";
        const char* id = slot < 12 ? kSlots[slot] : slot < 14 ? "Flask1" : "Charm1";
        // Flasks and charms repeat one id and are told apart by position: slot 13 is flask
        // position 1 and slot 16 is charm position 2. Named slots stay at 0.
        const unsigned position = slot < 12 ? 0 : slot < 14 ? slot - 12 : slot - 14;
        nlohmann::json entry = plan_slot(id, text, position);
        // Stage 0 covers levels 2 to 20 and stage 4 covers 82 to 100, so the stages of a build do
        // not overlap.
        entry["level_interval"] = {stage * 20 + 2, stage * 20 + 20};
        slots.push_back(std::move(entry));
      }
      const std::string name = std::string(kStages[stage]) + " - [0.3] Build number " + std::to_string(build);
      files.push_back(plan_text(name, std::move(slots),
                                {{"link", "https://guide.test/build/" + std::to_string(build)},
                                 {"author", "Author"},
                                 {"ascendancy", "Witch2"}}));
    }
  }
  return files;
}

void BM_StageLabelFolder(benchmark::State& state) {
  const std::vector<std::string> files = planner_folder();
  // The views point into the strings of `files`, which must stay alive and unchanged while the
  // loop runs.
  const std::vector<std::string_view> texts(files.begin(), files.end());
  std::size_t bytes = 0;
  // Summed before the loop, so it does not count towards the time; it only feeds the average file
  // size reported below.
  for (const auto& file : files) bytes += file.size();
  for (auto _ : state) {
    // One pass handles all 300 files, so the reported time is for the folder and not for one file.
    auto builds = brindlet::stage_label(texts);
    benchmark::DoNotOptimize(builds);
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["kb_per_file"] = static_cast<double>(bytes) / 1024.0 / static_cast<double>(files.size());
}
BENCHMARK(BM_StageLabelFolder)->Unit(benchmark::kMillisecond);

}  // namespace
