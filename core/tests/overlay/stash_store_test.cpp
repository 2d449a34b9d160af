// stash-searches.json: what the reader takes and refuses, the bytes written
// back, and what start-up and a save do with the file on disk.
#include "overlay/stash_store.h"

#include <gtest/gtest.h>

#include <cmath>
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

// Nesting of `depth` arrays and objects: the file's object holding
// `depth - 1` arrays under a key the reader does not know.
std::string nested(int depth) {
  // depth must be at least 2, or the key has no value. nested(127) gives one object and 126
  // arrays, the deepest text the reader takes; nested(128) has one array more and is refused.
  return R"({"deep":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// The id doubles as last, so the list looks as if this search was the latest one added. Its single
// row has no bounds, which are written as null.
Stashes one_search(std::uint64_t id, std::string name) {
  StashSearch search{std::move(name), false, {StashRow{"+# to maximum Life", std::nullopt, std::nullopt, false}}};
  return Stashes{id, {KeptStash{id, std::move(search)}}};
}

// These are the bytes of one_search(1, "Life"), so the tests below can compare a file or a store
// with it directly.
constexpr std::string_view kLifeWritten =
    R"({"last":1,"all":[{"id":1,"name":"Life","any":false,"rows":[{"text":"+# to maximum Life","min":null,"max":null,"not":false}]}]})";

// The file itself may be an object or an array of last and all, and a row may be an array in the
// order text, min, max, not: ["a",10,null,false] has a min of 10 and no max. Whatever form came
// in, objects with every key in a fixed order go out. Whole bounds gain a decimal, so 5 becomes
// 5.0, and 1e20 becomes 1e+20. Ids are not checked for being unique or within last.
TEST(StashSearchesJson, ReadsWhatTheFileMayHoldAndWritesItBackInOneForm) {
  const struct {
    const char* what;
    std::string text;
    std::string_view written;
  } cases[] = {
      {"the written form", std::string(kLifeWritten), kLifeWritten},
      {"an empty object", "{}", R"({"last":0,"all":[]})"},
      {"an empty array", "[]", R"({"last":0,"all":[]})"},
      {"an array of last alone", "[5]", R"({"last":5,"all":[]})"},
      {"an array of last and all, white space around", " [2,[{\"id\":2}]]\n",
       R"({"last":2,"all":[{"id":2,"name":"","any":false,"rows":[]}]})"},
      {"keys in another order, unknown keys at every level",
       R"({"all":[{"x":1,"rows":[{"not":true,"y":[],"max":5,"text":"a"}],"any":true,"id":9,"name":"n"}],"z":{},"last":9})",
       R"({"last":9,"all":[{"id":9,"name":"n","any":true,"rows":[{"text":"a","min":null,"max":5.0,"not":true}]}]})"},
      {"bounds null, missing and whole",
       R"({"all":[{"id":1,"rows":[{"text":"a","min":null,"not":false},{"text":"b","min":3,"max":-0.5,"not":false}]}]})",
       R"({"last":0,"all":[{"id":1,"name":"","any":false,"rows":[{"text":"a","min":null,"max":null,"not":false},)"
       R"({"text":"b","min":3.0,"max":-0.5,"not":false}]}]})"},
      {"a row as an array of its four values", R"({"all":[{"id":1,"rows":[["a",10,null,false]]}]})",
       R"({"last":0,"all":[{"id":1,"name":"","any":false,"rows":[{"text":"a","min":10.0,"max":null,"not":false}]}]})"},
      {"ids neither unique nor within last", R"({"last":1,"all":[{"id":7},{"id":7}]})",
       R"({"last":1,"all":[{"id":7,"name":"","any":false,"rows":[]},{"id":7,"name":"","any":false,"rows":[]}]})"},
      {"the largest ids", R"({"last":18446744073709551615,"all":[{"id":18446744073709551615}]})",
       R"({"last":18446744073709551615,"all":[{"id":18446744073709551615,"name":"","any":false,"rows":[]}]})"},
      {"escapes and UTF-8 text", R"({"all":[{"id":1,"name":"\"a\\b\"\u0001\t é 文","rows":[]}]})",
       R"({"last":0,"all":[{"id":1,"name":"\"a\\b\"\u0001\t é 文","any":false,"rows":[]}]})"},
      {"bounds of many sizes", R"({"all":[{"id":1,"rows":[{"text":"a","min":1e20,"max":0.1,"not":false}]}]})",
       R"({"last":0,"all":[{"id":1,"name":"","any":false,"rows":[{"text":"a","min":1e+20,"max":0.1,"not":false}]}]})"},
      {"arrays and objects 127 deep", nested(127), R"({"last":0,"all":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = read_stashes(c.text);
    ASSERT_TRUE(read) << read.error();
    const std::string written = stashes_text(*read);
    EXPECT_EQ(written, c.written);
    // Reading the written text again must give the same bytes, so array forms and left-out keys
    // settle after one save and later saves change nothing more.
    auto again = read_stashes(written);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(stashes_text(*again), written);
  }
}

