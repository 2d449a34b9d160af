// Under ThreadSanitizer: NotesCommandsRace

#include "overlay/notes_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/base64.h"
#include "overlay/kept_list.h"
#include "overlay/notes_store.h"
#include "settings/settings_commands.h"
#include "settings/settings_load.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// The view's length is encoded, not a C string's, so data with a NUL inside must come as a
// std::string built with its length, as the RIFF cases below do.
std::string base64_of(std::string_view bytes) {
  return base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The eight signature bytes of a PNG, then plain text. That is enough wherever a picture is
// needed, since only the first bytes decide its kind, and the text tells it apart from other
// files.
const std::string kPng = "\x89PNG\r\n\x1a\n-picture";

// Runs the notes commands through a real command host on a temporary folder, so each test can
// compare the answer, the store in memory, the files and the events sent. A test puts the store in
// its starting state with start_with or load before it calls commands on notes.
class NotesCommands : public ::testing::Test {
 protected:
  NotesCommands() {
    shared_ = std::make_shared<Shared>(config_path());
    host_.manage(shared_);
  }

  // The notes and their picture folder sit beside config.json, which is why load_notes is handed
  // the path of config.json and not of notes.json.
  fs::path config_path() const { return folder_.path() / "config.json"; }
  fs::path notes_path() const { return folder_.path() / "notes.json"; }
  fs::path pictures() const { return folder_.path() / "notes"; }

  // notes.json as the player left it, read as at start.
  void start_with(const std::string& notes_json) {
    testing::write_file(notes_path(), notes_json);
    load();
  }
  // Replaces the whole store, including the mark that the file could not be read, so one test can
  // start over several times with different files.
  void load() { shared_->overlay.notes_store.replace(load_notes(config_path())); }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return testing::call_command(host_, name, std::move(args), "main");
  }
  // On success the body is the new note's id as JSON text, such as 1.
  CommandAnswer add_note(const std::string& title = "") { return call("note_add", Json{{"title", title}}); }
  // The data goes out just as given, so a test can also send text that is no Base64 at all.
  CommandAnswer add_picture(std::uint64_t id, const std::string& data) {
    return call("note_picture_add", Json{{"id", id}, {"data", data}});
  }
  CommandAnswer remove_note(std::uint64_t id) { return call("note_remove", Json{{"id", id}}); }

  // A snapshot: a Notes taken before a command doesn't show what that command changed.
  Notes live() { return shared_->overlay.notes_store.copy().notes; }
  std::string on_disk() { return testing::read_file(notes_path().string()); }
  // Counts from the start of the test, as nothing here clears the recorder. Tests therefore
  // compare running totals, and an unchanged total means that the last command sent nothing.
  std::size_t notes_events() {
    std::size_t count = 0;
    for (const PostedEvent& event : events_.events()) {
      if (event.name == "notes") {
        EXPECT_EQ(event.window, "");  // every window
        EXPECT_EQ(event.payload, "null");
        ++count;
      }
    }
    return count;
  }
  // The error code keeps a missing folder from throwing; the list is then simply empty. Directory
  // order is unspecified, so the names are sorted, as text: 10.png would come before 2.png.
  std::vector<std::string> picture_files() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(pictures(), ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Members are built in this order and destroyed in reverse. The host takes the sender, shell and
  // pool, so it has to follow them, and the folder comes first so that it outlives everything that
  // may still use its files.
  testing::TempFolder folder_{"brindlet-notes-commands"};
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{1};
  CommandHost host_{events_, shell_, tasks_};
  std::shared_ptr<Shared> shared_;
};

// The body is printed when the kind is wrong, so an unexpected success shows what it answered.
void expect_error(const CommandAnswer& answer, std::string_view text) {
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << answer.body;
  EXPECT_EQ(answer.body, text);
}

// Commands with nothing to tell answer the JSON text null, which is not the same as an empty body.
void expect_null(const CommandAnswer& answer) {
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
  EXPECT_EQ(answer.body, "null");
}

// Note 1, picture 2 and note 3 each draw the next number, so an id and a picture's file name never
// share one.
TEST_F(NotesCommands, NoteIdsAndPictureNumbersComeFromOneCounter) {
  load();  // no notes.json yet
  CommandAnswer first = add_note();
  EXPECT_EQ(first.kind, CommandAnswer::Kind::json);
  EXPECT_EQ(first.body, "1");
  expect_null(add_picture(1, base64_of(kPng)));
  EXPECT_EQ(add_note().body, "3");

  // Compared as text, so the order of the keys counts too. The newest note is the open one, and
  // last is 3 although only two notes exist, because the picture drew 2.
  EXPECT_EQ(on_disk(),
            "{\"last\":3,\"open\":3,\"all\":[{\"id\":1,\"title\":\"\",\"text\":\"\",\"pictures\":[\"2.png\"]},"
            "{\"id\":3,\"title\":\"\",\"text\":\"\",\"pictures\":[]}]}");
  EXPECT_EQ(testing::read_file((pictures() / "2.png").string()), kPng);
  EXPECT_EQ(notes_events(), 3u);
  // The view is the file without its counter.
  CommandAnswer view = call("notes_view");
  EXPECT_EQ(view.body,
            "{\"unread\":false,\"open\":3,\"all\":[{\"id\":1,\"title\":\"\",\"text\":\"\",\"pictures\":[\"2.png\"]},"
            "{\"id\":3,\"title\":\"\",\"text\":\"\",\"pictures\":[]}]}");

  // The same picture again is a second file; a removed note's number is
  // never handed out again.
  expect_null(add_picture(3, base64_of(kPng)));
  // The second picture drew 4, so 4.png goes with note 3 and the next note gets 5. Note 1's file
  // is untouched.
  expect_null(remove_note(3));
  EXPECT_EQ(add_note().body, "5");
  EXPECT_EQ(picture_files(), (std::vector<std::string>{"2.png"}));
}

// The open note is replaced by position. With 2 removed from 1, 2, 3 its place now holds 3; with 3
// removed that place is past the end, so the last note left, 2, is opened; with no note left, open
// is 0.
TEST_F(NotesCommands, RemovingTheOpenNoteOpensTheOneInItsPlace) {
  struct Case {
    std::uint64_t open;
    std::uint64_t removed;
    std::vector<std::uint64_t> notes;
    std::uint64_t open_after;
  };
  const Case cases[] = {
      {2, 2, {1, 2, 3}, 3},  // the one that followed
      {3, 3, {1, 2, 3}, 2},  // the new last note
      {1, 1, {1}, 0},        // none left
      {1, 3, {1, 2, 3}, 1},  // another note: open stays
      {9, 2, {1, 2, 3}, 9},  // open naming no note stays as it is
  };
  for (const Case& c : cases) {
    std::string all;
    for (std::uint64_t id : c.notes) {
      if (!all.empty()) all += ",";
      // Pictures are numbered ten above their note, so 11 to 13 can't be mistaken for note ids and
      // all stay below the counter's 20.
      all += "{\"id\":" + std::to_string(id) + ",\"pictures\":[\"" + std::to_string(id + 10) + ".png\"]}";
      testing::write_file(pictures() / (std::to_string(id + 10) + ".png"), kPng);
    }
    start_with("{\"last\":20,\"open\":" + std::to_string(c.open) + ",\"all\":[" + all + "]}");
    expect_null(remove_note(c.removed));
    const Notes after = live();
    EXPECT_EQ(after.open, c.open_after) << c.open << " " << c.removed;
    // Removing a note draws no number and gives none back.
    EXPECT_EQ(after.last, 20u);
    EXPECT_EQ(after.all.size(), c.notes.size() - 1);
    // Only the removed note's picture went.
    EXPECT_FALSE(fs::exists(pictures() / (std::to_string(c.removed + 10) + ".png")));
    EXPECT_EQ(picture_files().size(), c.notes.size() - 1);
    // Files left over would spoil the next counts: after the second case 12.png remains, while the
    // third case, with its single note removed, expects an empty folder.
    fs::remove_all(pictures());
  }
}

// Seven pictures are listed, so the eighth is taken and the ninth refused. The refusal draws no
// number, leaves no file and sends no event.
TEST_F(NotesCommands, ANoteHoldsEightPictures) {
  std::string seven;
  // Gives 2.gif to 8.gif, in step with the counter at 8. These names exist only in the list, so
  // the folder later holds nothing but the new 9.png.
  for (int i = 0; i < 7; ++i) seven += std::string(i ? "," : "") + "\"" + std::to_string(i + 2) + ".gif\"";
  start_with("{\"last\":8,\"open\":1,\"all\":[{\"id\":1,\"pictures\":[" + seven + "]}]}");
  expect_null(add_picture(1, base64_of(kPng)));
  EXPECT_EQ(live().all[0].pictures.back(), "9.png");
  EXPECT_EQ(notes_events(), 1u);
  expect_error(add_picture(1, base64_of(kPng)), kTooManyPicturesText);
  EXPECT_EQ(live().all[0].pictures.size(), 8u);
  EXPECT_EQ(live().last, 9u);
  EXPECT_EQ(picture_files(), (std::vector<std::string>{"9.png"}));
  EXPECT_EQ(notes_events(), 1u);
}

// The extension comes from the decoded bytes, not from anything the caller says about the picture.
// Data that isn't strict Base64 counts as no picture, with the same answer as an unknown kind.
TEST_F(NotesCommands, APictureIsKnownByItsFirstBytes) {
  struct Case {
    std::string data;
    std::string stored;  // the new file's extension; empty: refused
  };
  // Near misses stand beside the kinds that pass: two bytes of a JPEG's three, a PNG mark wrong in
  // its fourth byte, and a RIFF header of eleven bytes, one short of the full WEBP at offset 8.
  // The RIFF strings give their length because the NULs in them would end a plain literal early.
  const Case cases[] = {
      {base64_of("\xFF\xD8\xFF"), "jpg"},
      {base64_of("\xFF\xD8"), ""},
      {base64_of(kPng), "png"},
      {base64_of("GIF89a"), "gif"},
      {base64_of(std::string("RIFF\x04\0\0\0WEBP", 12)), "webp"},
      {base64_of(std::string("RIFF\x04\0\0\0WEB", 11)), ""},
      {base64_of("\x89PNX"), ""},
      {"/9j/", "jpg"},  // 0xFF 0xD8 0xFF
      {"/9j", ""},      // no Base64: no bytes
      {"/9j/\n", ""},
      {"data:image/jpeg;base64,/9j/", ""},
      {"", ""},
  };
  start_with("{\"last\":1,\"open\":1,\"all\":[{\"id\":1}]}");
  for (const Case& c : cases) {
    // Read anew in each round, because every stored picture moves the counter on, and removing it
    // doesn't move it back.
    const std::uint64_t before = live().last;
    CommandAnswer answer = add_picture(1, c.data);
    if (c.stored.empty()) {
      expect_error(answer, kNotAPictureText);
      EXPECT_EQ(live().last, before) << c.data;
    } else {
      expect_null(answer);
      const std::string name = std::to_string(before + 1) + "." + c.stored;
      EXPECT_EQ(live().all[0].pictures.back(), name) << c.data;
      // The file holds the decoded bytes and nothing else, so decoding the same text again must
      // give its content.
      EXPECT_EQ(testing::read_file((pictures() / name).string()), base64_decode(c.data).value());
      expect_null(call("note_picture_remove", Json{{"id", 1}, {"name", name}}));
      EXPECT_FALSE(fs::exists(pictures() / name));
    }
  }
}

// The size check counts characters of the Base64 text and runs before decoding. Both orders end in
// a refusal, so only the text of the answer tells them apart.
TEST_F(NotesCommands, ThePictureTextIsMeasuredInCharactersBeforeDecoding) {
  start_with("{\"last\":1,\"open\":1,\"all\":[{\"id\":1}]}");
  struct Case {
    std::string data;
    std::string_view answer;
  };
  // 16,777,219 characters is not yet too large, but no Base64 either.
  const Case cases[] = {
      {std::string(kLongestPictureData, 'A'), kNotAPictureText},
      {std::string(kLongestPictureData + 1, 'A'), kPictureTooLargeText},
      // One more byte than the limit, but no more characters.
      {std::string(kLongestPictureData - 1, 'A') + "\xC3\xA9", kNotAPictureText},
  };
  for (const Case& c : cases) expect_error(add_picture(1, c.data), c.answer);
  // The largest picture that fits: 16 MiB of Base64.
  std::string largest = base64_of("\xFF\xD8\xFF");
  // The first four characters decode to the JPEG mark and the rest to zero bytes. The limit less 3
  // is 16,777,216 characters, whole groups of four without padding, and three bytes for every four
  // characters make 12,582,912.
  largest.resize(kLongestPictureData - 3, 'A');
  expect_null(add_picture(1, largest));
  EXPECT_EQ(fs::file_size(pictures() / "2.jpg"), 12'582'912u);
  // Reading has to give back the whole picture, so no smaller limit may apply on the way out.
  CommandAnswer read = call("note_picture", Json{{"name", "2.jpg"}});
  EXPECT_EQ(read.kind, CommandAnswer::Kind::bytes);
  EXPECT_EQ(read.body.size(), 12'582'912u);
}

// Most inputs here break more than one rule, and the answer shows which check came first. An
// oversized text for note 5 in a broken file is told as too large, though the list is unread and
// could not hold that note.
TEST_F(NotesCommands, PictureChecksComeInOrderSizeKindUnreadNoteCount) {
  const std::string too_large(kLongestPictureData + 1, 'A');
  const std::string not_a_picture = base64_of("no picture");
  const std::string picture = base64_of(kPng);
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += std::string(i ? "," : "") + "\"" + std::to_string(i + 2) + ".png\"";
  const std::string full = "{\"last\":9,\"all\":[{\"id\":1,\"pictures\":[" + eight + "]}]}";
  struct Case {
    std::string file;  // notes.json at start
    std::uint64_t id;
    // Points at the strings above, so the text of 16 MiB isn't copied into the table.
    const std::string* data;
    std::string_view answer;
  };
  // The file named full has only note 1, and that note has eight pictures. Note 5 is therefore
  // answered as gone, and only asking for note 1 gets as far as the count.
  const Case cases[] = {
      {"{broken", 5, &too_large, kPictureTooLargeText}, {"{broken", 5, &not_a_picture, kNotAPictureText},
      {"{broken", 5, &picture, kListUnreadText},        {full, 5, &picture, kNoteGoneText},
      {full, 1, &picture, kTooManyPicturesText},
  };
  for (const Case& c : cases) {
    start_with(c.file);
    expect_error(add_picture(c.id, *c.data), c.answer);
    // A file that couldn't be read must also stay as it is, and not be replaced by an empty list.
    EXPECT_EQ(on_disk(), c.file);
  }
  EXPECT_TRUE(picture_files().empty());
  EXPECT_EQ(notes_events(), 0u);
}

// A change to the notes counts only once notes.json is saved. When the save fails, the store, the
// counter and the picture folder are as before, and no window is told.
TEST_F(NotesCommands, AFailedSaveLeavesNoPictureAndTheSameCounter) {
  const std::string file = "{\"last\":4,\"open\":4,\"all\":[{\"id\":4}]}";
  start_with(file);
  // A folder under the name that the save writes to first makes the save fail while notes.json
  // itself stays readable.
  fs::create_directories(folder_.path() / "notes.json.new");  // in the way of the save
  expect_error(add_picture(4, base64_of(kPng)), kListNotSavedText);
  expect_error(add_note(), kListNotSavedText);
  EXPECT_TRUE(picture_files().empty());
  EXPECT_TRUE(fs::is_directory(pictures()));  // made before the picture was written
  EXPECT_EQ(live().last, 4u);
  EXPECT_TRUE(live().all[0].pictures.empty());
  EXPECT_EQ(on_disk(), file);
  EXPECT_EQ(notes_events(), 0u);

  // Once the way is clear the same number is drawn.
  fs::remove(folder_.path() / "notes.json.new");
  expect_null(add_picture(4, base64_of(kPng)));
  EXPECT_EQ(picture_files(), (std::vector<std::string>{"5.png"}));
}

// With last at 1 the next number would be 2, but 2.png is already listed. Drawing 2 would write
// over the player's file, and clearing up after the failed save would then delete it, so the new
// picture has to become 3.png.
TEST_F(NotesCommands, ACounterSetBackByHandNeverTakesAListedPicture) {
  testing::write_file(pictures() / "2.png", "the player's picture");
  start_with("{\"last\":1,\"open\":1,\"all\":[{\"id\":1,\"pictures\":[\"2.png\"]}]}");
  fs::create_directories(folder_.path() / "notes.json.new");
  // The failing save comes first, because that is the path on which a new picture's file is taken
  // away again.
  expect_error(add_picture(1, base64_of(kPng)), kListNotSavedText);
  EXPECT_EQ(testing::read_file((pictures() / "2.png").string()), "the player's picture");
  fs::remove(folder_.path() / "notes.json.new");
  expect_null(add_picture(1, base64_of(kPng)));
  EXPECT_EQ(live().all[0].pictures, (std::vector<std::string>{"2.png", "3.png"}));
  EXPECT_EQ(live().last, 3u);
  EXPECT_EQ(testing::read_file((pictures() / "2.png").string()), "the player's picture");
}

// Here the picture fails and not the list, yet the answer is the same text. Number 5 must not be
// used up, and notes.json must not list a file that doesn't exist.
TEST_F(NotesCommands, APictureThatCantBeWrittenChangesNothing) {
  const std::string file = "{\"last\":4,\"open\":4,\"all\":[{\"id\":4}]}";
  start_with(file);
  // A plain file under the folder's name, so neither the folder nor anything in it can be made.
  testing::write_file(pictures(), "a file where the folder should be");
  expect_error(add_picture(4, base64_of(kPng)), kListNotSavedText);
  EXPECT_EQ(live().last, 4u);
  EXPECT_EQ(on_disk(), file);
  EXPECT_EQ(notes_events(), 0u);
}

// A name is served or deleted only if a note lists it and it is a plain picture name. The listed
// names include paths that lead out of the folder, so being listed is not enough.
TEST_F(NotesCommands, OnlyPictureNamesThatANoteListsAreReadOrDeleted) {
  testing::write_file(config_path(), "{}");
  testing::write_file(pictures() / "2.png", kPng);
  testing::write_file(pictures() / "3.png", "a picture no note lists");
  // A file outside the picture folder, named by its full path.
  const fs::path outside = folder_.path() / "keep.txt";
  testing::write_file(outside, "kept");
  const std::vector<std::string> hand_edited = {"../config.json", "..\\config.json", "2.png", outside.string()};
  // Read from a hand-edited notes.json, and placed in the store as it is,
  // past the reader's own sorting out.
  for (bool through_reader : {true, false}) {
    if (through_reader) {
      // Backslashes are escaped twice, once for C++ and once for JSON, so the name read is the
      // same as the second one in hand_edited.
      start_with(
          "{\"last\":5,\"open\":1,\"all\":[{\"id\":1,\"pictures\":[\"../config.json\",\"..\\\\config.json\","
          "\"2.png\",\"" +
          outside.string() + "\"]}]}");
    } else {
      start_with("{\"last\":5,\"open\":1,\"all\":[]}");
      shared_->overlay.notes_store.with([&](NotesStore& store) {
        store.notes.all.push_back(Note{1, "", "", hand_edited});
      });
    }
    // Some of these are listed but are no picture names, and 3.png exists but is not listed. The
    // names with a line break or a NUL at the end begin with the listed 2.png, so they are refused
    // only if the whole name is compared, with its length.
    for (const std::string& name :
         {std::string("../config.json"), std::string("..\\config.json"), outside.string(), std::string("3.png"),
          std::string("config.json"), std::string("2.png\n"), std::string("2.png\0", 6), std::string("notes/2.png")}) {
      CommandAnswer read = call("note_picture", Json{{"name", name}});
      // A refused read is no error: it answers with no bytes.
      EXPECT_EQ(read.kind, CommandAnswer::Kind::bytes) << name;
      EXPECT_EQ(read.body, "") << name;
    }
    CommandAnswer listed = call("note_picture", Json{{"name", "2.png"}});
    EXPECT_EQ(listed.kind, CommandAnswer::Kind::bytes);
    EXPECT_EQ(listed.body, kPng);

    if (!through_reader) {
      // In this round the note really holds the path, so its entry can be taken out and the answer
      // is null, but no file outside the folder is deleted along with it.
      expect_null(call("note_picture_remove", Json{{"id", 1}, {"name", "../config.json"}}));
      EXPECT_TRUE(fs::exists(config_path()));
    }
    // Removing the note goes through all four names it was given, and only 2.png may be deleted.
    expect_null(remove_note(1));
    EXPECT_TRUE(fs::exists(config_path()));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(pictures() / "2.png"));
    EXPECT_TRUE(fs::exists(pictures() / "3.png"));
    // Put back for the second round, which reads it again.
    testing::write_file(pictures() / "2.png", kPng);
  }
}

