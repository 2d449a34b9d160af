// The names data's cache file: its exact text, what it reads back as, and
// which texts read as nothing.
#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"
#include "item/names.h"

namespace brindlet::price {
namespace {

const std::string kNames = std::string(BRINDLET_TEST_DATA) + "/names/";

Names small_names() {
  Names names;
  names.language = "de";
  names.bases = {{"Rubinring", names::Base{"Ruby Ring", "Ring"}}, {"Wegstein", names::Base{"Waystone", std::nullopt}}};
  names.uniques = {{"Kopfschmuck", "Crown of Eyes"}};
  names.mods = {{"# zu geist", "# to Spirit"}, {"#% erhöhte rüstung", "#% increased Armour"}};
  return names;
}

bool same(const Names& a, const Names& b) {
  return a.language == b.language && a.bases == b.bases && a.uniques == b.uniques && a.mods == b.mods;
}

TEST(NamesCache, WrittenCompactInKeyOrder) {
  EXPECT_EQ(write_names_cache(small_names()),
            R"({"language":"de","bases":{"Rubinring":{"name":"Ruby Ring","category":"Ring"},)"
            R"("Wegstein":{"name":"Waystone","category":null}},"uniques":{"Kopfschmuck":"Crown of Eyes"},)"
            R"("mods":{"# zu geist":"# to Spirit","#% erhöhte rüstung":"#% increased Armour"}})");
}

TEST(NamesCache, RealDataReadsBackAsWritten) {
  auto built = read_names_rows("fr", testing::read_file(kNames + "en/stats.ndjson"),
                               testing::read_file(kNames + "fr/stats.ndjson"),
                               testing::read_file(kNames + "fr/items.ndjson"));
  ASSERT_TRUE(built) << built.error();
  auto read = read_names_cache(write_names_cache(*built));
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(same(*read, *built));
  // The translator's counts come back with the data.
  EXPECT_EQ(read->mod_words, built->mod_words);
  EXPECT_EQ(read->base_bytes, built->base_bytes);
}

TEST(NamesCache, Forms) {
  const Names small = small_names();
  const std::string bases = R"({"Rubinring":{"name":"Ruby Ring","category":"Ring"},"Wegstein":["Waystone"]})";
  const std::string rest = R"("uniques":{"Kopfschmuck":"Crown of Eyes"},"mods":{"# zu geist":"# to Spirit",)"
                           R"("#% erhöhte rüstung":"#% increased Armour"})";
  struct Case {
    const char* what;
    std::string text;
    bool reads;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"keys in another order, a base as an array, an unknown key",
            "{" + rest + R"(,"more":[1,2],"bases":)" + bases + R"(,"language":"de"})", true},
           {"the whole record as an array",
            R"(["de",)" + bases + R"(,{"Kopfschmuck":"Crown of Eyes"},{"# zu geist":"# to Spirit",)"
            R"("#% erhöhte rüstung":"#% increased Armour"}])", true},
           {"white space around it", " \n" + write_names_cache(small) + "\n\t", true},
           {"no mods", R"({"language":"de","bases":)" + bases + R"(,"uniques":{}})", false},
           {"no language", "{\"bases\":" + bases + "," + rest + "}", false},
           {"a base without its name", R"({"language":"de","bases":{"X":{"category":"Ring"}},)" + rest + "}", false},
           {"a key given twice", R"({"language":"de","language":"de","bases":)" + bases + "," + rest + "}", false},
           {"a mod given twice",
            R"({"language":"de","bases":)" + bases + R"(,"uniques":{},"mods":{"a":"A","a":"B"}})", false},
           {"text after the value", write_names_cache(small) + "x", false},
           {"an array of three", R"(["de",{},{}])", false},
           {"bytes that are not UTF-8", R"({"language":"de","bases":)" + bases + R"(,"uniques":{"\xff":"X"},)" +
                                            R"("mods":{"a":"A"}})", false},
           {"a truncated file", write_names_cache(small).substr(0, 40), false},
           {"an empty file", "", false},
       }) {
    auto read = read_names_cache(c.text);
    EXPECT_EQ(read.ok(), c.reads) << c.what << (read ? "" : ": " + read.error());
    if (read && c.reads) {
      EXPECT_TRUE(same(*read, small)) << c.what;
    }
  }
}

}  // namespace
}  // namespace brindlet::price