// Some keys have no default: a kept search needs its id, and a row needs its text and not. Name,
// any and rows may be missing, but a wrong type or a null there is refused. A row array must have
// exactly four values, and the top array takes at most two. A kept search has no array form at
// all.
TEST(StashSearchesJson, AnyFaultAnywhereRefusesTheWholeFile) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"an id of -1", R"({"all":[{"id":-1}]})"},
      {"an id of 1.5", R"({"all":[{"id":1.5}]})"},
      {"an id with an exponent", R"({"all":[{"id":1e0}]})"},
      {"an id past 64 bits", R"({"all":[{"id":18446744073709551616}]})"},
      {"a last of -1", R"({"last":-1})"},
      {"a kept search without an id", R"({"all":[{"name":"a"}]})"},
      {"a kept search given as an array", R"({"all":[[1,"a",false,[]]]})"},
      {"a row without not", R"({"all":[{"id":1,"rows":[{"text":"a"}]}]})"},
      {"a row without text", R"({"all":[{"id":1,"rows":[{"not":false}]}]})"},
      {"a row whose text is no string", R"({"all":[{"id":1,"rows":[{"text":5,"not":false}]}]})"},
      {"a row array of three values", R"({"all":[{"id":1,"rows":[["a",1,2]]}]})"},
      {"a row array of five values", R"({"all":[{"id":1,"rows":[["a",1,2,false,0]]}]})"},
      {"a bound that is a text", R"({"all":[{"id":1,"rows":[{"text":"a","min":"3","not":false}]}]})"},
      {"a name that is no string", R"({"all":[{"id":1,"name":null}]})"},
      {"an any that is no bool", R"({"all":[{"id":1,"any":1}]})"},
      {"rows that are no array", R"({"all":[{"id":1,"rows":{}}]})"},
      {"an all that is no array", R"({"all":{}})"},
      {"three top values", "[0,[],0]"},
      {"a key given twice", R"({"last":1,"last":2})"},
      {"a key given twice in a row", R"({"all":[{"id":1,"rows":[{"text":"a","text":"b","not":false}]}]})"},
      {"a stray character after the closing brace", "{}x"},
      {"a second value", "{} {}"},
      {"a top value that is no object or array", "5"},
      {"an empty text", ""},
      {"broken JSON", R"({"last":)"},
      {"arrays and objects 128 deep", nested(128)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // There is no partial result: one bad row refuses the sound searches around it as well.
    EXPECT_FALSE(read_stashes(c.text));
  }
}

