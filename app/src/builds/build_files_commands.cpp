/*
 * Lists, copies in, adds, renames and trashes the game's build files on disk. The commands that
 * work on listed files read the folder again at each call and match the page's file names against
 * that listing, so no list is held between calls. New files go through store_build_file, which
 * checks the text, passes over duplicates and picks a free name; a rename rewrites the file in
 * place through the same write step. After a change "build-files" is emitted so that pages can
 * read the list again.
 */
#include "builds/build_files_commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "base/json.h"
#include "base/store_file.h"
#include "base/unicode_text.h"
#include "builds/build_identity.h"
#include "builds/builds_part.h"
#include "builds/file_walk.h"
#include "builds/game_files.h"
#include "platform/desktop_open.h"
#include "platform/paths.h"
#include "platform/trash.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

// These sentences go to the player as the error of a command.
constexpr std::string_view kNoDocumentsText = "Your Documents folder can't be found.";
constexpr std::string_view kFileGoneText = "This file isn't there anymore.";
constexpr std::string_view kNotBuildFileText = "This isn't a build file for the game.";
constexpr std::string_view kNotSavedText =
    "The file couldn't be saved in the game's build folder. Check that your disk isn't full, then try again.";
constexpr std::string_view kNotTrashedText = "The file couldn't be moved to the Recycle Bin.";

// "Plan.build", "Plan 2.build" ... "Plan 999.build".
constexpr int kLastFreeNumber = 999;
// The longest name kept of a stored file, and of a renamed build.
constexpr std::size_t kStoredNameChars = 80;
constexpr std::size_t kRenamedChars = 60;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One readable build file of a folder.
struct PlannerFile {
  fs::path path;
  // The whole text is kept: the duplicate checks, the grouping and the rename work on it without
  // reading the file a second time.
  std::string text;
  std::string name;   // the build name
  std::string stage;  // the stage label; may be empty
  std::optional<std::string> author;
  std::optional<std::string> link;
};

// The readable build files directly in the folder, in path order. Links are
// not read (read_text_file): a file is only ever read or written where it
// lies.
std::vector<PlannerFile> read_build_files(const fs::path& folder) {
  std::vector<PlannerFile> files;
  for (const fs::path& path : list_files(folder, "build", 1)) {
    auto text = read_text_file(path);
    // A file that can't be read, or is no build file, is left out without an error, so one bad
    // file does not hide the others.
    if (!text) continue;
    auto summary = read_game_file(*text);
    if (!summary) continue;
    files.push_back(PlannerFile{path, std::move(*text), std::move(summary->title), std::move(summary->stage_name),
                                std::move(summary->author), std::move(summary->link)});
  }
  return files;
}

// The listed files of these names; every name must match exactly one.
Result<std::vector<PlannerFile>> find_build_files(const fs::path& folder, const std::vector<std::string>& names) {
  // The names are compared with the listing and not joined to the folder, so a name such as
  // "../x.build" finds nothing.
  std::vector<PlannerFile> found;
  for (PlannerFile& file : read_build_files(folder)) {
    if (std::find(names.begin(), names.end(), file.path.filename().string()) != names.end()) {
      found.push_back(std::move(file));
    }
  }
  // All or nothing: with two names and one match the sizes differ and no file is touched. An empty
  // list fails, and so does a name given twice, since a file is found only once.
  if (found.empty() || found.size() != names.size()) return fail(std::string(kFileGoneText));
  return found;
}

// The files of one build: by link, or without one by build name.
struct FileGroup {
  std::string name;
  std::optional<std::string> author;
  std::optional<std::string> link;
  std::vector<std::string> files;
  std::vector<std::string> stages;
  // Views into the texts of the records given to write_build_rows; a group must not outlive them.
  std::vector<std::string_view> texts;
};

