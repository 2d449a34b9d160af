/*
 * Reads planner files as JSON and turns them into builds, one stage for each file that can be
 * read. stage_label is the full path: it parses a text, splits its name into stage and title,
 * turns its slot entries into gear, and joins the stage to a build already started in the same
 * call or starts a new one. Once every text is placed, the stages of each build are sorted.
 * read_game_file takes a shorter path through the same parser and name split, and gives a summary
 * without gear.
 */
#include "builds/game_files.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "base/json.h"
#include "base/json_record.h"
#include "base/unicode_text.h"
#include "builds/build_names.h"

namespace brindlet {

template <>
struct JsonFields<GameSlot> {
  static constexpr std::string_view name = "GameSlot";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(
      json_required("inventory_id", &GameSlot::inventory_id), json_field("slot_x", &GameSlot::slot_x),
      json_field("level_interval", &GameSlot::level_interval), json_field("unique_name", &GameSlot::unique_name),
      json_field("additional_text", &GameSlot::additional_text));
};

template <>
struct JsonFields<GameFile> {
  static constexpr std::string_view name = "GameFile";
  static constexpr auto fields = std::make_tuple(
      json_field("name", &GameFile::name), json_field("author", &GameFile::author), json_field("link", &GameFile::link),
      json_field("ascendancy", &GameFile::ascendancy), json_field("inventory_slots", &GameFile::inventory_slots));
};

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Strips every leading mark, not just one, so calling it again on its own result changes nothing.
std::string_view skip_byte_order_marks(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

struct SlotName {
  std::string_view inventory_id;
  // The gear slot of each `slot_x` from 0; a larger `slot_x` adds no gear.
  std::vector<GearSlot> by_position;
  // When true, `slot_x` is ignored and the first slot is taken. When false, `slot_x` is the index:
  // Flask1 gives the life flask at 0, the mana flask at 1 and nothing at 2.
  bool any_position = false;
};

const std::array<SlotName, 14>& slot_names() {
  static const std::array<SlotName, 14> names{{
      {"Weapon1", {GearSlot::weapon1}, true},
      {"Offhand1", {GearSlot::offhand1}, true},
      {"Weapon2", {GearSlot::weapon2}, true},
      {"Offhand2", {GearSlot::offhand2}, true},
      {"Helm1", {GearSlot::helmet}, true},
      {"BodyArmour1", {GearSlot::body}, true},
      {"Gloves1", {GearSlot::gloves}, true},
      {"Boots1", {GearSlot::boots}, true},
      {"Amulet1", {GearSlot::amulet}, true},
      {"Belt1", {GearSlot::belt}, true},
      {"Ring1", {GearSlot::ring1}, true},
      {"Ring2", {GearSlot::ring2}, true},
      {"Flask1", {GearSlot::life_flask, GearSlot::mana_flask}, false},
      {"Charm1", {GearSlot::charm1, GearSlot::charm2, GearSlot::charm3}, false},
  }};
  return names;
}

std::optional<GearSlot> gear_slot_of(const GameSlot& entry) {
  for (const SlotName& known : slot_names()) {
    if (known.inventory_id != entry.inventory_id) continue;
    if (known.any_position) return known.by_position.front();
    if (entry.slot_x < known.by_position.size()) return known.by_position[entry.slot_x];
    return std::nullopt;
  }
  return std::nullopt;
}

// The base and mods of an entry's free text: the first line names the base
// unless it is numbered; numbered lines give the mods; other lines are notes.
void read_additional_text(std::string_view text, Gear& gear) {
  // Stays true until the first line that isn't blank has been handled. "Sapphire Ring", "1. Life",
  // "swap later" gives that base, one mod "Life" and drops the last line; if a numbered line comes
  // first, no later line can become the base.
  bool first = true;
  std::size_t start = 0;
  // `start` may equal the size, after a closing newline or for empty text; that pass sees an empty
  // line, and the step past `end` then stops the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_white(line);
    start = end + 1;
    if (line.empty()) continue;
    std::optional<std::string> mod = numbered_line_text(line);
    if (first && !mod) gear.base = std::string(line);
    if (mod) gear.mods.push_back(std::move(*mod));
    first = false;
  }
}

std::optional<Gear> gear_of(const GameSlot& entry) {
  std::optional<GearSlot> slot = gear_slot_of(entry);
  if (!slot) return std::nullopt;
  Gear gear;
  gear.slot = *slot;
  if (entry.additional_text) read_additional_text(*entry.additional_text, gear);
  if (entry.unique_name && !entry.unique_name->empty()) gear.unique = *entry.unique_name;
  // Only the first number of the interval counts, and below 2 it sets no level: 12 to 30 gives 12,
  // while 1 to 20 gives none.
  if (entry.level_interval && !entry.level_interval->empty() && entry.level_interval->front() >= 2) {
    gear.level = entry.level_interval->front();
  }
  // A level alone doesn't make a wanted piece; without a unique, a base or a mod the entry is
  // dropped.
  if (!gear.unique && !gear.base && gear.mods.empty()) return std::nullopt;
  return gear;
}

// Cuts the digits off the end, so "Monk2" gives "Monk"; a name of digits alone gives none.
std::optional<std::string> class_of(const std::optional<std::string>& ascendancy) {
  if (!ascendancy) return std::nullopt;
  std::string_view name = *ascendancy;
  while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> author_of(const std::optional<std::string>& author) {
  if (!author || trim_white(*author).empty()) return std::nullopt;
  return author;
}

std::optional<std::string> link_of(const std::optional<std::string>& link) {
  if (!link || !is_http_link(*link)) return std::nullopt;
  return link;
}

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Sorts by phase, then step, average gear level, name and position. `name` is a view into the
// stage's own string, so keys may be compared only while the stages stay in place.
struct StageKey {
  int phase = 0;
  int step = 0;
  std::uint64_t level = 0;
  std::string_view name;
  std::size_t position = 0;

  auto tied() const { return std::tie(phase, step, level, name, position); }
};

// Pieces without a level are left out of both sum and count, and the division rounds down: 10, 15
// and none give 12. No levels at all give 0, which sorts first among equals.
std::uint64_t average_gear_level(const Stage& stage) {
  std::uint64_t sum = 0;
  std::uint64_t count = 0;
  for (const Gear& gear : stage.gear) {
    if (!gear.level) continue;
    sum += *gear.level;
    ++count;
  }
  return count == 0 ? 0 : sum / count;
}

StageKey stage_key(const Stage& stage, std::size_t position) {
  const std::string lower = lower_text(stage.name);
  StageKey key;
  key.level = average_gear_level(stage);
  // The first match wins, so the order of the tests matters: "Endgame maps" is phase 2 although it
  // also holds "map". The step is chosen apart from the phase, so "Early maps" becomes phase 1,
  // step 1.
  if (holds(lower, "endgame")) {
    key.phase = 2;
  } else if (holds(lower, "atlas") || holds(lower, "map")) {
    key.phase = 1;
  } else if (holds(lower, "campaign") || holds(lower, "act") || holds(lower, "level")) {
    key.phase = 0;
  } else {
    // With no telling word in the name, the gear decides: an average of 61 counts as maps, 60 as
    // campaign.
    key.phase = key.level >= 61 ? 1 : 0;
  }
  if (holds(lower, "start")) {
    key.step = 0;
  } else if (holds(lower, "early")) {
    key.step = 1;
  } else if (holds(lower, "late")) {
    key.step = 3;
  } else if (holds(lower, "final")) {
    key.step = 4;
  } else {
    key.step = 2;
  }
  key.name = stage.name;
  key.position = position;
  return key;
}

// Campaign before maps before endgame, early before late within each.
void order_stages(Build& build) {
  if (build.stages.size() < 2) return;
  std::vector<std::pair<StageKey, std::size_t>> keys;
  keys.reserve(build.stages.size());
  for (std::size_t i = 0; i < build.stages.size(); ++i) keys.emplace_back(stage_key(build.stages[i], i), i);
  // std::sort doesn't keep equal elements in order; the position at the end of the key makes each
  // key distinct, so stages alike in all else stay as they came.
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first.tied() < b.first.tied(); });
  std::vector<Stage> ordered;
  ordered.reserve(build.stages.size());
  // Moving starts only after the sort, as it may leave the keys' name views dangling. Each index
  // occurs once, so no stage is moved twice.
  for (const auto& entry : keys) ordered.push_back(std::move(build.stages[entry.second]));
  build.stages = std::move(ordered);
}

}  // namespace

