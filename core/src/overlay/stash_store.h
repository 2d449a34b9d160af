// The player's kept stash searches and stash-searches.json in the data
// folder: read once at start, rewritten whole after each change.
//
// The file is read strictly: any fault anywhere leaves the store unread, and
// an unread store is never written, so a hand-edited file that this program
// cannot make sense of is never replaced by an empty list. It is written
// compact, every key present and in one fixed order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "overlay/kept_list.h"
#include "overlay/stash_search.h"

namespace brindlet {

// A kept search: its id, then the search's keys on the same level.
struct KeptStash {
  std::uint64_t id = 0;
  StashSearch search;
};

// The whole of stash-searches.json.
struct Stashes {
  std::uint64_t last = 0;      // the last id handed out
  std::vector<KeptStash> all;  // newest first
};

// The kept searches as the program holds them.
struct StashStore {
  Stashes stashes;  // as loaded and as last saved
  // stash-searches.json's path; none when the file could not be read at
  // start, and then it is never written.
  std::optional<std::filesystem::path> file;
};

// A row reads from an object or from an array of exactly its four values;
// `text` and `not` are required, `min` and `max` may be missing or null.
template <>
struct JsonFields<StashRow> {
  static constexpr std::string_view name = "StashRow";
  static constexpr bool exact_array = true;
  static constexpr auto fields =
      std::make_tuple(json_required("text", &StashRow::text), json_field("min", &StashRow::min),
                      json_field("max", &StashRow::max), json_required("not", &StashRow::negated));
};

// A search reads from an object or an array of name, any and rows; a missing
// one takes its default.
template <>
struct JsonFields<StashSearch> {
  static constexpr std::string_view name = "StashSearch";
  static constexpr auto fields =
      std::make_tuple(json_field("name", &StashSearch::name), json_field("any", &StashSearch::any),
                      json_field("rows", &StashSearch::rows));
};

// A kept search reads only from an object, whose `id` is required.
template <>
struct JsonCodec<KeptStash> {
  static Result<KeptStash> read(const Json& v);
  static void write(JsonWriter& w, const KeptStash& kept);
};

// The file reads from an object or an array of `last` and `all`.
template <>
struct JsonFields<Stashes> {
  static constexpr std::string_view name = "Stashes";
  static constexpr auto fields = std::make_tuple(json_field("last", &Stashes::last), json_field("all", &Stashes::all));
};

// The kept searches of stash-searches.json's bytes; any fault is a failure.
Result<Stashes> read_stashes(std::string_view bytes);

// stash-searches.json's bytes of the kept searches.
std::string stashes_text(const Stashes& stashes);

// The store of stash-searches.json in the data folder: a missing file gives
// an empty list with the path; any other read fault or any fault in the
// file gives an empty list and no path (unread, never written).
StashStore load_stashes(const std::filesystem::path& data_dir);

// Writes `next` to the store's file (write_list_file); only then does
// `next` take the store's place.
// Fails with kListUnreadText when the store is unread (nothing written), and
// with kListNotSavedText when the write or the rename failed (the store as
// it was). The caller holds the store's lock throughout.
Result<void> save_stashes(StashStore& store, Stashes next);

}  // namespace brindlet
