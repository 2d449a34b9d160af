// notes.json: what the reader takes and refuses, the bytes written back,
// the one counter of ids and picture numbers, and what start-up and a save
// do with the file on disk.
#include "overlay/notes_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "base/store_file.h"
#include "support/save_faults.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::TempFolder;
using testing::write_file;

// The object counts as one level and the arrays as depth - 1, so nested(127) holds 126 arrays.
// depth must be at least 2: with 1 the key would have no value and the text would be no JSON.
std::string nested(int depth) {
  return R"({"deep":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// This is also the exact result of the counter test below: note 1, picture 2 and note 3 drew from
// one counter, which is why last is 3 with just two notes.
constexpr std::string_view kTwoNotes =
    R"({"last":3,"open":3,"all":[{"id":1,"title":"","text":"","pictures":["2.png"]},{"id":3,"title":"","text":"","pictures":[]}]})";

// Missing keys fall back to zero, empty text or an empty list. The reader does not check numbers
// against each other: open may be 9 where the only note has id 4, and it is written back as 9.
TEST(NotesJson, ReadsWhatTheFileMayHoldAndWritesItBackInOneForm) {
  const struct {
    const char* what;
    std::string text;
    std::string_view written;
  } cases[] = {
      {"the written form", std::string(kTwoNotes), kTwoNotes},
      {"an empty object", "{}", R"({"last":0,"open":0,"all":[]})"},
      {"a note of no keys", R"({"all":[{}]})",
       R"({"last":0,"open":0,"all":[{"id":0,"title":"","text":"","pictures":[]}]})"},
      {"keys in another order, unknown keys dropped",
       R"({"all":[{"pictures":["4.webp"],"x":[1],"text":"t\n\"q\"","id":4,"title":"Act 2 é"}],"open":9,"y":null,"last":4})",
       R"({"last":4,"open":9,"all":[{"id":4,"title":"Act 2 é","text":"t\n\"q\"","pictures":["4.webp"]}]})"},
      {"the largest numbers", R"({"last":18446744073709551615,"open":18446744073709551615})",
       R"({"last":18446744073709551615,"open":18446744073709551615,"all":[]})"},
      {"arrays and objects 127 deep", nested(127), R"({"last":0,"open":0,"all":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = read_notes(c.text);
    ASSERT_TRUE(read) << read.error();
    const std::string written = notes_text(*read);
    EXPECT_EQ(written, c.written);
    // The written form must be a fixed point: reading it and writing it again gives the same
    // bytes, so a save without a change leaves the content alone.
    auto again = read_notes(written);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(notes_text(*again), written);
  }
}

// No part of a faulty file is kept, since a half-read list would replace the full one at the next
// save. Numbers must be plain whole digits: 1e0 is refused though it equals 1, and
// 18446744073709551616 is one more than 64 bits hold. Nesting stops between 127, accepted above,
// and 128.
TEST(NotesJson, AnyFaultAnywhereRefusesTheWholeFile) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"broken JSON", R"({"last":1,)"},
      {"an empty text", ""},
      {"an array in place of the object", "[0,0,[]]"},
      {"a note given as an array", R"({"all":[[1,"t","",[]]]})"},
      {"a negative last", R"({"last":-1})"},
      {"an open with a fraction", R"({"open":1.5})"},
      {"an id with an exponent", R"({"all":[{"id":1e0}]})"},
      {"an id past 64 bits", R"({"all":[{"id":18446744073709551616}]})"},
      {"a title that is no string", R"({"all":[{"title":7}]})"},
      {"a text that is null", R"({"all":[{"text":null}]})"},
      {"a picture that is no string", R"({"all":[{"pictures":[2]}]})"},
      {"pictures that are no list", R"({"all":[{"pictures":"2.png"}]})"},
      {"a key given twice", R"({"open":1,"open":1})"},
      {"a key given twice in a note", R"({"all":[{"id":1,"id":1}]})"},
      {"text after the object", "{} ,"},
      {"arrays and objects 128 deep", nested(128)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read_notes(c.text));
  }
}

