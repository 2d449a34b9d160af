/*
 * Reads builds.json into Builds and writes it back. Reading goes down from read_document through
 * read_build and read_stage to read_gear; at each record, record_values first finds the fields,
 * then take or take_with converts them one by one. The first fault stops the whole read, and each
 * level puts its field or element number in front of the message. Writing mirrors this with one
 * function per record, and written_bytes reuses those functions to measure a single build or gear.
 * The keys in the write functions must match the kFields tables, because nothing else ties the two
 * sides together.
 */
#include "builds/builds.h"

#include <array>
#include <utility>

#include "base/json_record.h"

namespace brindlet {

namespace {

// One field of a record as builds.json holds it.
struct FieldKey {
  std::string_view key;
  bool required = false;  // a missing key makes the file unread
};

// The values of a record's fields, by key from an object or by place from an
// array of its values in declared order; null where a field is not given.
// An array shorter than `array_minimum` or longer than the fields is a fault.
template <std::size_t N>
Result<std::array<const Json*, N>> record_values(const Json& v, std::string_view record,
                                                 const std::array<FieldKey, N>& fields, std::size_t array_minimum) {
  // The pointers lead into `v`, so they are good only while the parsed document lives.
  std::array<const Json*, N> out{};
  if (v.is_object()) {
    // Only the known keys are looked up, so an unknown key in the object is passed over without a
    // fault.
    for (std::size_t i = 0; i < N; ++i) {
      auto it = v.find(fields[i].key);
      if (it != v.end()) {
        out[i] = &*it;
      } else if (fields[i].required) {
        return fail(ErrorKind::unreadable,
                    std::string(record) + ": missing field `" + std::string(fields[i].key) + "`");
      }
    }
    return out;
  }
  // In an array the place alone names the field, and `required` is not looked at; the minimum
  // length does that work. A stage has the minimum 2, so ["Early", []] is long enough and leaves
  // "done" null.
  if (v.is_array()) {
    if (v.size() < array_minimum || v.size() > N) {
      return fail(ErrorKind::unreadable, std::string(record) + ": invalid length " + std::to_string(v.size()) +
                                             ", expected " + std::to_string(array_minimum) + " to " +
                                             std::to_string(N) + " elements");
    }
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = &v[i];
    return out;
  }
  return detail::invalid_type(v, "struct " + std::string(record));
}

// Reads a given field into `out` (a field not given keeps its default); the
// fault names the field.
template <class T>
std::optional<Error> take(const Json* value, std::string_view key, T& out) {
  // A null pointer means the field was not given. A JSON null that was given is a value and goes
  // on to read_as.
  if (!value) return std::nullopt;
  auto read = read_as<T>(*value);
  if (!read) {
    Error error = std::move(read).take_error();
    // Each level adds its part in front, so the text reads as a path: "all: element 2: stages:
    // element 1: stage: missing field `name`".
    error.text = std::string(key) + ": " + error.text;
    return error;
  }
  out = std::move(*read);
  return std::nullopt;
}

Result<BuildSource> read_source(const Json& v) {
  auto text = detail::variant_name(v, "a build source");
  if (!text) return std::move(text).take_error();
  auto source = read_build_source(**text);
  // The fault keeps its text but gets the kind `unreadable`, like the other faults raised in
  // reading the file.
  if (!source) return fail(ErrorKind::unreadable, source.error());
  return source;
}

Result<std::set<GearSlot>> read_done(const Json& v) {
  auto slots = read_as<std::vector<GearSlot>>(v);
  if (!slots) return std::move(slots).take_error();
  // The set drops repeated slots and forgets the order of the list.
  return std::set<GearSlot>(slots->begin(), slots->end());
}

Result<std::map<GearSlot, Item>> read_worn(const Json& v) {
  if (!v.is_object()) return detail::invalid_type(v, "a map of worn items");
  std::map<GearSlot, Item> out;
  for (auto it = v.begin(); it != v.end(); ++it) {
    auto slot = enum_from_name<GearSlot>(it.key());
    // An unknown slot fails the read; the item is not silently dropped.
    if (!slot) return fail(ErrorKind::unreadable, "unknown gear slot `" + it.key() + "`");
    auto item = read_item(it.value());
    if (!item) {
      Error error = std::move(item).take_error();
      error.text = it.key() + ": " + error.text;
      return error;
    }
    out.emplace(*slot, std::move(*item));
  }
  return out;
}

// Errors of the nested readers, named by the field that held them.
template <class T>
std::optional<Error> take_with(const Json* value, std::string_view key, T& out, Result<T> (*read)(const Json&)) {
  // T is deduced from both `out` and `read`, so the reader must return exactly the field's type.
  // That is why small named readers such as read_gears and read_optional_checks stand between the
  // templates and the fields.
  if (!value) return std::nullopt;
  auto r = read(*value);
  if (!r) {
    Error error = std::move(r).take_error();
    error.text = std::string(key) + ": " + error.text;
    return error;
  }
  out = std::move(*r);
  return std::nullopt;
}

// Reads an array with one reader for its elements. It gives the whole list or an error, never the
// part read before a bad element.
template <class T>
Result<std::vector<T>> read_list(const Json& v, Result<T> (*read)(const Json&)) {
  if (!v.is_array()) return detail::invalid_type(v, "a sequence");
  std::vector<T> out;
  out.reserve(v.size());
  for (const Json& element : v) {
    auto r = read(element);
    if (!r) {
      Error error = std::move(r).take_error();
      // `out` holds the elements read so far, so its size plus one is the place of the bad one,
      // counted from 1: after two good elements the fault says "element 3".
      error.text = "element " + std::to_string(out.size() + 1) + ": " + error.text;
      return error;
    }
    out.push_back(std::move(*r));
  }
  return out;
}

template <class T>
Result<std::optional<T>> read_optional(const Json& v, Result<T> (*read)(const Json&)) {
  // Null stands for a value that is not there, the form write_setup and write_build give an empty
  // optional.
  if (v.is_null()) return std::optional<T>{};
  auto r = read(v);
  if (!r) return std::move(r).take_error();
  return std::optional<T>(std::move(*r));
}

Result<Gear> read_gear(const Json& v) {
  // The order matters twice: it is the order of the array form, and the `at` indexes below count
  // on it. Moving a field means changing both, and it changes what stored arrays mean.
  static constexpr std::array<FieldKey, 5> kFields{{{"slot", true}, {"base"}, {"unique"}, {"mods", true}, {"level"}}};
  // As an array a gear must have all five values, while as an object it may leave out base, unique
  // and level.
  auto values = record_values(v, "gear", kFields, kFields.size());
  if (!values) return std::move(values).take_error();
  const auto& at = *values;
  Gear gear;
  if (auto e = take(at[0], "slot", gear.slot)) return *e;
  if (auto e = take(at[1], "base", gear.base)) return *e;
  if (auto e = take(at[2], "unique", gear.unique)) return *e;
  if (auto e = take(at[3], "mods", gear.mods)) return *e;
  if (auto e = take(at[4], "level", gear.level)) return *e;
  return gear;
}

Result<std::vector<Gear>> read_gears(const Json& v) { return read_list(v, read_gear); }

Result<Stage> read_stage(const Json& v) {
  static constexpr std::array<FieldKey, 3> kFields{{{"name", true}, {"gear", true}, {"done"}}};
  // The two leading fields are the required ones, so an array may leave out "done" at its end.
  auto values = record_values(v, "stage", kFields, 2);
  if (!values) return std::move(values).take_error();
  const auto& at = *values;
  Stage stage;
  if (auto e = take(at[0], "name", stage.name)) return *e;
  if (auto e = take_with(at[1], "gear", stage.gear, read_gears)) return *e;
  if (auto e = take_with(at[2], "done", stage.done, read_done)) return *e;
  return stage;
}

// These wrappers turn the list templates into plain functions of one Json argument, which
// read_optional can take.
Result<std::vector<KeptCheck>> read_checks(const Json& v) { return read_kept_list<CheckFields>(v); }
Result<std::vector<KeptMarket>> read_market(const Json& v) { return read_kept_list<MarketSearch>(v); }

Result<std::optional<std::vector<KeptCheck>>> read_optional_checks(const Json& v) {
  return read_optional(v, read_checks);
}
Result<std::optional<std::vector<KeptMarket>>> read_optional_market(const Json& v) {
  return read_optional(v, read_market);
}

// A bad rule is dropped by the rule-list reader, as in config.json; only a
// value that is no list at all is a fault.
Result<Setup> read_setup(const Json& v) {
  static constexpr std::array<FieldKey, 3> kFields{{{"rules", true}, {"checks"}, {"market"}}};
  // The array form needs all three values, though an object may hold only "rules".
  auto values = record_values(v, "setup", kFields, kFields.size());
  if (!values) return std::move(values).take_error();
  const auto& at = *values;
  Setup setup;
  if (auto e = take_with(at[0], "rules", setup.rules, read_rules)) return *e;
  if (auto e = take_with(at[1], "checks", setup.checks, read_optional_checks)) return *e;
  if (auto e = take_with(at[2], "market", setup.market, read_optional_market)) return *e;
  return setup;
}

Result<std::optional<Setup>> read_optional_setup(const Json& v) { return read_optional(v, read_setup); }
Result<std::vector<Stage>> read_stages(const Json& v) { return read_list(v, read_stage); }

Result<Build> read_build(const Json& v) {
  static constexpr std::array<FieldKey, 12> kFields{{{"id", true},
                                                     {"name", true},
                                                     {"class"},
                                                     {"level"},
                                                     {"source", true},
                                                     {"author"},
                                                     {"guide"},
                                                     {"stages", true},
                                                     {"stage", true},
                                                     {"worn"},
                                                     {"setup"},
                                                     {"added_as"}}};
  // Nine reaches up to "stage", the last required field. An array may therefore stop before
  // "worn", "setup" and "added_as", but the optional fields in between, such as "class" and
  // "level", still need their places filled.
  auto values = record_values(v, "build", kFields, 9);
  if (!values) return std::move(values).take_error();
  const auto& at = *values;
  Build build;
  if (auto e = take(at[0], "id", build.id)) return *e;
  if (auto e = take(at[1], "name", build.name)) return *e;
  if (auto e = take(at[2], "class", build.class_name)) return *e;
  if (auto e = take(at[3], "level", build.level)) return *e;
  if (auto e = take_with(at[4], "source", build.source, read_source)) return *e;
  if (auto e = take(at[5], "author", build.author)) return *e;
  if (auto e = take(at[6], "guide", build.guide)) return *e;
  if (auto e = take_with(at[7], "stages", build.stages, read_stages)) return *e;
  if (auto e = take(at[8], "stage", build.stage)) return *e;
  if (auto e = take_with(at[9], "worn", build.worn, read_worn)) return *e;
  if (auto e = take_with(at[10], "setup", build.setup, read_optional_setup)) return *e;
  if (auto e = take(at[11], "added_as", build.added_as)) return *e;
  return build;
}

Result<std::vector<Build>> read_all(const Json& v) { return read_list(v, read_build); }

Result<Builds> read_document(const Json& v) {
  static constexpr std::array<FieldKey, 3> kFields{{{"last"}, {"active"}, {"all"}}};
  // No key is required and the minimum is 0, so both {} and [] read as a Builds with its default
  // values.
  auto values = record_values(v, "builds", kFields, 0);
  if (!values) return std::move(values).take_error();
  const auto& at = *values;
  Builds builds;
  if (auto e = take(at[0], "last", builds.last)) return *e;
  if (auto e = take(at[1], "active", builds.active)) return *e;
  if (auto e = take_with(at[2], "all", builds.all, read_all)) return *e;
  return builds;
}

// Writes all five fields, set or not, in the order read_gear lists them.
void write_gear(JsonWriter& w, const Gear& gear) {
  w.begin_object();
  write_field(w, "slot", gear.slot);
  write_field(w, "base", gear.base);
  write_field(w, "unique", gear.unique);
  write_field(w, "mods", gear.mods);
  write_field(w, "level", gear.level);
  w.end_object();
}

void write_stage(JsonWriter& w, const Stage& stage) {
  w.begin_object();
  write_field(w, "name", stage.name);
  w.key("gear");
  w.begin_array();
  for (const Gear& gear : stage.gear) write_gear(w, gear);
  w.end_array();
  // A set of slots keeps the slot order whatever order they were marked in.
  w.key("done");
  w.begin_array();
  for (GearSlot slot : stage.done) write_as(w, slot);
  w.end_array();
  w.end_object();
}

void write_setup(JsonWriter& w, const Setup& setup) {
  w.begin_object();
  // No key is written first, unlike for the two lists below: serialize_rules has to write its own
  // into the open object.
  serialize_rules(w, setup.rules);
  w.key("checks");
  if (setup.checks) {
    write_kept_list(w, *setup.checks);
  } else {
    w.null();
  }
  w.key("market");
  if (setup.market) {
    write_kept_list(w, *setup.market);
  } else {
    w.null();
  }
  w.end_object();
}

// Writes the object form, which read_build looks up by key. A key renamed on one side only would
// be lost on the next read if optional, and would make the file unreadable if required.
void write_build(JsonWriter& w, const Build& build) {
  w.begin_object();
  write_field(w, "id", build.id);
  write_field(w, "name", build.name);
  write_field(w, "class", build.class_name);
  write_field(w, "level", build.level);
  w.key("source");
  w.string(build_source_name(build.source));
  write_field(w, "author", build.author);
  write_field(w, "guide", build.guide);
  w.key("stages");
  w.begin_array();
  for (const Stage& stage : build.stages) write_stage(w, stage);
  w.end_array();
  write_field(w, "stage", build.stage);
  w.key("worn");
  w.begin_object();
  // The map is walked in slot order, so equal worn items are written in the same order each time,
  // under the slot names read_worn turns back into slots.
  for (const auto& [slot, item] : build.worn) {
    w.key(enum_name(slot));
    write_item(w, item);
  }
  w.end_object();
  w.key("setup");
  if (build.setup) {
    write_setup(w, *build.setup);
  } else {
    w.null();
  }
  // Only builds renamed on adding carry it, so the files of all others keep
  // their form.
  if (build.added_as) write_field(w, "added_as", build.added_as);
  w.end_object();
}

}  // namespace

Result<Builds> read_builds(std::string_view bytes) {
  // The reader's defaults are builds.json's rules: a key given twice and
  // nesting deeper than 127 levels are refused, and so is any trailing text.
  JsonReadOptions options{Duplicates::refuse, {}, false, false};
  // The builds' list, in either form of the document.
  options.most_inner_elements = kMostStoredBuilds;
  // Parsing faults end here, before any record is looked at. `parsed` stays alive through
  // read_document, whose field pointers lead into it.
  auto parsed = read_json(bytes, options);
  if (!parsed) return std::move(parsed).take_error();
  return read_document(*parsed);
}

std::string write_builds(const Builds& builds) {
  JsonWriter w(JsonLayout::compact);
  w.begin_object();
  write_field(w, "last", builds.last);
  write_field(w, "active", builds.active);
  w.key("all");
  w.begin_array();
  for (const Build& build : builds.all) write_build(w, build);
  w.end_array();
  w.end_object();
  return w.take();
}

// Measures by writing the build for real, with the same layout and function as write_builds, so
// the size is that of its object in the file without the comma between builds. The id counts as
// well: 10 takes one byte more than 9, so place_build sets the id before it compares the size with
// kBuildBytes.
std::size_t written_bytes(const Build& build) {
  JsonWriter w(JsonLayout::compact);
  write_build(w, build);
  return w.take().size();
}

// Counts the gear's own object as it stands in a stage's "gear" list, again without separating
// commas.
std::size_t written_bytes(const Gear& gear) {
  JsonWriter w(JsonLayout::compact);
  write_gear(w, gear);
  return w.take().size();
}

}  // namespace brindlet
