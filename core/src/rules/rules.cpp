/*
 * Turns rule lists and their condition trees into JSON and back, and supplies the built-in rules.
 * Each list element is read as a rule, whose condition comes back here through the Condition
 * codec; an all or any list reads its elements by the same codec, so reading and writing recurse
 * to the depth of the tree. A kind travels as a name whose position in one table stands for both
 * the enum value and the variant alternative. The level functions go through the main condition
 * instead of visiting the whole tree.
 */
#include "rules/rules.h"

namespace brindlet {

template <>
struct JsonFields<Condition::Globe> {
  static constexpr std::string_view name = "Globe";
  static constexpr auto fields =
      std::make_tuple(json_required("globe", &Condition::Globe::globe),
                      json_required("below", &Condition::Globe::below), json_field("region", &Condition::Globe::region),
                      json_field("color", &Condition::Globe::color), json_field("tuning", &Condition::Globe::tuning));
};

template <>
struct JsonFields<Condition::Skill> {
  static constexpr std::string_view name = "Skill";
  static constexpr auto fields = std::make_tuple(json_required("slot", &Condition::Skill::slot));
};

template <>
struct JsonFields<Condition::All> {
  static constexpr std::string_view name = "All";
  static constexpr auto fields = std::make_tuple(json_required("all", &Condition::All::all));
};

template <>
struct JsonFields<Condition::Any> {
  static constexpr std::string_view name = "Any";
  static constexpr auto fields = std::make_tuple(json_required("any", &Condition::Any::any));
};

namespace {

enum class Kind { globe, skill, all, any };

// Indexed by the loop in read_kind, by Kind in the length error, and by the variant index when
// writing. The order must therefore match both Kind and the alternatives of Condition::node; with
// skill and all swapped in just the variant, a skill test would be written under the kind "all".
constexpr std::array kKindNames{std::string_view("globe"), std::string_view("skill"), std::string_view("all"),
                                std::string_view("any")};

const std::string kKindsExpected = "one of `globe`, `skill`, `all`, `any`";

Result<Kind> read_kind(const Json& tag) {
  if (!tag.is_string()) return fail("invalid type: " + describe_json(tag) + ", expected " + kKindsExpected);
  const auto& text = tag.get_ref<const std::string&>();
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    // The position found is the enum value: "all" stands at 2 and gives Kind::all.
    if (kKindNames[i] == text) return static_cast<Kind>(i);
  }
  return fail("unknown variant `" + text + "`, expected " + kKindsExpected);
}

template <class Node>
Result<Condition> as_condition(Result<Node> node) {
  if (!node) return std::move(node).take_error();
  return Condition(std::move(*node));
}

// Reads the kind's fields from the same object that holds "kind".
Result<Condition> read_object(const Json& v, Kind kind) {
  switch (kind) {
    case Kind::globe:
      return as_condition(read_as<Condition::Globe>(v));
    case Kind::skill:
      return as_condition(read_as<Condition::Skill>(v));
    case Kind::all:
      return as_condition(read_as<Condition::All>(v));
    case Kind::any:
      break;
  }
  return as_condition(read_as<Condition::Any>(v));
}

// Reads the kind's fields from the elements after the kind.
Result<Condition> read_array(const Json& v, Kind kind) {
  // A globe test has optional trailing fields, so its array length varies and the record reader
  // gets a copy without the kind: ["globe", "life", 0.5] is passed on as ["life", 0.5].
  if (kind == Kind::globe) {
    Json rest = Json::array();
    for (std::size_t i = 1; i < v.size(); ++i) rest.push_back(v[i]);
    return as_condition(read_as<Condition::Globe>(rest));
  }
  // Skill, all and any have exactly one field; read it in place so a deep
  // list is not copied.
  if (v.size() != 2) {
    // The length reported leaves out the kind: ["skill"] gives 0 and ["skill", 1, 2] gives 2.
    return fail("invalid length " + std::to_string(v.size() - 1) + ", expected struct " +
                std::string(kKindNames[static_cast<std::size_t>(kind)]) + " with 1 element");
  }
  switch (kind) {
    case Kind::skill: {
      auto slot = read_as<std::uint64_t>(v[1]);
      if (!slot) return std::move(slot).take_error();
      return Condition(Condition::Skill{*slot});
    }
    case Kind::all: {
      auto list = read_as<std::vector<Condition>>(v[1]);
      if (!list) return std::move(list).take_error();
      return Condition(Condition::All{std::move(*list)});
    }
    default: {
      auto list = read_as<std::vector<Condition>>(v[1]);
      if (!list) return std::move(list).take_error();
      return Condition(Condition::Any{std::move(*list)});
    }
  }
}

void write_list(JsonWriter& w, const std::vector<Condition>& list) {
  w.begin_array();
  for (const auto& c : list) write_condition(w, c);
  w.end_array();
}

// Region, colour and tuning keep their defaults, so a built-in rule carries neither a box nor a
// band of its own.
RuleConfig default_rule(std::string id, std::string name, Globe globe, double below, std::uint16_t key,
                        std::uint64_t cooldown_ms, RuleMode mode, Sound sound) {
  RuleConfig r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.enabled = true;
  Condition::Globe test;
  test.globe = globe;
  test.below = below;
  r.condition = Condition(test);
  r.key = key;
  r.mode = mode;
  r.sound = sound;
  r.cooldown_ms = cooldown_ms;
  r.debounce_ticks = 2;
  return r;
}

}  // namespace

