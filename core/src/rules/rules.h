// Alert rules and their conditions, with the one JSON form every rule list
// is read and written in (settings, builds, synced triggers, overlay view).
//
// A condition is a small tree: globe and skill tests at the leaves, "all" and
// "any" lists inside. In JSON it is an object tagged by "kind" (the tag may
// stand anywhere among the keys) or an array whose first element is the kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "base/json_record.h"
#include "rules/meter_settings.h"

namespace brindlet {

enum class Globe : std::uint8_t { life, mana, energy_shield };

template <>
struct JsonEnum<Globe> {
  static constexpr std::array names{std::string_view("life"), std::string_view("mana"),
                                    std::string_view("energy_shield")};
};

// Number of slots on the skill bar; a skill condition on a higher slot is
// never read.
inline constexpr std::uint64_t kSkillSlots = 8;

struct Condition;

// Holds when the fill share of `globe` is at or under `below`.
struct GlobeCondition {
  Globe globe = Globe::life;
  double below = 0.0;
  std::optional<RelativeRegion> region;  // absent: the globe's own box
  std::optional<HsvRange> color;         // absent: the layout's or built-in band
  MeterTuning tuning;                    // the standard tuning when the key is missing

  bool operator==(const GlobeCondition&) const = default;
};

// Judged from the state of one skill-bar slot, counted from 0.
struct SkillCondition {
  std::uint64_t slot = 0;

  bool operator==(const SkillCondition&) const = default;
};

// Holds when every element holds.
struct AllCondition {
  std::vector<Condition> all;

  bool operator==(const AllCondition& other) const;
};

// Holds when at least one element that was read holds.
struct AnyCondition {
  std::vector<Condition> any;

  bool operator==(const AnyCondition& other) const;
};

struct Condition {
  using Globe = GlobeCondition;
  using Skill = SkillCondition;
  using All = AllCondition;
  using Any = AnyCondition;

  std::variant<Globe, Skill, All, Any> node;

  Condition() = default;  // a globe test of life at 0
  Condition(Globe g) : node(std::move(g)) {}
  Condition(Skill s) : node(s) {}
  Condition(All a) : node(std::move(a)) {}
  Condition(Any a) : node(std::move(a)) {}

  // Same kind and equal fields; floats compare by value (NaN never equal).
  bool operator==(const Condition&) const = default;
};

inline bool AllCondition::operator==(const AllCondition& other) const { return all == other.all; }

// The same kind with equal fields at every depth, floats by value.
inline bool condition_eq(const Condition& a, const Condition& b) { return a == b; }
inline bool AnyCondition::operator==(const AnyCondition& other) const { return any == other.any; }

// The condition's own globe test when it is one, else for all and any that of
// the first element, recursively; none for a skill condition or an empty list.
const Condition::Globe* main_condition(const Condition& c);
Condition::Globe* main_condition(Condition& c);

// The rule's level: `below` of the main condition, if there is one.
std::optional<double> condition_level(const Condition& c);

// Moves the rule's level: sets `below` of the main condition; a condition
// without one is left as it is.
void set_condition_level(Condition& c, double level);

// Reads a parsed value; unknown keys are skipped, types are checked, ranges
// are not.
Result<Condition> read_condition(const Json& value);

// Writes one object, "kind" first; absent region and colour band left out.
void write_condition(JsonWriter& w, const Condition& c);

template <>
struct JsonCodec<Condition> {
  static Result<Condition> read(const Json& v) { return read_condition(v); }
  static void write(JsonWriter& w, const Condition& c) { write_condition(w, c); }
};

enum class RuleMode : std::uint8_t { disabled, alert_only, auto_press, both };

template <>
struct JsonEnum<RuleMode> {
  static constexpr std::array names{std::string_view("disabled"), std::string_view("alert_only"),
                                    std::string_view("auto_press"), std::string_view("both")};
};

// The alert sounds; the value is the index into the sound table.
enum class Sound : std::uint8_t { chime, bell, drop, harp, coin, heart, start, stop };

template <>
struct JsonEnum<Sound> {
  static constexpr std::array names{std::string_view("chime"), std::string_view("bell"), std::string_view("drop"),
                                    std::string_view("harp"),  std::string_view("coin"), std::string_view("heart"),
                                    std::string_view("start"), std::string_view("stop")};
};

// The most rules a settings record keeps: what the pages let the player
// make, what a save writes and what a sync takes.
inline constexpr std::size_t kMostRules = 200;

// One alert rule. Default member values are those a missing key takes.
struct RuleConfig {
  std::string id;    // required
  std::string name;  // required
  bool enabled = true;
  Condition condition;    // required
  std::uint16_t key = 0;  // required; key code with modifier bits, low byte 0 = none chosen
  RuleMode mode = RuleMode::alert_only;
  Sound sound = Sound::chime;
  std::uint64_t cooldown_ms = 3000;
  std::uint32_t debounce_ticks = 2;

  bool operator==(const RuleConfig&) const = default;
};

template <>
struct JsonFields<RuleConfig> {
  static constexpr std::string_view name = "RuleConfig";
  static constexpr auto fields =
      std::make_tuple(json_required("id", &RuleConfig::id), json_required("name", &RuleConfig::name),
                      json_field("enabled", &RuleConfig::enabled), json_required("condition", &RuleConfig::condition),
                      json_required("key", &RuleConfig::key), json_field("mode", &RuleConfig::mode),
                      json_field("sound", &RuleConfig::sound), json_field("cooldown_ms", &RuleConfig::cooldown_ms),
                      json_field("debounce_ticks", &RuleConfig::debounce_ticks));
};

// A rule list: the value must be an array; an element that is not a valid
// rule is dropped, the others keep their order. Every record holding a
// `std::vector<RuleConfig>` reads it by this rule.
template <>
struct JsonCodec<std::vector<RuleConfig>> {
  static Result<std::vector<RuleConfig>> read(const Json& v);
  static void write(JsonWriter& w, const std::vector<RuleConfig>& rules);
};

// One rule from a parsed value.
Result<RuleConfig> rule_from_value(const Json& value);

// A rule list from a parsed value (see the codec above).
Result<std::vector<RuleConfig>> read_rules(const Json& value);

// A rule list from its JSON text; a key given twice keeps its last value.
// Text that is not one well-formed value, or nests too deep, is an error.
Result<std::vector<RuleConfig>> read_rules_text(std::string_view text);

// The member "rules" with its array, inside an object being written.
void serialize_rules(JsonWriter& w, const std::vector<RuleConfig>& rules);

// The member "sound" with the sound's name.
void write_sound(JsonWriter& w, Sound sound);

// The member "key" with the key code as a decimal integer.
void write_key(JsonWriter& w, std::uint16_t key);

// The three built-in rules: life, mana and energy shield.
std::vector<RuleConfig> default_rules();

}  // namespace brindlet