Result<GameFile> read_game_record(std::string_view text) {
  auto parsed = read_json(skip_byte_order_marks(text));
  if (!parsed) return std::move(parsed).take_error();
  // The array form names every value but the slot list.
  if (parsed->is_array() && parsed->size() != 4 && parsed->size() != 5) {
    return fail(ErrorKind::unreadable,
                "invalid length " + std::to_string(parsed->size()) + ", expected struct GameFile with 5 elements");
  }
  return read_as<GameFile>(*parsed);
}

std::optional<GameFileSummary> read_game_file(std::string_view text) {
  const std::string_view rest = skip_byte_order_marks(text);
  const std::size_t first = rest.find_first_not_of(" \t\r\n");
  // Only the object form is taken here, though read_game_record also accepts an array.
  if (first == std::string_view::npos || rest[first] != '{') return std::nullopt;
  auto file = read_game_record(rest);
  if (!file) return std::nullopt;
  auto [stage_name, title] = split_planner_name(file->name);
  return GameFileSummary{std::move(title), std::move(stage_name), author_of(file->author), link_of(file->link)};
}

std::vector<Build> stage_label(const std::vector<std::string_view>& texts) {
  std::vector<Build> builds;
  for (std::string_view text : texts) {
    auto file = read_game_record(text);
    // A text that can't be read is skipped and the others still count.
    if (!file) continue;
    auto names = split_planner_name(file->name);
    Stage stage;
    stage.name = std::move(names.first);
    std::string title = std::move(names.second);
    for (const GameSlot& entry : file->inventory_slots) {
      if (auto gear = gear_of(entry)) stage.gear.push_back(std::move(*gear));
    }
    std::optional<std::string> link = link_of(file->link);

    auto owner = std::find_if(builds.begin(), builds.end(), [&](const Build& build) {
      // A link matches on the link alone, whatever the titles say. Without one, the title must
      // equal the name of a build that has no guide either, so linked and unlinked files never
      // join.
      return link ? build.guide == link : !build.guide && build.name == title;
    });
    if (owner != builds.end()) {
      owner->stages.push_back(std::move(stage));
      // The longest title in bytes wins. This can only change a linked build, since an unlinked
      // match already has an equal name.
      if (title.size() > owner->name.size()) owner->name = std::move(title);
      continue;
    }
    Build build;
    build.source = BuildSource::game;
    build.class_name = class_of(file->ascendancy);
    // The class has to be set before this line, as it stands in for an empty title. Class and
    // author come from the text that starts the build; later ones don't change them.
    build.name = !title.empty() ? std::move(title) : build.class_name.value_or("");
    build.author = author_of(file->author);
    build.guide = std::move(link);
    build.stages.push_back(std::move(stage));
    builds.push_back(std::move(build));
  }
  for (Build& build : builds) order_stages(build);
  return builds;
}