// Gathers the files into groups in a first pass, then writes one JSON object per group, in the
// order in which the groups were first met.
void write_build_rows(JsonWriter& w, Shared& shared, const std::vector<PlannerFile>& records) {
  std::vector<FileGroup> groups;
  for (const PlannerFile& record : records) {
    // Files with a link join by link alone, whatever their names. A file without one joins only a
    // group that has no link either, so an equal name does not merge it into a linked build.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const FileGroup& g) {
      return record.link ? g.link == record.link : !g.link && g.name == record.name;
    });
    if (group == groups.end()) {
      FileGroup started;
      // A file without a build name is shown under its file name less the extension.
      started.name = record.name.empty() ? record.path.stem().string() : record.name;
      started.author = record.author;
      started.link = record.link;
      groups.push_back(std::move(started));
      group = groups.end() - 1;
    } else if (group->name.size() < record.name.size()) {
      // Linked files may carry different names, and the longest one is shown. In a group without a
      // link the names are equal, so this does not apply there.
      group->name = record.name;
    }
    group->files.push_back(record.path.filename().string());
    // `stages` can be shorter than `files`, because empty labels are left out; the two lists do
    // not pair up by index.
    if (!record.stage.empty()) group->stages.push_back(record.stage);
    group->texts.push_back(record.text);
  }

  w.begin_array();
  for (const FileGroup& group : groups) {
    // The texts of the group are read together, so that its files can count as one build. When
    // nothing comes of them, `key` is written as null and `known` as false.
    std::vector<Build> made = stage_label(group.texts);
    std::optional<std::string> key;
    bool known = false;
    if (!made.empty()) {
      // The guide link is preferred as the key; the name stands in where there is none.
      key = made.front().guide ? *made.front().guide : made.front().name;
      // The store's lock is taken once per group and only for the lookup, not while the JSON is
      // written.
      known = shared.builds.builds_store.with(
          // The same identity as the add popover's, so the two never disagree.
          [&](const BuildsStore& store) { return find_same_build(store.document, made.front()).has_value(); });
    }
    w.begin_object();
    w.key("files");
    w.begin_array();
    for (const std::string& file : group.files) w.string(file);
    w.end_array();
    w.key("name");
    w.string(group.name);
    w.key("author");
    if (group.author) {
      w.string(*group.author);
    } else {
      w.null();
    }
    w.key("stages");
    w.begin_array();
    for (const std::string& stage : group.stages) w.string(stage);
    w.end_array();
    w.key("key");
    if (key) {
      w.string(*key);
    } else {
      w.null();
    }
    w.key("known");
    w.boolean(known);
    w.end_object();
  }
  w.end_array();
}

// Writes through "<stem>.build.new" and a rename, so that the game never
// reads half a file.
Result<void> write_build_file(const fs::path& path, std::string_view text) {
  // A true result from write_store_bytes means that the write failed.
  if (write_store_bytes(path, text, "build.new", false)) return fail(std::string(kNotSavedText));
  return {};
}

// "Plan.build", else "Plan 2.build" up to "Plan 999.build": the first name
// that nothing in the folder holds.
Result<fs::path> free_build_path(const fs::path& folder, const std::string& clean) {
  // The first try has no number and the second is " 2", so there is no "Plan 1.build". The name is
  // only found free here, not reserved; the file is made by the later write.
  for (int number = 1; number <= kLastFreeNumber; ++number) {
    const std::string name = number == 1 ? clean + ".build" : clean + " " + std::to_string(number) + ".build";
    const fs::path path = folder / name;
    // The clean name holds no separator, so the file lies in the folder
    // itself; this holds it so whatever the name was.
    if (path.parent_path() != folder) return fail(std::string(kNotSavedText));
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as a
    // taken name.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) return path;
  }
  return fail(std::string(kNotSavedText));
}

Result<void> store_build_file(const fs::path& folder, std::string_view name, std::string_view text) {
  // The size is tested first, so an oversized text is not parsed. Nothing on disk has been touched
  // when this fails.
  if (text.size() > kBuildFileBytes || !read_game_file(text)) return fail(std::string(kNotBuildFileText));
  for (const PlannerFile& file : read_build_files(folder)) {
    // The same text under any name counts as stored already. That makes it a success without a
    // second copy, and lets a command that stopped halfway be repeated.
    if (file.text == text) return {};
  }
  std::error_code ec;
  // The game's folder may not exist yet; one that is already there is no error.
  fs::create_directories(folder, ec);
  if (ec) return fail(std::string(kNotSavedText));
  auto path = free_build_path(folder, safe_file_name(name));
  if (!path) return std::move(path).take_error();
  return write_build_file(*path, text);
}

// The file's text with its `name` member's build name replaced, the stage
// label before " - " kept; pretty-printed with sorted keys.
std::optional<std::string> renamed_text(std::string_view text, std::string_view new_name) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // The byte order mark is stripped above because it is no part of the JSON; the text written back
  // has none.
  auto parsed = read_json(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  Json& file = *parsed;
  std::string old_name;
  if (auto it = file.find("name"); it != file.end() && it->is_string()) old_name = it->get<std::string>();
  std::string full(new_name);
  // The first " - " ends the stage label: "Act 1 - Old" renamed to "New" becomes "Act 1 - New". An
  // old name without it is replaced whole.
  if (std::size_t dash = old_name.find(" - "); dash != std::string::npos) {
    full = old_name.substr(0, dash) + " - " + full;
  }
  // Adds the member when the file had none, and replaces one that was not a string.
  file["name"] = full;
  return write_json(file, JsonLayout::indented);
}

