// The saved searches as they travel between the player's PCs and as a
// build keeps them: the player's name and what the search keeps, without
// the answers and the id this PC learned about it.
//
// A list is a compact JSON array of objects, each written with "name" (text
// or null) first, then the members of the store entry's kept part in the
// store's own order and form ("item", "search" for a price check; "text",
// "filters", "stats", "sort" for a market search). So a saved search has one
// JSON form in the stores, in what is synced and in builds.json, and the
// same list always gives the same text.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "base/result.h"
#include "searches/search_store.h"

namespace brindlet {

// One saved search without what this PC learned about it.
template <class What>
struct Kept {
  std::optional<std::string> name;
  What kept;

  bool operator==(const Kept&) const = default;
};

// A list of a parsed value: it must be an array of objects; in each, "name"
// is a text, null or missing (none), and the other members are read as
// those of a store entry (members of other names ignored). Any element that
// does not read refuses the whole list; the number of elements is the
// callers' to bound. A key given twice is refused by the parse itself
// (Duplicates::refuse), which is how the callers read these lists.
template <class What>
Result<std::vector<Kept<What>>> read_kept_list(const Json& list) {
  if (!list.is_array()) return detail::invalid_type(list, "a list of saved searches");
  std::vector<Kept<What>> out;
  out.reserve(list.size());
  for (const Json& element : list) {
    const std::string at = "saved search " + std::to_string(out.size() + 1) + ": ";
    if (!element.is_object()) {
      Error error = detail::invalid_type(element, "a saved search object");
      error.text = at + error.text;
      return error;
    }
    Kept<What> kept;
    if (auto it = element.find("name"); it != element.end()) {
      auto name = read_as<std::optional<std::string>>(*it);
      if (!name) {
        Error error = std::move(name).take_error();
        error.text = at + "name: " + error.text;
        return error;
      }
      kept.name = std::move(*name);
    }
    auto what = SearchKind<What>::read(element);
    if (!what) {
      Error error = std::move(what).take_error();
      error.text = at + error.text;
      return error;
    }
    kept.kept = std::move(*what);
    out.push_back(std::move(kept));
  }
  return out;
}

// The array as one value into the text being written.
template <class What>
void write_kept_list(JsonWriter& w, const std::vector<Kept<What>>& list) {
  w.begin_array();
  for (const Kept<What>& kept : list) {
    w.begin_object();
    w.key("name");
    write_as(w, kept.name);
    SearchKind<What>::write(w, kept.kept);
    w.end_object();
  }
  w.end_array();
}

// One Kept per saved entry, in order: copies of the name and the kept part.
template <class What>
std::vector<Kept<What>> kept_of(const std::vector<Entry<What>>& saved) {
  std::vector<Kept<What>> out;
  out.reserve(saved.size());
  for (const Entry<What>& entry : saved) out.push_back(Kept<What>{entry.name, entry.kept});
  return out;
}

// Appends a new saved entry for `kept` under the next id, with the answers
// of `earlier`; without one, copies of the answers of the first recent
// entry holding the same search, which stays where it is. The name is
// trimmed and cut to 40 characters, and none when that leaves nothing or
// what the row shows without a name (saved_name).
// Nothing is removed or limited: a caller that must not save a search twice
// looks first. The caller holds the store's lock and writes its file.
template <class What>
void add_saved(SearchStore<What>& store, std::type_identity_t<Kept<What>> kept,
               std::type_identity_t<std::optional<Entry<What>>> earlier) {
  Entry<What> entry;
  if (!earlier) {
    auto recent = std::find_if(store.recent.begin(), store.recent.end(),
                               [&](const Entry<What>& e) { return SearchKind<What>::same(kept.kept, e.kept); });
    if (recent != store.recent.end()) {
      entry.last = recent->last;
      entry.before = recent->before;
    }
  } else {
    entry.last = std::move(earlier->last);
    entry.before = std::move(earlier->before);
  }
  entry.name = kept.name ? saved_name(*kept.name, SearchKind<What>::shown(kept.kept)) : std::nullopt;
  entry.kept = std::move(kept.kept);
  entry.id = store.next_id();
  store.saved.push_back(std::move(entry));
}

}  // namespace brindlet