// The list is saved before the file is deleted. In the other order a failed save would leave
// notes.json listing a picture that is gone.
TEST_F(NotesCommands, APictureLeavesItsNoteAndItsFile) {
  testing::write_file(pictures() / "2.png", kPng);
  testing::write_file(pictures() / "3.png", kPng);
  start_with("{\"last\":3,\"open\":1,\"all\":[{\"id\":1,\"pictures\":[\"2.png\",\"3.png\"]}]}");
  // A missing note and a name that the note doesn't list get the same answer.
  expect_error(call("note_picture_remove", Json{{"id", 1}, {"name", "4.png"}}), kNoteGoneText);
  expect_error(call("note_picture_remove", Json{{"id", 9}, {"name", "2.png"}}), kNoteGoneText);
  EXPECT_EQ(notes_events(), 0u);
  // A failed save keeps the file.
  fs::create_directories(folder_.path() / "notes.json.new");
  expect_error(call("note_picture_remove", Json{{"id", 1}, {"name", "2.png"}}), kListNotSavedText);
  EXPECT_TRUE(fs::exists(pictures() / "2.png"));
  fs::remove(folder_.path() / "notes.json.new");
  expect_null(call("note_picture_remove", Json{{"id", 1}, {"name", "2.png"}}));
  EXPECT_EQ(live().all[0].pictures, (std::vector<std::string>{"3.png"}));
  EXPECT_EQ(picture_files(), (std::vector<std::string>{"3.png"}));
  EXPECT_EQ(notes_events(), 1u);
  // A failed removal of a note keeps its files too.
  fs::create_directories(folder_.path() / "notes.json.new");
  expect_error(remove_note(1), kListNotSavedText);
  EXPECT_EQ(picture_files(), (std::vector<std::string>{"3.png"}));
}