// A name counts when it is ASCII digits, one dot and a known ending in lower case, with nothing
// before or after. The digits are not read as a number, so 18446744073709551616.gif passes though
// it is past 64 bits. Separators and dots in the number part fail, so an accepted name cannot lead
// out of its folder.
TEST(NotesJson, OnlyNamesOfStoredPicturesCount) {
  const struct {
    const char* name;
    bool picture;
  } cases[] = {
      {"2.png", true},
      {"0.jpg", true},
      {"18446744073709551616.gif", true},
      {"7.webp", true},
      {"../config.json", false},
      {"..\\config.json", false},
      {"/etc/passwd", false},
      {"7.PNG", false},
      {"7.jpeg", false},
      {".png", false},
      {"7.", false},
      {"7", false},
      {"7.png.png", false},
      {"7.png/", false},
      {"a7.png", false},
      {" 7.png", false},
      {"7.png ", false},
      {"", false},
      {"-7.png", false},
      {"٧.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_picture_name(c.name), c.picture) << c.name;
}

// Unlike a picture that is no string, which refuses the whole file, a string that is no picture
// name just drops out. The names left keep their order.
TEST(NotesJson, AListedNameThatIsNoPictureNameIsSkipped) {
  auto read = read_notes(R"({"all":[{"id":1,"pictures":["../config.json","5.gif","..\\x.png","6.jpg"]}]})");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->all.size(), 1u);
  EXPECT_EQ(read->all[0].pictures, (std::vector<std::string>{"5.gif", "6.jpg"}));
}

TEST(NotesStore, NoteIdsAndPictureNumbersComeFromOneCounter) {
  TempFolder dir;
  // load_notes is given the path of config.json and puts notes.json beside it. With no file there
  // yet, store.file is still set, which the writes below depend on.
  NotesStore store = load_notes(dir.path() / "config.json");
  ASSERT_TRUE(store.file);

  // A note, a picture in it, another note: as the commands do it, each a
  // change saved on its own.
  Notes copy = store.notes;
  // draw_number moves the counter of the copy, so the new number and the note using it reach the
  // store in the same write. If that write failed, neither would be taken over.
  auto first = draw_number(copy.last);
  ASSERT_TRUE(first);
  copy.all.push_back(Note{*first, "", "", {}});
  copy.open = *first;
  ASSERT_TRUE(write_notes(store, copy));

  // Starting again from store.notes relies on the last write having reached memory. Had last
  // stayed 0 there, the picture would draw 1, the id of the first note, in place of 2.
  copy = store.notes;
  auto picture = draw_number(copy.last);
  ASSERT_TRUE(picture);
  copy.all[0].pictures.push_back(std::to_string(*picture) + ".png");
  ASSERT_TRUE(write_notes(store, copy));

  copy = store.notes;
  auto second = draw_number(copy.last);
  ASSERT_TRUE(second);
  copy.all.push_back(Note{*second, "", "", {}});
  copy.open = *second;
  ASSERT_TRUE(write_notes(store, copy));

  // next_id_text gives the text of the number it is handed and adds nothing to it: 1 becomes "1".
  EXPECT_EQ(next_id_text(*first), "1");
  EXPECT_EQ(next_id_text(*second), "3");
  EXPECT_EQ(file_bytes(dir.path() / "notes.json"), kTwoNotes);
  EXPECT_EQ(notes_text(store.notes), kTwoNotes);
}

TEST(NotesStore, TheCounterOnlyMovesForwardAndNeverHandsOutZero) {
  Notes notes = *read_notes(R"({"last":5,"all":[{"id":1},{"id":5}]})");
  // Removing note 5 must not free its number. The counter goes by last, not by the highest id in
  // the list, so the next draw is 6 and not 2.
  notes.all.pop_back();
  EXPECT_EQ(draw_number(notes.last), 6u);
  EXPECT_EQ(notes.last, 6u);

  // A hand-edited counter at the end of its range has no number left.
  notes.last = std::numeric_limits<std::uint64_t>::max();
  // Adding one to the largest value would wrap to 0, so the draw gives nothing and leaves the
  // counter where it is.
  EXPECT_EQ(draw_number(notes.last), std::nullopt);
  EXPECT_EQ(notes.last, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(next_id_text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

// A missing file counts as loaded, because there is nothing a first save could destroy. A file
// that cannot be read, or a folder in its place, leaves store.file empty, and that is what later
// blocks writing. A bad picture name is no such fault, so that case loads its one note.
TEST(NotesStore, StartUpLoadsOrLeavesTheStoreUnread) {
  const struct {
    const char* what;
    std::optional<std::string> file;  // none: no notes.json
    bool folder = false;              // a folder named notes.json
    bool loaded;
    std::size_t notes;
  } cases[] = {
      {"no file", std::nullopt, false, true, 0},
      {"an empty object", "{}", false, true, 0},
      {"two notes", std::string(kTwoNotes), false, true, 2},
      {"a note without pictures", R"({"last":1,"open":1,"all":[{"id":1,"title":"a","text":"b"}]})", false, true, 1},
      {"a picture name reaching out of the folder",
       R"({"last":2,"all":[{"id":1,"pictures":["../config.json","2.png"]}]})", false, true, 1},
      {"broken JSON", R"({"last":)", false, false, 0},
      {"a folder of that name", std::nullopt, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path file = dir.path() / "notes.json";
    if (c.file) write_file(file, *c.file);
    if (c.folder) fs::create_directory(file);

    NotesStore store = load_notes(dir.path() / "config.json");
    EXPECT_EQ(store.file.has_value(), c.loaded);
    if (store.file) {
      EXPECT_EQ(*store.file, file);
    }
    // A store left unread holds no notes, so broken JSON gives 0 and not the part before the
    // fault.
    EXPECT_EQ(store.notes.all.size(), c.notes);
    if (c.file) {
      EXPECT_EQ(file_bytes(file), *c.file);  // loading never writes, nor cleans
    }
    // Loading a missing file must not create it either; the first save does that.
    if (!c.file && !c.folder) {
      EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_FALSE(fs::exists(dir.path() / "notes"));  // the picture folder is not made
  }
}

// Memory and disk differ between loading and the next save: the foreign name is gone from
// store.notes at once but stays in the file until something is written.
TEST(NotesStore, ThePicturesOfAHandEditedFileAreOnlyTheStoredOnes) {
  TempFolder dir;
  const fs::path file = dir.path() / "notes.json";
  const std::string hand_edited =
      R"({"last":2,"open":1,"all":[{"id":1,"title":"","text":"","pictures":["../config.json","2.png"]}]})";
  write_file(file, hand_edited);
  NotesStore store = load_notes(dir.path() / "config.json");
  ASSERT_TRUE(store.file);
  ASSERT_EQ(store.notes.all.size(), 1u);
  EXPECT_EQ(store.notes.all[0].pictures, std::vector<std::string>{"2.png"});
  EXPECT_EQ(file_bytes(file), hand_edited);

  // The next change writes the list as the program holds it.
  ASSERT_TRUE(write_notes(store, store.notes));
  EXPECT_EQ(file_bytes(file), R"({"last":2,"open":1,"all":[{"id":1,"title":"","text":"","pictures":["2.png"]}]})");
}

// The user's text, broken as it is, may still be mended by hand, so it must survive any attempt to
// save over it.
TEST(NotesStore, AStoreThatWasNotReadIsNeverWritten) {
  TempFolder dir;
  const fs::path file = dir.path() / "notes.json";
  const std::string broken = R"({"last":1,"all":[{"id":1,"title":"a")";
  write_file(file, broken);
  NotesStore store = load_notes(dir.path() / "config.json");
  ASSERT_FALSE(store.file);

  // The new list is sound in itself, so the refusal can come only from the store having no file
  // path.
  Notes next;
  next.last = 1;
  next.all.push_back(Note{1, "new", "", {}});
  Result<void> saved = write_notes(store, next);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), kListUnreadText);
  EXPECT_EQ(file_bytes(file), broken);
  // The refusal leaves no notes.json.new beside the file, and the new note does not enter memory
  // either.
  EXPECT_FALSE(fs::exists(dir.path() / "notes.json.new"));
  EXPECT_TRUE(store.notes.all.empty());
}

TEST(NotesStore, AFailedSaveLeavesFileAndMemoryAsTheyWere) {
  for (const testing::SaveFault fault : testing::kSaveFaults) {
    SCOPED_TRACE(testing::fault_name(fault));
    TempFolder dir;
    const fs::path file = testing::file_with_fault(dir.path(), "notes.json", std::string(kTwoNotes), fault);
    // The store is put together by hand with its file set, so write_notes gets past the unread
    // check and fails at the save itself. That is why the error below is kListNotSavedText and not
    // kListUnreadText.
    NotesStore store{*read_notes(kTwoNotes), file};
    Notes next = store.notes;
    next.last = 4;
    next.all.push_back(Note{4, "x", "", {}});

    Result<void> saved = write_notes(store, next);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), kListNotSavedText);
    // Memory may take the new list only once the file has it. Otherwise note 4 would show in the
    // program and be gone after a restart.
    EXPECT_EQ(notes_text(store.notes), kTwoNotes);
    testing::expect_left_as_it_was(file, std::string(kTwoNotes), fault);
  }
}

}  // namespace
}  // namespace brindlet
