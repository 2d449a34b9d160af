/*
 * Builds search texts for the stash and keeps the player's list of saved searches. Texts are made
 * from a search together with the known stat texts, which come from the cached trade data. Keeping
 * and forgetting follow one path: under the stash_store lock they refuse an unread list, edit a
 * copy of it and pass that copy to save_stashes. Viewing copies the list out under the same lock
 * and writes the JSON afterwards.
 */
#include "overlay/stash_commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/json.h"
#include "base/json_record.h"
#include "base/unicode_text.h"
#include "market/stash_mod_texts.h"
#include "overlay/kept_list.h"
#include "overlay/stash_store.h"
#include "overlay/stash_text.h"
#include "trade/stat_list.h"

namespace brindlet {

namespace {

// One kept search as stash_view lists it.
struct ListedStash {
  KeptStash kept;
  std::string written;
};

// The search's members go straight into the entry's object, between "id" and "written", so the
// page gets one flat object per search rather than a nested one.
std::string write_stash_view(bool unread, const std::vector<ListedStash>& listed) {
  JsonWriter w;
  w.begin_object();
  write_field(w, "unread", unread);
  w.key("all");
  w.begin_array();
  for (const ListedStash& entry : listed) {
    w.begin_object();
    write_field(w, "id", entry.kept.id);
    JsonCodec<StashSearch>::write_members(w, entry.kept.search);
    write_field(w, "written", entry.written);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return w.take();
}

}  // namespace

std::vector<std::string> stash_known_texts(Shared& shared) {
  // The stat list is read where it lies rather than copied: it has some
  // eight thousand entries and only their texts are wanted.
  const std::shared_ptr<const TradeData> data = trade_stats_cached(shared.trade);
  // An unloaded list gives no texts instead of an error, so callers still build a search text,
  // only without known texts to compare with. Once loaded, the shared pointer keeps the list alive
  // while it is read.
  if (!data) return {};
  return known_mod_texts(data->stats.entries);
}

std::string stash_text_of(Shared& shared, const StashSearch& search) {
  return stash_search_text(search, stash_known_texts(shared));
}

CommandAnswer stash_text_command(CommandHost& host, const CommandCall& call) {
  auto search = command_arg<StashSearch>(call, "search");
  if (!search) return CommandAnswer::error(search.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  return CommandAnswer::json(to_json_text(stash_text_of(**state, *search)));
}

CommandAnswer stash_view_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  // Built before the lock: a keep or forget waits only for the texts.
  const std::vector<std::string> known = stash_known_texts(shared);
  std::vector<ListedStash> listed;
  // The flag and the entries are taken under one lock, so they describe the same moment. The
  // entries are copies, which lets the JSON be written after the lock is released.
  const bool unread = shared.overlay.stash_store.with([&](StashStore& store) {
    listed.reserve(store.stashes.all.size());
    for (const KeptStash& kept : store.stashes.all) listed.push_back({kept, stash_search_text(kept.search, known)});
    return !store.file;
  });
  return CommandAnswer::json(write_stash_view(unread, listed));
}

CommandAnswer stash_keep_command(CommandHost& host, const CommandCall& call) {
  // Two layers: the outer result fails on a malformed id, while an empty inner optional means that
  // a new search is to be kept.
  auto id = command_arg<std::optional<std::uint64_t>>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto search = command_arg<StashSearch>(call, "search");
  if (!search) return CommandAnswer::error(search.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  // Trimming comes before the cut so that leading blanks don't use up the limit: three spaces and
  // 62 letters keep the first 60 letters.
  search->name = take_chars(trim_white(search->name), kStashNameChars);
  Result<std::uint64_t> kept = (*state)->overlay.stash_store.with([&](StashStore& store) -> Result<std::uint64_t> {
    // Without a file the command stops before any change, so a list that was not read is not
    // written out.
    if (!store.file) return fail(std::string(kListUnreadText));
    // The edits go to a copy, so the early returns below leave the stored list and its counter as
    // they were.
    Stashes next = store.stashes;
    // An id that is no longer in the list is treated like no id: the search is added as new, and
    // the answer then differs from the id that was sent.
    auto same = *id ? std::find_if(next.all.begin(), next.all.end(), [&](const KeptStash& k) { return k.id == **id; })
                    : next.all.end();
    std::uint64_t answer = 0;
    if (same != next.all.end()) {
      same->search = std::move(*search);
      answer = same->id;
    } else {
      // Only additions are limited. With 50 kept, a 51st is refused, while replacing one of the 50
      // still works.
      if (next.all.size() >= kMostStashes) return fail(std::string(kStashesFullText));
      // A hand-edited counter at the top of its range has no id left to
      // give; nothing is written then, as for any failed save.
      std::optional<std::uint64_t> fresh = draw_number(next.last);
      if (!fresh) return fail(std::string(kListNotSavedText));
      answer = *fresh;
      // Inserting at the front keeps the list newest first; a replaced search stays where it was.
      next.all.insert(next.all.begin(), KeptStash{answer, std::move(*search)});
    }
    Result<void> saved = save_stashes(store, std::move(next));
    if (!saved) return std::move(saved).take_error();
    return answer;
  });
  if (!kept) return CommandAnswer::error(kept.error());
  return CommandAnswer::json(next_id_text(*kept));
}

CommandAnswer stash_forget_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  // The lock is held through the save, so a keep running at the same time cannot slip in between
  // the copy and the write and be lost.
  Result<void> saved = (*state)->overlay.stash_store.with([&](StashStore& store) -> Result<void> {
    if (!store.file) return fail(std::string(kListUnreadText));
    Stashes next = store.stashes;
    std::erase_if(next.all, [&](const KeptStash& k) { return k.id == *id; });
    // Written also when nothing went, so the file always shows the list.
    return save_stashes(store, std::move(next));
  });
  if (!saved) return CommandAnswer::error(saved.error());
  return CommandAnswer::null();
}

std::span<const CommandEntry> stash_list_commands() {
  // The span returned below refers to this array, so it must outlive the call.
  static constexpr std::array kEntries{
      CommandEntry{{"stash_text", CommandKind::async}, stash_text_command},
      CommandEntry{{"stash_view", CommandKind::async}, stash_view_command},
      CommandEntry{{"stash_keep", CommandKind::async}, stash_keep_command},
      CommandEntry{{"stash_forget", CommandKind::async}, stash_forget_command},
  };
  return kEntries;
}

}  // namespace brindlet