// Follows what a write changes and what it must leave alone: the other note, the open note, the
// counter and the pictures.
TEST_F(NotesCommands, WritingAndOpeningANote) {
  start_with(
      "{\"last\":7,\"open\":2,\"all\":[{\"id\":2,\"title\":\"a\",\"text\":\"b\",\"pictures\":[\"3.png\"]},"
      "{\"id\":7}]}");
  // The title trimmed of Unicode white space, then cut to 60 characters;
  // the text only cut.
  const std::string long_title = "\xE2\x80\x83 " + std::string(59, 'x') + "\xC3\xA9\xC3\xA9 \t";
  // The leading space and 19,999 letters fill the 20,000 characters, so the accented letter is the
  // first to go. It takes two bytes, and the cut falls before it and not inside it.
  const std::string long_text = " " + std::string(19'999, 'y') + "\xC3\xA9" + "zz";
  expect_null(call("note_write", Json{{"id", 7}, {"title", long_title}, {"text", long_text}}));
  Notes after = live();
  EXPECT_EQ(after.all[1].title, std::string(59, 'x') + "\xC3\xA9");
  EXPECT_EQ(after.all[1].text, " " + std::string(19'999, 'y'));
  // Writing note 7 doesn't open it.
  EXPECT_EQ(after.open, 2u);
  EXPECT_EQ(after.last, 7u);
  EXPECT_EQ(after.all[0].pictures, (std::vector<std::string>{"3.png"}));
  EXPECT_EQ(notes_events(), 1u);

  for (const char* name : {"note_write", "note_open"}) {
    expect_error(call(name, Json{{"id", 5}, {"title", ""}, {"text", ""}}), kNoteGoneText);
  }
  EXPECT_EQ(notes_events(), 1u);
  // The flag of the panel is cleared first, to show that note_open picks the note and doesn't
  // bring up the panel.
  shared_->overlay.overlay_state.with([](OverlayState& s) { s.notes_open = false; });
  expect_null(call("note_open", Json{{"id", 7}}));
  expect_null(call("note_open", Json{{"id", 7}}));  // already open: saved and sent all the same
  EXPECT_EQ(live().open, 7u);
  EXPECT_EQ(notes_events(), 3u);
  EXPECT_FALSE(shared_->overlay.overlay_state.copy().notes_open);

  // A new title is trimmed as a written one is, and the new note becomes the open one.
  EXPECT_EQ(call("note_add", Json{{"title", "  Boss  "}}).body, "8");
  EXPECT_EQ(live().all.back().title, "Boss");
  EXPECT_EQ(live().open, 8u);
}

// The limit counts the notes that exist, not the ids handed out: with one removed there is room
// again, and the new note is 51. The refused attempt before it used up no number.
TEST_F(NotesCommands, FiftyNotesAtMost) {
  std::string all;
  for (int i = 1; i <= 50; ++i) all += std::string(i > 1 ? "," : "") + "{\"id\":" + std::to_string(i) + "}";
  start_with("{\"last\":50,\"open\":1,\"all\":[" + all + "]}");
  expect_error(add_note(), kTooManyNotesText);
  expect_null(remove_note(50));
  EXPECT_EQ(add_note().body, "51");
}

// The counter is at the largest 64-bit value, and one more would wrap round to 0 and start handing
// out old ids. Both commands refuse with the text of a failed save, and the file stays as it was.
TEST_F(NotesCommands, ACounterAtTheTopOfItsRangeHandsOutNothing) {
  const std::string file = "{\"last\":18446744073709551615,\"open\":1,\"all\":[{\"id\":1}]}";
  start_with(file);
  expect_error(add_note(), kListNotSavedText);
  expect_error(add_picture(1, base64_of(kPng)), kListNotSavedText);
  EXPECT_EQ(on_disk(), file);
  EXPECT_TRUE(picture_files().empty());
}

TEST_F(NotesCommands, AnUnreadListChangesNothingAndShowsNothing) {
  // The comma after the last note makes this invalid JSON. Nothing is salvaged from it, though the
  // rest of it reads well.
  const std::string file = "{\"last\":3,\"all\":[{\"id\":1,\"pictures\":[\"2.png\"]}],}";
  testing::write_file(pictures() / "2.png", kPng);
  start_with(file);
  EXPECT_EQ(call("notes_view").body, "{\"unread\":true,\"open\":0,\"all\":[]}");
  expect_error(add_note(), kListUnreadText);
  expect_error(remove_note(1), kListUnreadText);
  expect_error(call("note_open", Json{{"id", 1}}), kListUnreadText);
  // The picture exists and the file's text names it, but no list was read that could vouch for it,
  // so the answer is empty.
  CommandAnswer read = call("note_picture", Json{{"name", "2.png"}});
  EXPECT_EQ(read.kind, CommandAnswer::Kind::bytes);
  EXPECT_EQ(read.body, "");
  EXPECT_EQ(on_disk(), file);
  EXPECT_EQ(notes_events(), 0u);
}

// The side belongs to the settings and not to the notes, so it is saved in config.json and leaves
// notes.json alone. It also differs on failure: the new side stays in force in memory, where a
// failed change to the notes is dropped.
TEST_F(NotesCommands, TheSideIsKeptInTheSettingsAndAFailedSaveIsAnswered) {
  expect_null(call("notes_side", Json{{"left", true}}));
  EXPECT_TRUE(shared_->settings.app_settings.copy().notes.left);
  auto saved = config_from_text(testing::read_file(config_path().string()));
  ASSERT_TRUE(saved.ok());
  EXPECT_TRUE(saved->notes.left);

  fs::create_directories(folder_.path() / "config.json.tmp");
  expect_error(call("notes_side", Json{{"left", false}}), kSaveFailedText);
  EXPECT_FALSE(shared_->settings.app_settings.copy().notes.left);  // the panel moved all the same
  EXPECT_FALSE(fs::exists(notes_path()));

  // The text says why, as every other save of config.json does: here a
  // record too large to be read back.
  fs::remove(folder_.path() / "config.json.tmp");
  // The name alone is as long as the largest settings text allowed, so with the rest of the record
  // around it the whole is over the limit. This needs the default settings to have at least one
  // rule.
  shared_->settings.app_settings.with(
      [](AppConfig& live) { live.rules[0].name = std::string(kMaxSettingsBytes, 'n'); });
  expect_error(call("notes_side", Json{{"left", true}}), kSettingsTooLargeText);
  EXPECT_TRUE(shared_->settings.app_settings.copy().notes.left);
}

// The side's failed save is told as every save of the settings tells it: a
// write that fails says so, and a pipe in config.json's place, which saves
// never replace, says that.
TEST_F(NotesCommands, AFailedSaveOfTheSideIsToldAsEverySettingsSaveTellsIt) {
  struct Case {
    const char* name;
    void (*block)(const fs::path& folder);
    std::string_view told;
  } cases[] = {
      {"the temporary file can't be made", [](const fs::path& f) { fs::create_directories(f / "config.json.tmp"); },
       kSaveFailedText},
      {"a pipe in config.json's place",
       [](const fs::path& f) { ASSERT_EQ(mkfifo((f / "config.json").c_str(), 0600), 0); }, kSettingsNotAFileText},
  };
  bool left = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the last case put in the way. A leftover config.json.tmp would make the second
    // save fail for the first case's reason, with the wrong text.
    fs::remove_all(folder_.path() / "config.json.tmp");
    fs::remove(config_path());
    c.block(folder_.path());
    // Turned over each time, true and then false, so the check on the live settings can't pass on
    // the value from before.
    left = !left;
    expect_error(call("notes_side", Json{{"left", left}}), std::string(c.told));
    EXPECT_EQ(shared_->settings.app_settings.copy().notes.left, left);  // the panel moved all the same
  }
}

// Closing touches no note, so it sends no notes event.
TEST_F(NotesCommands, ClosingThePanelClearsItsFlag) {
  shared_->overlay.overlay_state.with([](OverlayState& s) { s.notes_open = true; });
  expect_null(call("notes_close"));
  EXPECT_FALSE(shared_->overlay.overlay_state.copy().notes_open);
  EXPECT_EQ(notes_events(), 0u);
}

// Four pages adding, writing and removing notes at once, with a fifth
// reading the list all the while: every id is handed out once, every change
// lands, and notes.json holds what the store holds.
TEST(NotesCommandsRace, PagesChangingNotesAtOnceLeaveOneStoreAndItsFile) {
  // Four pages with six notes each draw ids 1 to 24. Even with none removed that stays under the
  // limit of fifty, so no note_add may be refused.
  constexpr int kPages = 4;
  constexpr int kEach = 6;
  testing::TempFolder folder("brindlet-notes-race");
  const fs::path config = folder.path() / "config.json";
  auto shared = std::make_shared<Shared>(config);
  shared->overlay.notes_store.replace(load_notes(config));
  RecordingEventSender events;
  FakeShell shell;
  // Four threads, where the fixture has one, so that commands can overlap.
  TaskPool tasks{4};
  CommandHost host{events, shell, tasks};
  host.manage(shared);
  auto call = [&](const std::string& name, Json args = Json::object()) {
    return testing::call_command(host, name, std::move(args), "main");
  };

  // Sized before the threads start and never resized. Each page writes only to its own slot and
  // the slots are read after the joins, so they need no lock.
  std::vector<std::vector<std::uint64_t>> added(kPages);
  std::vector<std::map<std::uint64_t, std::string>> kept(kPages);  // id: title
  std::vector<std::thread> pages;
  for (int p = 0; p < kPages; ++p) {
    pages.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        CommandAnswer answer = call("note_add", Json{{"title", ""}});
        // In a thread's function a failed ASSERT ends only that function, so the page stops and
        // the totals below fail as well.
        ASSERT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
        const std::uint64_t id = std::stoull(answer.body);
        added[p].push_back(id);
        const std::string title = "page " + std::to_string(p) + " note " + std::to_string(i);
        EXPECT_EQ(call("note_write", Json{{"id", id}, {"title", title}, {"text", title + " text"}}).body, "null");
        // Rounds 0, 2 and 4 remove their note again, so each page keeps three and twelve remain in
        // all.
        if (i % 2 == 0) {
          EXPECT_EQ(call("note_remove", Json{{"id", id}}).body, "null");
        } else {
          kept[p][id] = title;
        }
      }
    });
  }
  std::atomic<bool> changing{true};
  std::thread reader([&] {
    while (changing.load()) {
      auto view = read_json(call("notes_view").body);
      ASSERT_TRUE(view);
      std::set<std::uint64_t> ids;
      // The insert reports false for an id already seen, so a view caught halfway through a
      // change, with a note in it twice, would fail.
      for (const Json& note : (*view)["all"]) EXPECT_TRUE(ids.insert(note["id"].get<std::uint64_t>()).second);
    }
  });
  // The pages are joined before the flag falls, so the reader runs for as long as anything
  // changes. The flag must fall before the reader is joined, or that join would never return.
  for (std::thread& page : pages) page.join();
  changing = false;
  reader.join();

  std::set<std::uint64_t> handed_out;
  std::map<std::uint64_t, std::string> expected;
  for (int p = 0; p < kPages; ++p) {
    handed_out.insert(added[p].begin(), added[p].end());
    expected.insert(kept[p].begin(), kept[p].end());
  }
  // A set drops repeats, so 24 entries mean that no two pages were given the same id.
  EXPECT_EQ(handed_out.size(), static_cast<std::size_t>(kPages * kEach)) << "an id was handed out twice";

  const Notes live = shared->overlay.notes_store.copy().notes;
  EXPECT_EQ(live.last, static_cast<std::uint64_t>(kPages * kEach));
  std::map<std::uint64_t, std::string> held;
  for (const Note& note : live.all) {
    held[note.id] = note.title;
    // Title and text were sent in one write, so a text that doesn't match its title would mean a
    // write had been torn or lost.
    EXPECT_EQ(note.text, note.title + " text");
  }
  EXPECT_EQ(held, expected);

  // Read afresh from the file. A save that finished late with an older list would show up here as
  // a missing note, a returned one or an old title.
  const Notes saved = load_notes(config).notes;
  EXPECT_EQ(saved.last, live.last);
  EXPECT_EQ(saved.open, live.open);
  ASSERT_EQ(saved.all.size(), live.all.size());
  for (std::size_t i = 0; i < saved.all.size(); ++i) {
    EXPECT_EQ(saved.all[i].id, live.all[i].id);
    EXPECT_EQ(saved.all[i].title, live.all[i].title);
    EXPECT_EQ(saved.all[i].text, live.all[i].text);
  }

  std::size_t notes_sent = 0;
  for (const PostedEvent& event : events.events()) notes_sent += event.name == "notes";
  // 24 adds, 24 writes and 12 removals make 60 events.
  EXPECT_EQ(notes_sent, static_cast<std::size_t>(kPages * kEach * 2 + kPages * kEach / 2)) << "one per change";
}

}  // namespace
}  // namespace brindlet