// The cast matters where char is signed: bytes of 0x80 and above would be negative there, and
// letters outside ASCII would count as control characters.
bool holds_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The shared end of the commands that change files: a failure is returned as its text, a success
// tells the pages first.
CommandAnswer changed(CommandHost& host, Result<void> done) {
  if (!done) return CommandAnswer::error(done.error());
  (void)emit(host.events(), "build-files");
  return CommandAnswer::null();
}

}  // namespace

// Only names the folder; it may not exist yet, and the callers that need it create it.
std::optional<fs::path> game_builds_folder() {
  auto documents = game_documents_dir();
  if (!documents) return std::nullopt;
  return *documents / "BuildPlanner";
}

// Makes a file name without extension that Windows accepts, falling back to "Build". For example
// "Plan: A.build" loses its ending, the colon becomes a space, and "Plan  A" with two spaces comes
// out.
std::string safe_file_name(std::string_view name) {
  // The ending is taken off because free_build_path adds it again; otherwise "Plan.build" would be
  // stored as "Plan.build.build".
  if (name.size() >= 6 && name.ends_with(".build")) name.remove_suffix(6);
  const std::string kept = take_chars(name, kStoredNameChars);
  std::string cleaned;
  std::size_t pos = 0;
  while (pos < kept.size()) {
    const std::size_t start = pos;
    const int code_point = next_code_point(kept, pos);
    const bool control = (code_point >= 0 && code_point <= 0x1F) || (code_point >= 0x7F && code_point <= 0x9F);
    // The test for ASCII must come before the cast: U+013A cut to one byte is 0x3A, a colon, and
    // the letter would be refused.
    const bool refused = code_point >= 0 && code_point < 0x80 &&
                         std::string_view("<>:\"/\\|?*").find(static_cast<char>(code_point)) != std::string_view::npos;
    if (control || refused) {
      // A space rather than nothing, so that "a/b" becomes "a b" and the words stay apart.
      cleaned += ' ';
    } else {
      cleaned.append(kept, start, pos - start);
    }
  }
  std::string_view result = trim_white(cleaned);
  while (result.ends_with('.')) result.remove_suffix(1);
  // Trimmed again, since taking off the dots can bare white space: "Plan ." is first "Plan " and
  // then "Plan".
  result = trim_white(result);

  // Windows keeps its device names reserved with an extension too, so only the part before the
  // first dot is compared, in lower case: "CON.old" gives "con".
  const std::string device = ascii_lowered(trim_white(result.substr(0, result.find('.'))));
  const bool reserved = device == "con" || device == "prn" || device == "aux" || device == "nul" ||
                        (device.size() == 4 && (device.starts_with("com") || device.starts_with("lpt")) &&
                         device[3] >= '0' && device[3] <= '9');
  if (result.empty() || reserved) return "Build";
  return std::string(result);
}

CommandAnswer build_files_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  auto folder = game_builds_folder();
  if (!folder) return CommandAnswer::error(std::string(kNoDocumentsText));
  const std::vector<PlannerFile> here = read_build_files(*folder);
  std::vector<PlannerFile> downloads;
  // Without a Downloads folder that list is just empty; only the game's own folder is required.
  if (auto downloads_folder = downloads_dir()) {
    for (PlannerFile& file : read_build_files(*downloads_folder)) {
      // Compared by text, not by file name: a download that was stored under another name is still
      // left out, and a different file of the same name is still shown.
      const bool held =
          std::any_of(here.begin(), here.end(), [&](const PlannerFile& h) { return h.text == file.text; });
      if (!held) downloads.push_back(std::move(file));
    }
  }
  JsonWriter w;
  w.begin_object();
  w.key("here");
  write_build_rows(w, **shared, here);
  w.key("downloads");
  write_build_rows(w, **shared, downloads);
  w.end_object();
  return CommandAnswer::json(w.take());
}

CommandAnswer build_files_take_command(CommandHost& host, const CommandCall& call) {
  auto files = command_arg<std::vector<std::string>>(call, "files");
  if (!files) return CommandAnswer::error(files.error());
  auto folder = game_builds_folder();
  if (!folder) return CommandAnswer::error(std::string(kNoDocumentsText));
  auto downloads_folder = downloads_dir();
  if (!downloads_folder) return CommandAnswer::error(std::string(kFileGoneText));
  auto found = find_build_files(*downloads_folder, *files);
  if (!found) return CommandAnswer::error(found.error());
  for (const PlannerFile& file : *found) {
    // The files are copied; the downloads stay where they are. A failure ends the loop with the
    // earlier files already stored, and a second try passes over those by their equal text.
    auto stored = store_build_file(*folder, file.path.filename().string(), file.text);
    if (!stored) return CommandAnswer::error(stored.error());
  }
  // The empty braces are a Result without an error, so this emits the event and answers null.
  return changed(host, {});
}