// The pages send a search in the file's forms, and as an array of its
// three values.
TEST(StashSearchesJson, ASearchOfTheCallReadsInTheFilesForms) {
  // A search array may stop early, so ["n"] gets any false and no rows, while a fourth value is
  // refused. Rows keep the rules of the file here, so one without not refuses the search.
  const struct {
    const char* what;
    const char* text;
    std::optional<std::string_view> written;  // none: refused
  } cases[] = {
      {"an object", R"({"rows":[{"text":"a","not":true}],"name":"n"})",
       R"({"name":"n","any":false,"rows":[{"text":"a","min":null,"max":null,"not":true}]})"},
      {"an array of its three values", R"(["n",true,[["a",null,2,false]]])",
       R"({"name":"n","any":true,"rows":[{"text":"a","min":null,"max":2.0,"not":false}]})"},
      {"an array short of values", R"(["n"])", R"({"name":"n","any":false,"rows":[]})"},
      {"an array of four values", R"(["n",true,[],1])", std::nullopt},
      {"a row without not", R"({"rows":[{"text":"a"}]})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto json = read_json(c.text);
    // Each text is valid JSON, so parsing must succeed even for the cases that are refused. The
    // refusal has to come from read_as, which checks the shape.
    ASSERT_TRUE(json);
    auto search = read_as<StashSearch>(*json);
    ASSERT_EQ(search.ok(), c.written.has_value()) << (search ? "" : search.error());
    // A refused search has no value to write, so the text is compared only where one is expected.
    if (c.written) {
      EXPECT_EQ(to_json_text(*search), *c.written);
    }
  }
}

// JSON has no way to write infinity or NaN, and writing them anyway would make a file the reader
// refuses. As null, they read back as no bound, so the result equals the text of a search that
// never had any.
TEST(StashSearchesJson, ABoundThatIsNotFiniteIsWrittenAsNull) {
  Stashes stashes = one_search(1, "Life");
  stashes.all[0].search.rows[0].min = std::numeric_limits<double>::infinity();
  stashes.all[0].search.rows[0].max = std::nan("");
  EXPECT_EQ(stashes_text(stashes), kLifeWritten);
}

// No file and an empty file differ: the first is a fresh start and loads, the second is no valid
// JSON and leaves the store unread. In the unread cases last is 0 and the list is empty.
TEST(StashSearchesFile, StartUpLoadsOrLeavesTheStoreUnread) {
  const struct {
    const char* what;
    std::optional<std::string> file;  // none: no stash-searches.json
    bool folder = false;              // a folder named stash-searches.json
    bool loaded;
    std::uint64_t last;
  } cases[] = {
      {"no file", std::nullopt, false, true, 0},
      {"an empty object", "{}", false, true, 0},
      {"a list", std::string(kLifeWritten), false, true, 1},
      {"a folder of that name", std::nullopt, true, false, 0},
      {"a list with a fault", R"({"last":1,"all":[{"id":-1}]})", false, false, 0},
      {"an empty file", "", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path file = dir.path() / "stash-searches.json";
    if (c.file) write_file(file, *c.file);
    if (c.folder) fs::create_directory(file);

    // load_stashes takes the folder and adds the file name itself, where load_notes takes the path
    // of config.json.
    StashStore store = load_stashes(dir.path());
    EXPECT_EQ(store.file.has_value(), c.loaded);
    if (store.file) {
      EXPECT_EQ(*store.file, file);
    }
    EXPECT_EQ(store.stashes.last, c.last);
    // The one case with a last above 0 holds a single search, so last also tells how many to
    // expect.
    EXPECT_EQ(store.stashes.all.size(), c.last > 0 ? 1u : 0u);
    if (c.file) {
      EXPECT_EQ(file_bytes(file), *c.file);  // loading never writes
    }
    // Loading leaves a missing file missing, though the store already knows the path a save will
    // use.
    if (!c.file && !c.folder) {
      EXPECT_FALSE(fs::exists(file));
    }
  }
}

TEST(StashSearchesFile, TheFirstSaveMakesTheFileAndLaterOnesReplaceIt) {
  TempFolder dir;
  const fs::path file = dir.path() / "stash-searches.json";
  StashStore store = load_stashes(dir.path());
  // The path is set though no file exists; without it the first save would be refused as one to an
  // unread list.
  ASSERT_TRUE(store.file);

  ASSERT_TRUE(save_stashes(store, one_search(1, "Life")));
  EXPECT_EQ(file_bytes(file), kLifeWritten);
  // A save that succeeds also replaces the list in memory, so callers need not assign it
  // themselves.
  EXPECT_EQ(stashes_text(store.stashes), kLifeWritten);
  // Once the save is done, nothing may remain under the .new name.
  EXPECT_FALSE(fs::exists(dir.path() / "stash-searches.json.new"));

  // last is written as given and not worked out from the searches: with the list empty it stays 1,
  // so the id of the removed search is still counted as used.
  ASSERT_TRUE(save_stashes(store, Stashes{1, {}}));
  EXPECT_EQ(file_bytes(file), R"({"last":1,"all":[]})");
  EXPECT_EQ(store.stashes.last, 1u);
  EXPECT_TRUE(store.stashes.all.empty());
}

// Saving here would put one new search in place of everything the user typed, all for a single id
// of 1.5. The empty store.file prevents that.
TEST(StashSearchesFile, AStoreThatWasNotReadIsNeverWritten) {
  TempFolder dir;
  const fs::path file = dir.path() / "stash-searches.json";
  const std::string hand_edited = R"({"last":1,"all":[{"id":1.5}]})";
  write_file(file, hand_edited);
  StashStore store = load_stashes(dir.path());
  ASSERT_FALSE(store.file);

  Result<void> saved = save_stashes(store, one_search(1, "Life"));
  ASSERT_FALSE(saved);
  // The error tells this case from a save that was tried and failed, which gives
  // kListNotSavedText.
  EXPECT_EQ(saved.error(), kListUnreadText);
  EXPECT_EQ(file_bytes(file), hand_edited);
  EXPECT_FALSE(fs::exists(dir.path() / "stash-searches.json.new"));
  // The refused search must not show up in memory either, or it would seem kept until the next
  // start.
  EXPECT_TRUE(store.stashes.all.empty());
}

TEST(StashSearchesFile, AFailedSaveLeavesFileAndMemoryAsTheyWere) {
  for (const testing::SaveFault fault : testing::kSaveFaults) {
    SCOPED_TRACE(testing::fault_name(fault));
    TempFolder dir;
    const fs::path file = testing::file_with_fault(dir.path(), "stash-searches.json", std::string(kLifeWritten), fault);
    // The store is built by hand with its file set, so save_stashes goes on to the save and meets
    // the fault there, not the check for an unread list.
    StashStore store{*read_stashes(kLifeWritten), file};

    // The id and the name both differ from the kept search, so any part of the new list that got
    // into memory or the file would show in the comparisons.
    Result<void> saved = save_stashes(store, one_search(2, "Mana"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), kListNotSavedText);
    EXPECT_EQ(stashes_text(store.stashes), kLifeWritten);
    // The path stays set after a failed save. The store still counts as read, so a later save is
    // not refused as one to an unread list.
    EXPECT_EQ(store.file, file);
    testing::expect_left_as_it_was(file, std::string(kLifeWritten), fault);
  }
}

}  // namespace
}  // namespace brindlet
