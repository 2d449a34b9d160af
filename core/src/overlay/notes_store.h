// The player's notes and notes.json beside config.json: read once at start,
// rewritten whole after each change. The pictures of the notes are files in
// the folder "notes" beside it, named by a number and the picture's kind.
//
// The file is read strictly: any fault leaves the store unread, and an
// unread store is never written. It is written compact, every key present
// and in one fixed order.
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

namespace brindlet {

struct Note {
  std::uint64_t id = 0;  // 0 is never handed out
  std::string title;
  std::string text;
  std::vector<std::string> pictures;  // file names in the picture folder, in the order added
};

// The whole of notes.json.
struct Notes {
  // The last number handed out: note ids and picture numbers both come from
  // it, so neither is ever reused, nor equal to the other.
  std::uint64_t last = 0;
  std::uint64_t open = 0;  // the note the player has open; 0: none
  std::vector<Note> all;   // in display order
};

// The notes as the program holds them.
struct NotesStore {
  Notes notes;  // as loaded and as last saved
  // notes.json's path; none when the file could not be read at start, and
  // then it is never written.
  std::optional<std::filesystem::path> file;
};

template <>
struct JsonFields<Note> {
  static constexpr std::string_view name = "Note";
  static constexpr bool object_only = true;
  static constexpr auto fields =
      std::make_tuple(json_field("id", &Note::id), json_field("title", &Note::title), json_field("text", &Note::text),
                      json_field("pictures", &Note::pictures));
};

template <>
struct JsonFields<Notes> {
  static constexpr std::string_view name = "Notes";
  static constexpr bool object_only = true;
  static constexpr auto fields = std::make_tuple(json_field("last", &Notes::last), json_field("open", &Notes::open),
                                                 json_field("all", &Notes::all));
};

// Whether a text names a picture file this program could have stored: ASCII
// digits, a full stop and "png", "jpg", "gif" or "webp". No other name is
// ever read or deleted, so a hand-edited list cannot reach outside the
// picture folder.
bool is_picture_name(std::string_view name);

// The notes of notes.json's bytes; any fault is a failure. A listed picture
// whose name is no picture name is left out.
Result<Notes> read_notes(std::string_view bytes);

// notes.json's bytes of the notes.
std::string notes_text(const Notes& notes);

// notes.json and the picture folder: the settings file's path with its file
// name replaced.
std::filesystem::path notes_file(const std::filesystem::path& settings_path);
std::filesystem::path notes_pictures_folder(const std::filesystem::path& settings_path);

// The store of notes.json: a missing file gives no notes with the path; any
// other read fault or any fault in the file gives no notes and no path
// (unread, never written). The picture folder is not looked at.
NotesStore load_notes(const std::filesystem::path& settings_path);

// Writes `next` to the store's file (write_list_file); only then does
// `next` take the store's place. Fails with kListUnreadText when the store
// is unread (nothing written), and with kListNotSavedText when the write or
// the rename failed (the store as it was). The caller holds the store's
// lock throughout.
Result<void> write_notes(NotesStore& store, Notes next);

}  // namespace brindlet
