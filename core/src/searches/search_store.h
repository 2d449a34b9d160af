// The saved and recent searches of one place of the program: the store
// (searches.json for the price checks, market-searches.json for the market
// searches), the rules of keeping, naming and answering its searches, and
// its lists as the pages read them.
//
// Each store holds two lists of entries, `saved` (kept by the player) and
// `recent` (the latest answered searches, newest first, at most 30). Every
// entry carries the last answer of the trade site and, while the price
// moved, an earlier one. The file is one compact JSON object
// {"saved":[...],"recent":[...]}; an entry is an object with its own keys
// `name`, `last` and `before` around the keys of what it keeps (a price
// check's `item` and `search`, or a market search's four keys).
//
// Loading is lenient: an entry that does not read is left out and the file
// is copied, byte for byte, to its "broken.json" copy before anything may
// overwrite it. A file that cannot be read at all gives a store that is
// never written.
//
// What an entry keeps, `Kept`, is the place's own; its SearchKind tells the
// store all it needs of it, so a new place of saved searches is one
// SearchKind and a store in the live state:
//   static Result<Kept> read(const Json& entry_object);  // its keys of a stored entry
//   static void write(JsonWriter& w, const Kept& kept);  // its keys into the open entry object
//   // The same search: kept once, and answered together.
//   static bool same(const Kept& a, const Kept& b);
//   // A new recent entry for `fresh` drops the recent entry that keeps `old`.
//   static bool replaces(const Kept& fresh, const Kept& old);
//   // What a row shows, and a typed name may not repeat, without a name of its own.
//   static std::string_view shown(const Kept& kept);
//   // The row of an entry as the page reads it, one JSON object.
//   static void write_row(JsonWriter& w, const Entry<Kept>& entry, bool saved);
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "base/json_store.h"
#include "base/store_file.h"
#include "searches/answer.h"

namespace brindlet {

// One saved or recent search, keeping `Kept`.
template <class Kept>
struct Entry {
  std::optional<std::string> name;
  Kept kept;
  std::optional<Answer> last;
  std::optional<Answer> before;
  std::uint64_t id = 0;  // unique in its store while the program runs; never stored
};

inline constexpr std::size_t kMaxRecent = 30;

template <class Kept>
struct SearchStore {
  std::vector<Entry<Kept>> saved;
  std::vector<Entry<Kept>> recent;
  std::uint64_t last_id = 0;
  // None: the file could not be loaded, and the store is never written.
  std::optional<std::filesystem::path> path;
  // The last write failed, or the file could not be loaded.
  bool unsaved = false;