// Splits at the first " - " only: "Early - [2] Storm - Bow" gives "Early" and "Storm - Bow".
// Without a dash the stage is empty and the whole name is the title.
std::pair<std::string, std::string> split_planner_name(std::string_view name) {
  std::string_view stage;
  std::string_view rest = name;
  if (std::size_t dash = name.find(" - "); dash != std::string_view::npos) {
    stage = name.substr(0, dash);
    rest = name.substr(dash + 3);
  }
  // White space is skipped by code point before the bracket test, so a tag after extra spaces is
  // still found.
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t next = pos;
    if (!is_white_space(next_code_point(rest, next))) break;
    pos = next;
  }
  rest.remove_prefix(pos);
  if (rest.starts_with('[')) {
    // One leading tag is removed; a bracket that never closes stays in the title.
    if (std::size_t close = rest.find(']', 1); close != std::string_view::npos) rest.remove_prefix(close + 1);
  }
  return {collapse_whitespace(stage), collapse_whitespace(rest)};
}

std::optional<std::string> numbered_line_text(std::string_view line) {
  // All before the first ". " must be ASCII digits: "12. Life" gives "Life", while "1.5. Life"
  // gives none.
  const std::size_t stop = line.find(". ");
  if (stop == std::string_view::npos || stop == 0) return std::nullopt;
  for (std::size_t i = 0; i < stop; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
  }
  return std::string(line.substr(stop + 2));
}

}  // namespace brindlet
