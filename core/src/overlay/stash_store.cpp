#include "overlay/stash_store.h"

#include <utility>

#include "base/store_file.h"

namespace brindlet {

Result<KeptStash> JsonCodec<KeptStash>::read(const Json& v) {
  if (!v.is_object()) return detail::invalid_type(v, "struct KeptStash");
  auto id_at = v.find("id");
  if (id_at == v.end()) return fail(ErrorKind::unreadable, "missing field `id`");
  auto id = read_as<std::uint64_t>(*id_at);
  if (!id) return std::move(id).take_error();
  // The search's keys stand beside the id; the search's reader skips it.
  auto search = read_as<StashSearch>(v);
  if (!search) return std::move(search).take_error();
  return KeptStash{*id, std::move(*search)};
}

void JsonCodec<KeptStash>::write(JsonWriter& w, const KeptStash& kept) {
  w.begin_object();
  write_field(w, "id", kept.id);
  JsonCodec<StashSearch>::write_members(w, kept.search);
  w.end_object();
}

Result<Stashes> read_stashes(std::string_view bytes) {
  // The reader's defaults are the file's rules: a key given twice, nesting
  // deeper than 127 levels and any text after the value are refused.
  return from_json_text<Stashes>(bytes);
}

std::string stashes_text(const Stashes& stashes) { return to_json_text(stashes, JsonLayout::compact); }

StashStore load_stashes(const std::filesystem::path& data_dir) {
  const std::filesystem::path file = data_dir / "stash-searches.json";
  StashStore store;
  auto bytes = read_file_bytes(file);
  if (!bytes) {
    // Only a file that is not there is an empty list; anything else in the
    // way may hold the player's searches, which are then never overwritten.
    if (is_missing(bytes.failure())) store.file = file;
    return store;
  }
  auto stashes = read_stashes(*bytes);
  if (!stashes) return store;
  store.stashes = std::move(*stashes);
  store.file = file;
  return store;
}

Result<void> save_stashes(StashStore& store, Stashes next) {
  if (!store.file) return fail(std::string(kListUnreadText));
  Result<void> written = write_list_file(*store.file, stashes_text(next));
  if (!written) return written;
  store.stashes = std::move(next);
  return {};
}

}  // namespace brindlet
