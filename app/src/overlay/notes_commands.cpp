#include "overlay/notes_commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/json.h"
#include "base/mutex.h"
#include "base/store_file.h"
#include "base/unicode_text.h"
#include "overlay/kept_list.h"
#include "overlay/notes_store.h"
#include "overlay/overlay_upkeep.h"
#include "settings/settings_commands.h"
#include "settings/settings_load.h"

namespace brindlet {

namespace {

namespace fs = std::filesystem;

// The most bytes the longest Base64 text a page may send decodes to: no
// picture file larger than that was ever stored by this program.
constexpr std::uint64_t kLargestPictureBytes = kLongestPictureData / 4 * 3;

// The picture files a change touched, dealt with once the lock is let go.
struct PictureFiles {
  std::vector<std::string> dropped;  // no note lists them once the change is saved
  std::vector<std::string> written;  // stored for the change; go again when it isn't saved
};

using NotesChange = std::function<Result<void>(Notes&, PictureFiles&)>;

Note* find_note(Notes& notes, std::uint64_t id) {
  for (Note& note : notes.all) {
    if (note.id == id) return &note;
  }
  return nullptr;
}

bool lists_picture(const Notes& notes, const std::string& name) {
  for (const Note& note : notes.all) {
    if (std::find(note.pictures.begin(), note.pictures.end(), name) != note.pictures.end()) return true;
  }
  return false;
}

Result<void> note_gone() { return fail(std::string(kNoteGoneText)); }

// Deletes picture files of the folder, each failure (a missing file too)
// ignored. Only a picture name is ever joined to the folder, so no name,
// whether a page or a hand-edited notes.json gave it, reaches outside it.
void delete_pictures(const fs::path& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!is_picture_name(name)) continue;
    std::error_code ec;
    fs::remove(folder / name, ec);
  }
}

// The one way the notes change: under the store's lock, refused when the
// store is unread, `change` works on a copy that is saved and only then put
// in place. "notes" goes out after the lock, then the dropped files are
// deleted; a change that fails or isn't saved deletes the files it wrote.
Result<void> change_notes(Shared& shared, EventSender& events, const NotesChange& change) {
  PictureFiles files;
  Result<void> saved = shared.overlay.notes_store.with([&](NotesStore& store) -> Result<void> {
    if (!store.file) return fail(std::string(kListUnreadText));
    Notes copy = store.notes;
    Result<void> made = change(copy, files);
    if (!made) return made;
    return write_notes(store, std::move(copy));
  });
  const fs::path folder = notes_pictures_folder(shared.settings.settings_path);
  if (!saved) {
    delete_pictures(folder, files.written);
    return saved;
  }
  (void)emit(events, "notes");
  delete_pictures(folder, files.dropped);
  return {};
}

CommandAnswer answer_of(const Result<void>& done) {
  return done ? CommandAnswer::null() : CommandAnswer::error(done.error());
}

std::string stored_title(std::string_view title) { return take_chars(trim_white(title), kTitleChars); }

// Whether the text has more than `most` characters. The bytes are counted
// first: a text of no more bytes can't have more characters.
bool longer_than(std::string_view text, std::size_t most) {
  if (text.size() <= most) return false;
  std::size_t chars = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++chars > most) return true;
  }
  return false;
}

// A text argument read where the call holds it: a picture's text runs to
// 16 MiB, which a copy would hold twice. A missing or mistyped argument
// answers the wrapper's own text.
Result<const std::string*> text_arg(const CommandCall& call, std::string_view key) {
  if (!call.raw_body && call.args.is_object()) {
    auto it = call.args.find(key);
    if (it != call.args.end() && it->is_string()) return &it->get_ref<const std::string&>();
  }
  auto fault = command_arg<std::string>(call, key);
  return fail(fault ? "command " + call.name + " missing required key " + std::string(key) : fault.error());
}

}  // namespace

std::optional<std::string_view> picture_extension(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG")) return "png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "jpg";
  if (bytes.starts_with("GIF8")) return "gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
  return std::nullopt;
}

CommandAnswer notes_view_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  // Written under the lock: the notes are read once, not copied first.
  std::string view = (*state)->overlay.notes_store.with([](const NotesStore& store) {
    JsonWriter w;
    w.begin_object();
    write_field(w, "unread", !store.file.has_value());
    write_field(w, "open", store.notes.open);
    write_field(w, "all", store.file ? store.notes.all : std::vector<Note>{});
    w.end_object();
    return w.take();
  });
  return CommandAnswer::json(std::move(view));
}

CommandAnswer note_add_command(CommandHost& host, const CommandCall& call) {
  auto title = command_arg<std::string>(call, "title");
  if (!title) return CommandAnswer::error(title.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  const std::string stored = stored_title(*title);
  std::uint64_t id = 0;
  Result<void> done = change_notes(**state, host.events(), [&](Notes& notes, PictureFiles&) -> Result<void> {
    if (notes.all.size() >= kMostNotes) return fail(std::string(kTooManyNotesText));
    auto drawn = draw_number(notes.last);
    if (!drawn) return fail(std::string(kListNotSavedText));
    id = *drawn;
    notes.all.push_back(Note{id, stored, "", {}});
    notes.open = id;
    return {};
  });
  if (!done) return CommandAnswer::error(done.error());
  return CommandAnswer::json(next_id_text(id));
}

CommandAnswer note_write_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto title = command_arg<std::string>(call, "title");
  if (!title) return CommandAnswer::error(title.error());
  auto text = command_arg<std::string>(call, "text");
  if (!text) return CommandAnswer::error(text.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  std::string stored = stored_title(*title);
  std::string kept = take_chars(*text, kTextChars);
  return answer_of(change_notes(**state, host.events(), [&](Notes& notes, PictureFiles&) -> Result<void> {
    Note* note = find_note(notes, *id);
    if (!note) return note_gone();
    note->title = std::move(stored);
    note->text = std::move(kept);
    return {};
  }));
}

CommandAnswer note_open_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  return answer_of(change_notes(**state, host.events(), [&](Notes& notes, PictureFiles&) -> Result<void> {
    if (!find_note(notes, *id)) return note_gone();
    notes.open = *id;
    return {};
  }));
}

