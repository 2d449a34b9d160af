/*
 * Reads the account record from JSON text, writes it back, and adjusts a record read at start to
 * this PC's present data. Reading parses the whole text first, then fills a fresh record member by
 * member and gives up at the first value that does not read, so the caller gets a complete record
 * or none. The writer spells out the same member names by hand, so reader and writer have to
 * change together. Start-up adjustment works on the record in place and relies on the old prints
 * still being there when it compares them.
 */
#include "account/account_file.h"

#include <algorithm>

#include "base/json.h"

namespace brindlet {

template <>
struct JsonFields<account::Known> {
  static constexpr std::string_view name = "Known";
  static constexpr bool exact_array = true;
  // These names have to match the ones write_kind_map writes, or a written record would not read
  // back.
  static constexpr auto fields = std::make_tuple(json_required("version", &account::Known::version),
                                                 json_required("print", &account::Known::print));
};

template <>
struct JsonFields<account::Local> {
  static constexpr std::string_view name = "Local";
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(json_required("print", &account::Local::print),
                                                 json_required("changed", &account::Local::changed));
};

}  // namespace brindlet

namespace brindlet::account {

namespace {

// One kind's entries of "known" or "here": keys are kind names themselves.
template <class T>
std::optional<std::map<SyncKind, T>> read_kind_map(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::map<SyncKind, T> out;
  for (const auto& [key, item] : value.items()) {
    auto kind = enum_from_name<SyncKind>(key);
    // One unknown kind fails the whole map, and through read_account_text the whole record,
    // instead of being skipped.
    if (!kind) return std::nullopt;
    auto entry = read_as<T>(item);
    if (!entry) return std::nullopt;
    out.insert_or_assign(*kind, std::move(*entry));
  }
  return out;
}

// The outer optional tells whether the value reads, the inner one whether there are keys. JSON
// null gives a present but empty inner value, while [null,["a","b"],null] gives keys with only the
// second entry set.
std::optional<std::optional<OwnKeys>> read_own_keys(const Json& value) {
  auto read = read_as<std::optional<std::array<std::optional<std::array<std::string, 2>>, 3>>>(value);
  if (!read) return std::nullopt;
  if (!*read) return std::optional<OwnKeys>{};
  OwnKeys keys;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (auto& pair = (**read)[i]) keys[i] = OwnKey{std::move((*pair)[0]), std::move((*pair)[1])};
  }
  return std::optional<OwnKeys>(std::move(keys));
}

// Takes a member into `slot`; false when its value does not read.
template <class T>
bool take(const Json& value, T& slot) {
  // Reads into a temporary first, so a value that fails leaves the slot as it was.
  auto read = read_as<T>(value);
  if (!read) return false;
  slot = std::move(*read);
  return true;
}

void write_kind_map(JsonWriter& w, const std::map<SyncKind, Known>& map) {
  w.begin_object();
  // The map iterates in SyncKind's order, so the output does not depend on the order of insertion.
  for (const auto& [kind, known] : map) {
    w.key(enum_name(kind));
    w.begin_object();
    write_field(w, "version", known.version);
    write_field(w, "print", known.print);
    w.end_object();
  }
  w.end_object();
}

void write_kind_map(JsonWriter& w, const std::map<SyncKind, Local>& map) {
  w.begin_object();
  for (const auto& [kind, local] : map) {
    w.key(enum_name(kind));
    w.begin_object();
    write_field(w, "print", local.print);
    write_field(w, "changed", local.changed);
    w.end_object();
  }
  w.end_object();
}

}  // namespace