  // Hands out the next entry id.
  std::uint64_t next_id() { return ++last_id; }
};

// What the store needs of the kept part of a place's entries (see above).
template <class Kept>
struct SearchKind;

// The older answer when it is of `league`, has a price, and that price is
// not `price` (amounts compared as reals, a NaN differing from everything,
// or another currency id); otherwise none.
std::optional<Answer> keep_earlier_answer(std::optional<Answer> candidate, const std::string& league,
                                          const std::optional<Price>& price);

// Gives a kept entry a new answer: it becomes `last`, and `before` is the
// old `last` when it passes keep_earlier_answer, else the old `before` when
// that passes, else none.
template <class Kept>
void take_answer(Entry<Kept>& entry, const Answer& answer) {
  std::optional<Answer> old_last = std::move(entry.last);
  std::optional<Answer> old_before = std::move(entry.before);
  entry.last = answer;
  entry.before = keep_earlier_answer(std::move(old_last), answer.league, answer.price);
  if (!entry.before) entry.before = keep_earlier_answer(std::move(old_before), answer.league, answer.price);
}

// Gives the entry a new id and puts it first in `recent`, keeping at most 30.
template <class Kept>
void push_recent(SearchStore<Kept>& store, Entry<Kept> entry) {
  entry.id = store.next_id();
  store.recent.insert(store.recent.begin(), std::move(entry));
  if (store.recent.size() > kMaxRecent) store.recent.resize(kMaxRecent);
}

// Keeping from a window is refused while this many searches are saved.
inline constexpr std::size_t kMostSaved = 100;
// A saved search's name, in characters.
inline constexpr std::size_t kMostNameChars = 40;

// Keeps or un-keeps `kept` from a window; an entry holds it when its kind
// says it is the same search.
// With `on`: a matching saved entry stays where it is; with 100 or more
// saved nothing changes; otherwise the first matching recent entry is
// copied (name, what it keeps and answers), or a bare entry made of `kept`
// as given, and goes first in `saved` under a new id; the recent entry
// stays.
// Without `on`: the first matching saved entry leaves `saved`; it is
// dropped when a recent entry matches, else it goes first in `recent`.
// The caller holds the store's lock and writes the file afterwards.
template <class Kept>
void keep_search(SearchStore<Kept>& store, const Kept& kept, bool on) {
  auto matches = [&](const Entry<Kept>& entry) { return SearchKind<Kept>::same(entry.kept, kept); };
  auto saved = std::find_if(store.saved.begin(), store.saved.end(), matches);
  if (on) {
    if (saved != store.saved.end() || store.saved.size() >= kMostSaved) return;
    Entry<Kept> copy;
    auto recent = std::find_if(store.recent.begin(), store.recent.end(), matches);
    if (recent != store.recent.end()) {
      copy = *recent;
    } else {
      copy.kept = kept;
    }
    copy.id = store.next_id();
    store.saved.insert(store.saved.begin(), std::move(copy));
    return;
  }
  if (saved == store.saved.end()) return;
  Entry<Kept> taken = std::move(*saved);
  store.saved.erase(saved);
  if (std::any_of(store.recent.begin(), store.recent.end(), matches)) return;
  push_recent(store, std::move(taken));
}

// The saved entry of `id`; nullptr when none has it.
template <class Kept>
Entry<Kept>* find_saved(SearchStore<Kept>& store, std::uint64_t id) {
  for (Entry<Kept>& entry : store.saved) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// The saved entry of `id`, else the recent one; nullptr when none has it.
template <class Kept>
const Entry<Kept>* find_listed(const SearchStore<Kept>& store, std::uint64_t id) {
  for (const auto* list : {&store.saved, &store.recent}) {
    for (const Entry<Kept>& entry : *list) {
      if (entry.id == id) return &entry;
    }
  }
  return nullptr;
}

// The name a saved search takes from what the player typed: trimmed of
// Unicode white space, then cut to 40 characters; none when that is empty
// or is, byte for byte, `shown`, what the row shows without a name.
std::optional<std::string> saved_name(std::string_view typed, std::string_view shown);

// Names the saved entry of `id` from what the player typed (saved_name
// against what its row shows without a name). Recent entries are never
// named: another id changes nothing.
template <class Kept>
void rename_saved(SearchStore<Kept>& store, std::uint64_t id, std::string_view typed) {
  if (Entry<Kept>* found = find_saved(store, id)) found->name = saved_name(typed, SearchKind<Kept>::shown(found->kept));
}

// Records the answer of a finished search of `kept`: every saved entry of
// the same search takes the answer; every recent entry it replaces goes;
// a new recent entry of `kept` as given comes first.
template <class Kept>
void record_answer(SearchStore<Kept>& store, const Kept& kept, const Answer& answer) {
  for (Entry<Kept>& entry : store.saved) {
    if (SearchKind<Kept>::same(entry.kept, kept)) take_answer(entry, answer);
  }
  std::erase_if(store.recent, [&](const Entry<Kept>& entry) { return SearchKind<Kept>::replaces(kept, entry.kept); });
  Entry<Kept> fresh;
  fresh.kept = kept;
  fresh.last = answer;
  push_recent(store, std::move(fresh));
}

// The lists as the page reads them, as compact JSON text:
//   {"full", "recent", "saved", "unsaved"}
// with one row per entry in list order, as its kind writes it; a recent
// row is saved when a saved entry is the same search.
template <class Kept>
std::string past_text(const SearchStore<Kept>& store) {
  JsonWriter w;
  w.begin_object();
  w.key("full");
  w.boolean(store.saved.size() >= kMostSaved);
  w.key("recent");
  w.begin_array();
  for (const Entry<Kept>& entry : store.recent) {
    const bool saved = std::any_of(store.saved.begin(), store.saved.end(),
                                   [&](const Entry<Kept>& s) { return SearchKind<Kept>::same(s.kept, entry.kept); });
    SearchKind<Kept>::write_row(w, entry, saved);
  }
  w.end_array();
  w.key("saved");
  w.begin_array();
  for (const Entry<Kept>& entry : store.saved) SearchKind<Kept>::write_row(w, entry, true);
  w.end_array();
  w.key("unsaved");
  w.boolean(store.unsaved);
  w.end_object();
  return w.take();
}

// The keys `last` or `before` of an entry, null for none.
void write_answer_field(JsonWriter& w, std::string_view key, const std::optional<Answer>& answer);

// The whole file text of a store.
template <class Kept>
std::string search_store_text(const SearchStore<Kept>& store) {
  JsonWriter w;
  w.begin_object();
  for (auto [key, list] : {std::pair{"saved", &store.saved}, std::pair{"recent", &store.recent}}) {
    w.key(key);
    w.begin_array();
    for (const Entry<Kept>& entry : *list) {
      w.begin_object();
      w.key("name");
      write_as(w, entry.name);
      SearchKind<Kept>::write(w, entry.kept);
      write_answer_field(w, "last", entry.last);
      write_answer_field(w, "before", entry.before);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
  return w.take();
}

// Writes the store's file through its "json.tmp" temporary file, creating
// the folder; the operating system's error on failure.
template <class Kept>
std::optional<Error> write_search_store(const SearchStore<Kept>& store, const std::filesystem::path& path) {
  return write_store_bytes(path, search_store_text(store), kTempJson, /*create_folder=*/true);
}

// After a change: writes the store when it has a path and sets `unsaved`
// to whether that failed. A store without a path is left as it is.
template <class Kept>
void save_search_store(SearchStore<Kept>& store) {
  if (!store.path) return;
  store.unsaved = write_search_store(store, *store.path).has_value();
}

// One entry of a store's file; null, a string or a missing key for `name`,
// null, an answer or a missing key for `last` and `before`.
template <class Kept>
Result<Entry<Kept>> read_entry(const Json& element) {
  if (!element.is_object()) return detail::invalid_type(element, "an entry object");
  Entry<Kept> entry;
  for (auto [key, slot] : {std::pair{"last", &entry.last}, std::pair{"before", &entry.before}}) {
    auto it = element.find(key);
    if (it == element.end()) continue;
    auto answer = read_as<std::optional<Answer>>(*it);
    if (!answer) return std::move(answer).take_error();
    *slot = std::move(*answer);
  }
  if (auto it = element.find("name"); it != element.end()) {
    auto name = read_as<std::optional<std::string>>(*it);
    if (!name) return std::move(name).take_error();
    entry.name = std::move(*name);
  }
  auto kept = SearchKind<Kept>::read(element);
  if (!kept) return std::move(kept).take_error();
  entry.kept = std::move(*kept);
  return entry;
}

template <class Kept>
struct EntriesRead {
  std::vector<Entry<Kept>> entries;
  bool whole = true;  // every element read
};

// The entries of one list that read, in order; a value that is not an
// array gives none and is not whole.
template <class Kept>
EntriesRead<Kept> read_entries(const Json& list) {
  EntriesRead<Kept> out;
  if (!list.is_array()) {
    out.whole = false;
    return out;
  }
  for (const Json& element : list) {
    auto entry = read_entry<Kept>(element);
    if (entry) {
      out.entries.push_back(std::move(*entry));
    } else {
      out.whole = false;
    }
  }
  return out;
}

// The lists of a parsed file; entries numbered 1, 2, 3 ... saved first.
template <class Kept>
SearchStore<Kept> read_search_store_value(const Json& file, bool& whole) {
  SearchStore<Kept> store;
  whole = file.is_object();
  if (!whole) return store;
  for (auto [key, list] : {std::pair{"saved", &store.saved}, std::pair{"recent", &store.recent}}) {
    auto it = file.find(key);
    if (it == file.end()) {
      whole = false;
      continue;
    }
    EntriesRead<Kept> read = read_entries<Kept>(*it);
    whole = whole && read.whole;
    *list = std::move(read.entries);
  }
  for (auto* list : {&store.saved, &store.recent}) {
    for (Entry<Kept>& entry : *list) entry.id = store.next_id();
  }
  return store;
}

// How a store is loaded: the file reader and the pause between reads (the
// system's by default).
struct StoreLoading {
  std::function<Result<std::string>(const std::filesystem::path&)> read = read_file_bytes;
  std::chrono::milliseconds pause{100};
  int reads = 5;
};

// The store's broken copy: searches.json gives searches.broken.json.
inline std::filesystem::path broken_copy_path(const std::filesystem::path& store) {
  return temporary_path(store, "broken.json");
}

// Loads a store at start:
//  - a missing file: an empty store with its path;
//  - a read that fails otherwise is tried again after a pause, five reads in
//    all; still failing: an empty store without a path, `unsaved` set;
//  - the bytes (invalid UTF-8 replaced) parsed whole, a repeated key's later
//    value counting; the entries that read are kept;
//  - when anything did not read, the bytes go to the broken copy first; when
//    that copy cannot be written, an empty store without a path.
template <class Kept>
SearchStore<Kept> load_search_store(const std::filesystem::path& path, const StoreLoading& loading = {}) {
  SearchStore<Kept> failed;
  failed.unsaved = true;
  std::optional<Result<std::string>> bytes;
  auto missing = [&] { return !bytes->ok() && is_missing(bytes->failure()); };
  for (int attempt = 0; attempt < loading.reads; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(loading.pause);
    bytes.emplace(loading.read(path));
    if (bytes->ok() || missing()) break;
  }
  if (!bytes || missing()) {
    SearchStore<Kept> empty;
    empty.path = path;
    return empty;
  }
  if (!bytes->ok()) return failed;

  bool whole = false;
  SearchStore<Kept> store;
  auto parsed = read_json(bytes->value(), JsonReadOptions{Duplicates::last_wins, {}, true});
  if (parsed) store = read_search_store_value<Kept>(*parsed, whole);
  if (!whole && write_file_direct(broken_copy_path(path), bytes->value())) return failed;
  store.path = path;
  return store;
}

}  // namespace brindlet
