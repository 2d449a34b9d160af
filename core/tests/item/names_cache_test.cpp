// The names data's cache file: its exact text, what it reads back as, and
// which texts read as nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "item/names.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

// The std::string wrapper turns the first literal into an object so that + works; the closing
// slash lets file names be appended directly.
const std::string kNames = std::string(BRINDLET_TEST_DATA) + "/names/";

// One base has a category and the other has none, so the written text must show both a string and
// a null. The ö in a mod key checks that UTF-8 goes out unescaped. An entry changed here must also
// be changed in the literal texts of the tests below.
Names small_names() {
  Names names;
  names.language = "de";
  names.bases = {{"Rubinring", NamesBase{"Ruby Ring", "Ring"}}, {"Wegstein", NamesBase{"Waystone", std::nullopt}}};
  names.uniques = {{"Kopfschmuck", "Crown of Eyes"}};
  names.mods = {{"# zu geist", "# to Spirit"}, {"#% erhöhte rüstung", "#% increased Armour"}};
  return names;
}

// Leaves out mod_words and base_bytes, so a test that cares about those counts has to compare them
// itself.
bool same(const Names& a, const Names& b) {
  return a.language == b.language && a.bases == b.bases && a.uniques == b.uniques && a.mods == b.mods;
}

// Compares byte for byte, so a space or a reordered key fails it. Entries sort by bytes: "# zu
// geist" comes before "#% erhöhte rüstung" because a space is lower than a percent sign.
TEST(NamesCache, WrittenCompactInKeyOrder) {
  EXPECT_EQ(write_names_cache(small_names()),
            R"({"language":"de","bases":{"Rubinring":{"name":"Ruby Ring","category":"Ring"},)"
            R"("Wegstein":{"name":"Waystone","category":null}},"uniques":{"Kopfschmuck":"Crown of Eyes"},)"
            R"("mods":{"# zu geist":"# to Spirit","#% erhöhte rüstung":"#% increased Armour"}})");
}

TEST(NamesCache, RealDataReadsBackAsWritten) {
  auto built =
      read_names_rows("fr", testing::read_file(kNames + "en/stats.ndjson"),
                      testing::read_file(kNames + "fr/stats.ndjson"), testing::read_file(kNames + "fr/items.ndjson"));
  ASSERT_TRUE(built) << built.error();
  auto read = read_names_cache(write_names_cache(*built));
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(same(*read, *built));
  // The translator's counts come back with the data.
  EXPECT_EQ(read->mod_words, built->mod_words);
  // The exact text tested above has no key for either count, so the reader has to work them out
  // again from the entries.
  EXPECT_EQ(read->base_bytes, built->base_bytes);
}

TEST(NamesCache, Forms) {
  const Names small = small_names();
  // "Wegstein" is a one-element array: the name is taken by position and the absent category must
  // read as none, equal to the null in small_names().
  const std::string bases = R"({"Rubinring":{"name":"Ruby Ring","category":"Ring"},"Wegstein":["Waystone"]})";
  // Has no outer braces and no comma at either end, so a case can place it before or after the
  // other keys.
  const std::string rest = R"("uniques":{"Kopfschmuck":"Crown of Eyes"},"mods":{"# zu geist":"# to Spirit",)"
                           R"("#% erhöhte rüstung":"#% increased Armour"})";
  struct Case {
    const char* what;
    std::string text;
    bool reads;
  };
  // Cases marked true must also equal small_names(), not merely parse. The truncated case keeps 40
  // bytes, which ends on the quote that opens "name" inside the first base.
  for (const Case& c : std::initializer_list<Case>{
           {"keys in another order, a base as an array, an unknown key",
            "{" + rest + R"(,"more":[1,2],"bases":)" + bases + R"(,"language":"de"})", true},
           {"the whole record as an array",
            R"(["de",)" + bases +
                R"(,{"Kopfschmuck":"Crown of Eyes"},{"# zu geist":"# to Spirit",)"
                R"("#% erhöhte rüstung":"#% increased Armour"}])",
            true},
           {"white space around it", " \n" + write_names_cache(small) + "\n\t", true},
           {"no mods", R"({"language":"de","bases":)" + bases + R"(,"uniques":{}})", false},
           {"no language", "{\"bases\":" + bases + "," + rest + "}", false},
           {"a base without its name", R"({"language":"de","bases":{"X":{"category":"Ring"}},)" + rest + "}", false},
           {"a key given twice", R"({"language":"de","language":"de","bases":)" + bases + "," + rest + "}", false},
           {"a mod given twice", R"({"language":"de","bases":)" + bases + R"(,"uniques":{},"mods":{"a":"A","a":"B"}})",
            false},
           {"text after the value", write_names_cache(small) + "x", false},
           {"an array of three", R"(["de",{},{}])", false},
           {"bytes that are not UTF-8",
            R"({"language":"de","bases":)" + bases + R"(,"uniques":{"\xff":"X"},)" + R"("mods":{"a":"A"}})", false},
           {"a truncated file", write_names_cache(small).substr(0, 40), false},
           {"an empty file", "", false},
       }) {
    auto read = read_names_cache(c.text);
    // The error is asked for only when the read failed, since a successful result has none to
    // show.
    EXPECT_EQ(read.ok(), c.reads) << c.what << (read ? "" : ": " + read.error());
    if (read && c.reads) {
      EXPECT_TRUE(same(*read, small)) << c.what;
    }
  }
}

// The largest data within every bound, of the bytes that take the most
// room in JSON, writes a file the reader takes back whole.
TEST(NamesCache, TheLargestDataWithinTheBoundsReadsBack) {
  Names names;
  names.language = "de";
  const std::size_t half = kMostNamesTextBytes / 2;
  const std::size_t entries = kMostNamesBytes / kMostNamesTextBytes;
  for (std::size_t i = 0; i < entries; ++i) {
    std::string number = std::to_string(i);
    names.mods.emplace(std::string(half - number.size(), '\x01') + number, std::string(half, '\x01'));
  }
  ASSERT_EQ(names_beyond_bounds(names), std::nullopt);
  const std::string text = write_names_cache(names);
  // Guards the test itself: if the bounds change so that this data no longer comes near the file
  // limit, it fails here.
  EXPECT_GT(text.size(), kMostNamesCacheBytes / 2);
  auto read = read_names_cache(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(same(*read, names));
}

// A cache file the program would never write: each is a bound gone past
// by one.
TEST(NamesCache, DataBeyondTheBoundsDoesNotRead) {
  // The leading "#" counts as the first word, so words(3) gives "# w w".
  auto words = [](std::size_t count) {
    std::string wording = "#";
    for (std::size_t i = 1; i < count; ++i) wording += " w";
    return wording;
  };
  const std::string over(kMostNamesTextBytes + 1, 'a');
  struct Case {
    const char* what;
    // Alters a fresh small_names() in place. Added keys must not be in it already, because emplace
    // leaves an existing entry alone and the data would stay within the bounds.
    std::function<void(Names&)> change;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a wording of more words than the bound",
            [&](Names& n) { n.mods.emplace(words(kMostWordingWords + 1), "#"); }},
           {"a wording over the text bound", [&](Names& n) { n.mods.emplace(over, "#"); }},
           {"an English wording over it", [&](Names& n) { n.mods.emplace("#", over); }},
           {"a base name over it",
            [&](Names& n) {
              n.bases.emplace(over, NamesBase{"Ring", "Ring"});
            }},
           {"an English base name over it",
            [&](Names& n) {
              n.bases.emplace("Ring", NamesBase{over, "Ring"});
            }},
           {"a category over it",
            [&](Names& n) {
              n.bases.emplace("Ring", NamesBase{"Ring", over});
            }},
           {"a unique over it", [&](Names& n) { n.uniques.emplace("Kopf", over); }},
           {"more entries than the bound",
            [&](Names& n) {
              // The start value is taken once, before anything is added. Five entries are there
              // already, so i runs from 5 up to and including the bound, which leaves exactly one
              // entry too many.
              for (std::size_t i = n.bases.size() + n.uniques.size() + n.mods.size(); i <= kMostNamesEntries; ++i) {
                n.uniques.emplace(std::to_string(i), "U");
              }
            }},
           {"more bytes than the bound",
            [&](Names& n) {
              // Each value is exactly at the text bound, so only the total is exceeded. One more
              // than the quotient is enough even when the division has a remainder: with bounds of
              // 1050 and 100, 11 values make 1100.
              for (std::size_t i = 0; i <= kMostNamesBytes / kMostNamesTextBytes; ++i) {
                n.uniques.emplace(std::to_string(i), std::string(kMostNamesTextBytes, 'u'));
              }
            }},
       }) {
    SCOPED_TRACE(c.what);
    Names names = small_names();
    c.change(names);
    EXPECT_NE(names_beyond_bounds(names), std::nullopt);
    // The writer still produces text for such data, so the refusal has to come from the reader.
    EXPECT_FALSE(read_names_cache(write_names_cache(names)));
  }
  // Nor does a text over the bound, though what it holds is small.
  const std::string small = write_names_cache(small_names());
  // White space after the value is allowed, so the padding changes nothing but the length: a text
  // exactly at the bound reads, and one more space makes it fail.
  EXPECT_TRUE(read_names_cache(small + std::string(kMostNamesCacheBytes - small.size(), ' ')));
  EXPECT_FALSE(read_names_cache(small + std::string(kMostNamesCacheBytes + 1 - small.size(), ' ')));
}

}  // namespace
}  // namespace brindlet