std::optional<Saved> read_account_text(std::string_view text) {
  // A member of the record or of a Known or Local given twice makes the
  // text unreadable, so a record is never made of half of one copy and half
  // of another. A kind given twice in "known" or "here" keeps its later
  // entry, as a hand-edited file means it, and a member the reader skips
  // may hold any JSON at all.
  JsonReadOptions options{Duplicates::refuse, {}, false};
  options.member_repeats = [](std::string_view key) {
    if (key == "known" || key == "here") return MemberRepeats::own_keys_later;
    // A member read in the loop below must be named here or in the line above, or a repeat of it
    // would fall under the lenient rule for skipped members.
    for (std::string_view member : {"app", "user", "name", "email", "off", "own_keys"}) {
      if (key == member) return MemberRepeats::as_the_rest;
    }
    return MemberRepeats::all_later;
  };
  auto parsed = read_json(text, options);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  Saved record;
  for (const auto& [key, value] : parsed->items()) {
    bool ok = true;
    if (key == "app") {
      ok = take(value, record.app);
    } else if (key == "user") {
      ok = take(value, record.user);
    } else if (key == "name") {
      ok = take(value, record.name);
    } else if (key == "email") {
      ok = take(value, record.email);
    } else if (key == "off") {
      ok = take(value, record.off);
    } else if (key == "known") {
      auto known = read_kind_map<Known>(value);
      ok = known.has_value();
      if (ok) record.known = std::move(*known);
    } else if (key == "here") {
      auto here = read_kind_map<Local>(value);
      ok = here.has_value();
      if (ok) record.here = std::move(*here);
    } else if (key == "own_keys") {
      auto keys = read_own_keys(value);
      ok = keys.has_value();
      if (ok) record.own_keys = std::move(*keys);
    }
    // A key that matched no branch leaves `ok` true, which is how unknown members are passed over.
    if (!ok) return std::nullopt;
  }
  // Only "user" has to be present. Other members left out keep their defaults, so {"user":"u"}
  // reads as a record with empty maps and no own keys.
  if (record.user.empty()) return std::nullopt;
  return record;
}

std::string write_account_text(const Saved& record) {
  JsonWriter w(JsonLayout::compact);
  w.begin_object();
  write_field(w, "app", record.app);
  write_field(w, "user", record.user);
  write_field(w, "name", record.name);
  write_field(w, "email", record.email);
  write_field(w, "off", record.off);
  w.key("known");
  write_kind_map(w, record.known);
  w.key("here");
  write_kind_map(w, record.here);
  w.key("own_keys");
  // Mirrors read_own_keys: null stands for no keys at all, and a null inside the array for one
  // entry without a key.
  if (record.own_keys) {
    w.begin_array();
    for (const auto& pair : *record.own_keys) {
      if (pair) {
        w.begin_array();
        w.string((*pair)[0]);
        w.string((*pair)[1]);
        w.end_array();
      } else {
        w.null();
      }
    }
    w.end_array();
  } else {
    w.null();
  }
  w.end_object();
  return w.take();
}

std::uint64_t start_change_time(std::optional<std::int64_t> settings_written, std::uint64_t now) {
  if (!settings_written || *settings_written < 0) return now;
  // With a file written at 1000 and `now` at 900 the result is 900, so a clock set back gives no
  // time in the future.
  return std::min(static_cast<std::uint64_t>(*settings_written), now);
}

void bring_up_to_date(Saved& record, std::string_view app_version, bool fresh_settings,
                      const std::vector<LocalPrint>& prints, std::uint64_t change_time) {
  // Only the `known` entries go; the `here` entries stay, so the loop below still updates their
  // prints.
  if (fresh_settings) {
    record.known.erase(SyncKind::settings);
    record.known.erase(SyncKind::triggers);
  }
  // Has to be compared before the next line overwrites the old version text.
  const bool new_version = record.app != app_version;
  record.app = std::string(app_version);
  for (const LocalPrint& now : prints) {
    auto here = record.here.find(now.kind);
    if (here == record.here.end() || here->second.print == now.print) continue;
    if (new_version) {
      auto known = record.known.find(now.kind);
      // Compares with the old `here` print, so this must run before that print is replaced below.
      // With `here` and `known` both "a" and the new print "b", both become "b" and still agree.
      // With `known` at "c" it stays "c", and the difference from the account remains visible.
      if (known != record.known.end() && known->second.print == here->second.print) {
        known->second.print = now.print;
      }
    }
    here->second.print = now.print;
    // The time never moves back: an old 500 with a `change_time` of 400 stays 500.
    here->second.changed = std::max(here->second.changed, change_time);
  }
}

}  // namespace brindlet::account