CommandAnswer note_remove_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  return answer_of(change_notes(**state, host.events(), [&](Notes& notes, PictureFiles& files) -> Result<void> {
    Note* note = find_note(notes, *id);
    if (!note) return note_gone();
    const auto at = note - notes.all.data();
    files.dropped = std::move(note->pictures);
    notes.all.erase(notes.all.begin() + at);
    // The open note's place is taken by the one that followed it, or by
    // the new last note at the end of the list.
    if (notes.open == *id) {
      if (notes.all.empty()) {
        notes.open = 0;
      } else {
        notes.open = notes.all[std::min<std::size_t>(at, notes.all.size() - 1)].id;
      }
    }
    return {};
  }));
}

CommandAnswer note_picture_add_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto data = text_arg(call, "data");
  if (!data) return CommandAnswer::error(data.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  if (longer_than(**data, kLongestPictureData)) return CommandAnswer::error(std::string(kPictureTooLargeText));
  // Text that is no Base64 is a file of no bytes, which is no picture.
  const std::string bytes = base64_decode(**data).value_or(std::string{});
  const std::optional<std::string_view> extension = picture_extension(bytes);
  if (!extension) return CommandAnswer::error(std::string(kNotAPictureText));
  Shared& shared = **state;
  const fs::path folder = notes_pictures_folder(shared.settings.settings_path);
  return answer_of(change_notes(shared, host.events(), [&](Notes& notes, PictureFiles& files) -> Result<void> {
    Note* note = find_note(notes, *id);
    if (!note) return note_gone();
    if (note->pictures.size() >= kMostPictures) return fail(std::string(kTooManyPicturesText));
    // A counter set back by hand could hand out the name of a picture a
    // note still lists, whose file would be overwritten, or deleted after
    // a failed save: such numbers are passed over.
    std::string name;
    do {
      auto number = draw_number(notes.last);
      if (!number) return fail(std::string(kListNotSavedText));
      name = std::to_string(*number) + "." + std::string(*extension);
    } while (lists_picture(notes, name));
    note->pictures.push_back(name);
    // A file half written by a failed write is no use to anyone: it goes
    // with the change.
    files.written.push_back(name);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || write_file_direct(folder / name, bytes)) return fail(std::string(kListNotSavedText));
    return {};
  }));
}

CommandAnswer note_picture_remove_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto name = command_arg<std::string>(call, "name");
  if (!name) return CommandAnswer::error(name.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  return answer_of(change_notes(**state, host.events(), [&](Notes& notes, PictureFiles& files) -> Result<void> {
    Note* note = find_note(notes, *id);
    if (!note) return note_gone();
    auto listed = std::find(note->pictures.begin(), note->pictures.end(), *name);
    if (listed == note->pictures.end()) return note_gone();
    note->pictures.erase(listed);
    files.dropped.push_back(*name);
    return {};
  }));
}

CommandAnswer note_picture_command(CommandHost& host, const CommandCall& call) {
  auto name = command_arg<std::string>(call, "name");
  if (!name) return CommandAnswer::error(name.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  if (!is_picture_name(*name)) return CommandAnswer::bytes({});
  const bool listed =
      (*state)->overlay.notes_store.with([&](const NotesStore& store) { return lists_picture(store.notes, *name); });
  if (!listed) return CommandAnswer::bytes({});
  auto bytes =
      read_file_bytes_at_most(notes_pictures_folder((*state)->settings.settings_path) / *name, kLargestPictureBytes);
  return CommandAnswer::bytes(bytes ? std::move(*bytes) : std::string{});
}

CommandAnswer notes_side_command(CommandHost& host, const CommandCall& call) {
  auto left = command_arg<bool>(call, "left");
  if (!left) return CommandAnswer::error(left.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  // The panel moves even when config.json can't be written.
  const SettingsEdit edit = edit_settings(shared, [&](AppConfig& next) {
    next.notes.left = *left;
    return true;
  });
  apply_overlay(shared, host.events(), host.shell().overlay_window());
  return edit.stored ? CommandAnswer::null() : CommandAnswer::error(edit.stored.error());
}

CommandAnswer notes_close_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  shared.overlay.overlay_state.with([](OverlayState& overlay) { overlay.notes_open = false; });
  apply_overlay(shared, host.events(), host.shell().overlay_window());
  return CommandAnswer::null();
}

std::span<const CommandEntry> notes_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"notes_view", CommandKind::async}, notes_view_command},
      CommandEntry{{"note_add", CommandKind::async}, note_add_command},
      CommandEntry{{"note_write", CommandKind::async}, note_write_command},
      CommandEntry{{"note_open", CommandKind::async}, note_open_command},
      CommandEntry{{"note_remove", CommandKind::async}, note_remove_command},
      CommandEntry{{"note_picture_add", CommandKind::async}, note_picture_add_command},
      CommandEntry{{"note_picture_remove", CommandKind::async}, note_picture_remove_command},
      CommandEntry{{"note_picture", CommandKind::async}, note_picture_command},
      CommandEntry{{"notes_side", CommandKind::async}, notes_side_command},
      CommandEntry{{"notes_close", CommandKind::async}, notes_close_command},
  };
  return kEntries;
}

}  // namespace brindlet