CommandAnswer build_files_add_command(CommandHost& host, const CommandCall& call) {
  auto name = command_arg<std::string>(call, "name");
  if (!name) return CommandAnswer::error(name.error());
  // The name becomes a path: a control character is refused, not cleaned.
  if (holds_control_character(*name)) {
    return CommandAnswer::error("invalid args `name` for command `" + call.name + "`: a control character");
  }
  auto text = command_arg<std::string>(call, "text");
  if (!text) return CommandAnswer::error(text.error());
  auto folder = game_builds_folder();
  if (!folder) return CommandAnswer::error(std::string(kNoDocumentsText));
  // The page's name is cleaned and numbered on the way, so the stored file may be called something
  // else.
  return changed(host, store_build_file(*folder, *name, *text));
}

CommandAnswer build_files_rename_command(CommandHost& host, const CommandCall& call) {
  auto files = command_arg<std::vector<std::string>>(call, "files");
  if (!files) return CommandAnswer::error(files.error());
  auto name = command_arg<std::string>(call, "name");
  if (!name) return CommandAnswer::error(name.error());
  const std::string new_name = take_chars(trim_white(*name), kRenamedChars);
  // Nothing is written and no event is sent for a name of only white space.
  if (new_name.empty()) return CommandAnswer::null();
  auto folder = game_builds_folder();
  if (!folder) return CommandAnswer::error(std::string(kNoDocumentsText));
  auto found = find_build_files(*folder, *files);
  if (!found) return CommandAnswer::error(found.error());
  // The files of a build are rewritten one after another, each keeping its own stage label and its
  // file name. An error stops the loop, and the files before it keep the new name.
  for (const PlannerFile& file : *found) {
    auto text = renamed_text(file.text, new_name);
    if (!text) return CommandAnswer::error(std::string(kFileGoneText));
    auto written = write_build_file(file.path, *text);
    if (!written) return CommandAnswer::error(written.error());
  }
  return changed(host, {});
}

CommandAnswer build_files_remove_command(CommandHost& host, const CommandCall& call) {
  auto files = command_arg<std::vector<std::string>>(call, "files");
  if (!files) return CommandAnswer::error(files.error());
  auto folder = game_builds_folder();
  if (!folder) return CommandAnswer::error(std::string(kNoDocumentsText));
  auto found = find_build_files(*folder, *files);
  if (!found) return CommandAnswer::error(found.error());
  // The whole list is matched before the first file is moved, so one unknown name means that
  // nothing goes to the Recycle Bin.
  std::vector<fs::path> paths;
  for (const PlannerFile& file : *found) paths.push_back(file.path);
  auto moved = move_files_to_trash(host.shell().trash(), paths);
  // The page redraws either way: some files may have gone before one failed.
  (void)emit(host.events(), "build-files");
  if (!moved) return CommandAnswer::error(std::string(kNotTrashedText));
  return CommandAnswer::null();
}

CommandAnswer build_files_folder_command(CommandHost&, const CommandCall&) {
  auto folder = game_builds_folder();
  if (!folder) return CommandAnswer::error(std::string(kNoDocumentsText));
  std::error_code ec;
  // Created first so that the folder can be opened even before any build file was stored.
  fs::create_directories(*folder, ec);
  if (ec) return CommandAnswer::error(std::string(kNotSavedText));
  auto opened = open_folder(*folder);
  if (!opened) return CommandAnswer::error(opened.error());
  return CommandAnswer::null();
}

std::span<const CommandEntry> build_files_commands() {
  // Static storage keeps the entries alive for the span that is returned.
  static constexpr std::array kEntries{
      CommandEntry{{"build_files", CommandKind::async}, build_files_command},
      CommandEntry{{"build_files_take", CommandKind::async}, build_files_take_command},
      CommandEntry{{"build_files_add", CommandKind::async}, build_files_add_command},
      CommandEntry{{"build_files_rename", CommandKind::async}, build_files_rename_command},
      CommandEntry{{"build_files_remove", CommandKind::async}, build_files_remove_command},
      CommandEntry{{"build_files_folder", CommandKind::async}, build_files_folder_command},
  };
  return kEntries;
}

}  // namespace brindlet
