#include "overlay/notes_store.h"

#include <algorithm>
#include <utility>

#include "base/store_file.h"

namespace brindlet {

bool is_picture_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos) return false;
  const std::string_view digits = name.substr(0, dot);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const std::string_view ext = name.substr(dot + 1);
  return ext == "png" || ext == "jpg" || ext == "gif" || ext == "webp";
}

Result<Notes> read_notes(std::string_view bytes) {
  // The reader's defaults are the file's rules: a key given twice, nesting
  // deeper than 127 levels and any text after the value are refused.
  auto notes = from_json_text<Notes>(bytes);
  if (!notes) return notes;
  // Skipped, not a fault: the rest of the notes are the player's all the
  // same. Such a name goes from the file at the next change.
  for (Note& note : notes->all)
    std::erase_if(note.pictures, [](const std::string& name) { return !is_picture_name(name); });
  return notes;
}

std::string notes_text(const Notes& notes) { return to_json_text(notes, JsonLayout::compact); }

std::filesystem::path notes_file(const std::filesystem::path& settings_path) {
  return std::filesystem::path(settings_path).replace_filename("notes.json");
}

std::filesystem::path notes_pictures_folder(const std::filesystem::path& settings_path) {
  return std::filesystem::path(settings_path).replace_filename("notes");
}

NotesStore load_notes(const std::filesystem::path& settings_path) {
  const std::filesystem::path file = notes_file(settings_path);
  NotesStore store;
  auto bytes = read_file_bytes(file);
  if (!bytes) {
    // Only a file that is not there is an empty list; anything else in the
    // way may hold the player's notes, which are then never overwritten.
    if (is_missing(bytes.failure())) store.file = file;
    return store;
  }
  auto notes = read_notes(*bytes);
  if (!notes) return store;
  store.notes = std::move(*notes);
  store.file = file;
  return store;
}

Result<void> write_notes(NotesStore& store, Notes next) {
  if (!store.file) return fail(std::string(kListUnreadText));
  Result<void> written = write_list_file(*store.file, notes_text(next));
  if (!written) return written;
  store.notes = std::move(next);
  return {};
}

}  // namespace brindlet