// Walks down front elements in a loop until it meets a globe test. For any[all[globe A, globe B],
// globe C] it returns A; for all[skill, globe] it returns null, as later siblings are not tried.
// The pointer refers into c, so it must not outlive that tree or a change to its lists.
const Condition::Globe* main_condition(const Condition& c) {
  const Condition* at = &c;
  for (;;) {
    if (const auto* g = std::get_if<Condition::Globe>(&at->node)) return g;
    const std::vector<Condition>* list = nullptr;
    if (const auto* all = std::get_if<Condition::All>(&at->node)) list = &all->all;
    if (const auto* any = std::get_if<Condition::Any>(&at->node)) list = &any->any;
    if (list == nullptr || list->empty()) return nullptr;
    at = &list->front();
  }
}

// Casting const away is allowed because c itself is not const here; the search stays in one place.
Condition::Globe* main_condition(Condition& c) {
  return const_cast<Condition::Globe*>(main_condition(static_cast<const Condition&>(c)));
}

std::optional<double> condition_level(const Condition& c) {
  if (const auto* g = main_condition(c)) return g->below;
  return std::nullopt;
}

// In all[globe below 0.5, globe below 0.3], level 0.4 replaces the 0.5 and leaves the 0.3. The
// level is stored without a range check.
void set_condition_level(Condition& c, double level) {
  if (auto* g = main_condition(c)) g->below = level;
}

Result<Condition> read_condition(const Json& value) {
  if (value.is_object()) {
    // The fields sit in the same object as the tag, so the kind must be known before a record type
    // can be picked to read them.
    auto tag = value.find("kind");
    if (tag == value.end()) return fail("missing field `kind`");
    auto kind = read_kind(*tag);
    if (!kind) return std::move(kind).take_error();
    return read_object(value, *kind);
  }
  if (value.is_array()) {
    if (value.empty()) return fail("invalid length 0, expected " + kKindsExpected);
    auto kind = read_kind(value[0]);
    if (!kind) return std::move(kind).take_error();
    return read_array(value, *kind);
  }
  return fail("invalid type: " + describe_json(value) + ", expected internally tagged enum Condition");
}

void write_condition(JsonWriter& w, const Condition& c) {
  w.begin_object();
  w.key("kind");
  w.string(kKindNames[c.node.index()]);
  if (const auto* g = std::get_if<Condition::Globe>(&c.node)) {
    w.key("globe");
    write_as(w, g->globe);
    w.key("below");
    w.float64(g->below);
    if (g->region) {
      w.key("region");
      write_as(w, *g->region);
    }
    if (g->color) {
      w.key("color");
      write_as(w, *g->color);
    }
    // Written even when it equals the defaults: a tuning object stored without pale_top would read
    // back as 0, not 0.07.
    w.key("tuning");
    write_as(w, g->tuning);
  } else if (const auto* s = std::get_if<Condition::Skill>(&c.node)) {
    w.key("slot");
    w.unsigned_integer(s->slot);
  } else if (const auto* all = std::get_if<Condition::All>(&c.node)) {
    w.key("all");
    write_list(w, all->all);
  } else if (const auto* any = std::get_if<Condition::Any>(&c.node)) {
    w.key("any");
    write_list(w, any->any);
  }
  w.end_object();
}

Result<std::vector<RuleConfig>> JsonCodec<std::vector<RuleConfig>>::read(const Json& v) {
  if (!v.is_array()) return fail("invalid type: " + describe_json(v) + ", expected a sequence");
  std::vector<RuleConfig> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    // The error of a bad element is discarded here, so from [good, bad, good] two rules come back
    // and the call succeeds; a value that is not an array fails as a whole.
    auto rule = rule_from_value(item);
    if (rule) out.push_back(std::move(*rule));
  }
  return out;
}

void JsonCodec<std::vector<RuleConfig>>::write(JsonWriter& w, const std::vector<RuleConfig>& rules) {
  w.begin_array();
  for (const auto& r : rules) write_as(w, r);
  w.end_array();
}

Result<RuleConfig> rule_from_value(const Json& value) { return read_as<RuleConfig>(value); }

Result<std::vector<RuleConfig>> read_rules(const Json& value) { return read_as<std::vector<RuleConfig>>(value); }

Result<std::vector<RuleConfig>> read_rules_text(std::string_view text) {
  auto parsed = read_json_value(text);
  if (!parsed) return std::move(parsed).take_error();
  return read_rules(*parsed);
}

void serialize_rules(JsonWriter& w, const std::vector<RuleConfig>& rules) {
  w.key("rules");
  write_as(w, rules);
}

void write_sound(JsonWriter& w, Sound sound) {
  w.key("sound");
  write_as(w, sound);
}

void write_key(JsonWriter& w, std::uint16_t key) {
  w.key("key");
  w.unsigned_integer(key);
}

// All three get enabled = true; the energy shield rule differs in its mode, disabled, which is a
// separate field.
std::vector<RuleConfig> default_rules() {
  return {
      default_rule("life-flask", "Life flask", Globe::life, 0.5, 49, 2500, RuleMode::alert_only, Sound::bell),
      default_rule("mana-flask", "Mana flask", Globe::mana, 0.3, 50, 3000, RuleMode::alert_only, Sound::drop),
      default_rule("energy-shield", "Energy shield", Globe::energy_shield, 0.25, 51, 3000, RuleMode::disabled,
                   Sound::chime),
  };
}

}  // namespace brindlet
