/*
 * Checks the readers that turn the trade site's list answers into leagues, currencies, base names
 * and a stat index, and the rule that says when a file on disk is still fresh. The tables pair an
 * answer's text with the value it must give, or with an empty optional where the read must fail.
 * Small hand-written answers cover the object form, the array form and the broken shapes, while
 * the site's own answers come from the shared test data. A broken answer fails as a whole: no
 * reader hands back the part it had understood. The freshness test sets file times by hand in a
 * temporary folder, so it doesn't have to wait.
 */
#include "trade/static_data.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "item/stats.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

// The kind is the bare file name: "leagues" reads leagues.json from the English folder of the test
// data.
std::string data_file(const std::string& kind) {
  return testing::read_file(std::string(BRINDLET_TEST_DATA) + "/trade2/en/" + kind + ".json");
}

using Names = std::vector<std::string>;

TEST(StaticData, LeaguesKeepThePoe2RealmInTheAnswersOrder) {
  BRINDLET_NEEDS_SHARED_DATA();
  struct Case {
    std::string text;
    // `Names{}` and `{}` differ in the table: the first is a successful read that found no league,
    // the second an empty optional.
    std::optional<Names> leagues;  // none: a failure
  };
  // In the array form, members are known by position: the outermost array stands for the answer,
  // the next for its list, and a league is id, then realm. One value too many fails, as does an
  // empty league. A missing realm only drops the league, but a realm of null fails the read. White
  // space after the answer is accepted, any other text after it is not, and neither is a byte that
  // can't occur in UTF-8.
  const Case cases[] = {
      {data_file("leagues"), Names{"Runes of Aldur", "HC Runes of Aldur", "Standard", "Hardcore"}},
      // Other realms, a league without a realm and another case are dropped;
      // the order stays and equal names are kept.
      {R"({"result":[{"id":"B","realm":"poe2"},{"id":"X","realm":"pc"},{"id":"N"},{"id":"P","realm":"POE2"},)"
       R"({"id":"A","realm":"poe2","text":"A"},{"id":"B","realm":"poe2"}]})",
       Names{"B", "A", "B"}},
      {R"({"result":[{"id":"X","realm":"pc"},{"id":"Y","realm":"xbox"}]})", Names{}},
      {R"({"result":[]})", Names{}},
      // The array forms; a league's array may leave out its realm.
      {R"([[["B","poe2"],["N"],{"realm":"poe2","id":"A"}]])", Names{"B", "A"}},
      {R"({"extra":{"deep":[1,{"a":2}]},"result":[{"id":"A","realm":"poe2","more":null}]} )", Names{"A"}},
      // The site's error answer fails even beside a list.
      {R"({"error":{"code":1,"message":"Resource not found"},"result":[{"id":"A","realm":"poe2"}]})", {}},
      {R"({"error":{"message":"m"}})", {}},
      {R"({"result":[],"result":[]})", {}},
      {R"({"result":[{"id":"A","id":"B","realm":"poe2"}]})", {}},
      {R"({"leagues":[]})", {}},
      {R"({"result":[{"realm":"poe2"}]})", {}},
      {R"({"result":[{"id":"A","realm":null}]})", {}},
      {R"({"result":[{"id":1,"realm":"poe2"}]})", {}},
      {R"({"result":null})", {}},
      {R"([[["A","poe2","x"]]])", {}},
      {R"([[[]]])", {}},
      {R"([[],1])", {}},
      {"{\"result\":[{\"id\":\"\xff\",\"realm\":\"poe2\"}]}", {}},
      {R"({"result":[]} x)", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // The first text is a whole file, so the trace shows only its first 120 bytes.
    SCOPED_TRACE(c.text.substr(0, 120));
    auto read = read_leagues(c.text);
    // Has to stop on a mismatch, because the value is taken below on the strength of the table's
    // expectation alone.
    ASSERT_EQ(read.ok(), c.leagues.has_value()) << (read.ok() ? "" : read.error());
    if (c.leagues) {
      EXPECT_EQ(read.value(), *c.leagues);
    }
  }
}

// A picture is an extra: a path that isn't accepted, a null or a missing one leaves the currency
// in the map without an address. Only a value of the wrong type, such as the number 7, fails the
// read.
TEST(StaticData, CurrenciesTakePicturesOnlyFromTheImageHost) {
  struct Case {
    std::string text;
    std::optional<CurrencyMap> currencies;  // none: a failure
  };
  // A path counts when it starts with exactly "/gen/", and the host is then put in front. "/gen/"
  // alone passes, while "/gen" lacks the last slash and "/GEN/" differs in case. A full address to
  // some other host does not start that way either. When an id comes again the whole entry is
  // replaced: "x" ends as "New" without a picture and does not keep the old one's.
  const Case cases[] = {
      {R"({"result":[{"id":"Currency","label":"Currency","entries":[)"
       R"({"id":"a","text":"A","image":"/gen/image/a.png"},)"
       R"({"id":"b","text":"B","image":"/image/b.png"},)"
       R"({"id":"c","text":"C","image":"https://evil.test/gen/c.png"},)"
       R"({"id":"d","text":"D","image":null},)"
       R"({"id":"e","text":"E"},)"
       R"({"id":"f","text":"F","image":"/gen/"},)"
       R"({"id":"g","text":"G","image":"/gen"},)"
       R"({"id":"h","text":"H","image":"/GEN/h.png"}]}]})",
       CurrencyMap{{"a", {"A", "https://web.poecdn.com/gen/image/a.png"}},
                   {"b", {"B", std::nullopt}},
                   {"c", {"C", std::nullopt}},
                   {"d", {"D", std::nullopt}},
                   {"e", {"E", std::nullopt}},
                   {"f", {"F", "https://web.poecdn.com/gen/"}},
                   {"g", {"G", std::nullopt}},
                   {"h", {"H", std::nullopt}}}},
      // The later entry of an id stands, across groups too.
      {R"({"result":[{"entries":[{"id":"x","text":"Old","image":"/gen/old.png"}]},)"
       R"({"entries":[{"id":"x","text":"New"},{"id":"y","text":"Y"}]}]})",
       CurrencyMap{{"x", {"New", std::nullopt}}, {"y", {"Y", std::nullopt}}}},
      {R"([[[[["x","X","/gen/x.png"],["y","Y",null]]]]])",
       CurrencyMap{{"x", {"X", "https://web.poecdn.com/gen/x.png"}}, {"y", {"Y", std::nullopt}}}},
      {R"({"result":[]})", CurrencyMap{}},
      {R"({"result":[{"entries":[]}]})", CurrencyMap{}},
      // The array form of a currency needs all three values.
      {R"([[[[["x","X"]]]]])", {}},
      {R"({"error":{"code":1,"message":"m"},"result":[]})", {}},
      {R"({"result":[{"entries":[{"id":"x","text":"X","text":"Y"}]}]})", {}},
      {R"({"result":[{"entries":[{"id":"x"}]}]})", {}},
      {R"({"result":[{"entries":[{"id":"x","text":"X","image":7}]}]})", {}},
      {R"({"result":[{"entries":[{"id":null,"text":"X"}]}]})", {}},
      {R"({"result":[{"id":"Currency"}]})", {}},
      {R"({"result":{}})", {}},
      {"{\"result\":[{\"entries\":[{\"id\":\"x\",\"text\":\"\xc3\"}]}]}", {}},
      {R"({"result":[]}{})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 120));
    auto read = read_currencies(c.text);
    // Both sides must agree before either value is looked at; the error text is asked for only
    // when the read failed.
    ASSERT_EQ(read.ok(), c.currencies.has_value()) << (read.ok() ? "" : read.error());
    if (c.currencies) {
      EXPECT_EQ(read.value(), *c.currencies);
    }
  }
}

TEST(StaticData, TheSitesCurrencyListReads) {
  BRINDLET_NEEDS_SHARED_DATA();
  auto read = read_currencies(data_file("static"));
  // The lines below reach into the map, which exists only after a successful read.
  ASSERT_TRUE(read.ok()) << read.error();
  // 775 entries under 749 ids: the "sep" separators repeat.
  EXPECT_EQ(read->size(), 749u);
  EXPECT_EQ(
      read->at("wisdom"),
      (Currency{"Scroll of Wisdom",
                "https://web.poecdn.com/gen/image/WzI1LDE0LHsiZiI6IjJESXRlbXMvQ3VycmVuY3kvQ3VycmVuY3lJZGVudGlmaWNhd"
                "GlvbiIsInNjYWxlIjoxLCJyZWFsbSI6InBvZTIifV0/884f7bc58b/CurrencyIdentification.png"}));
  // This id repeats in the list, so the name kept is that of its last entry.
  EXPECT_EQ(read->at("sep"), (Currency{"Uncut Skill Gems", std::nullopt}));
}

// The reader gives two sets: `all` holds the type names from each group, `words` leaves out those
// in the groups with the id "gem" or "currency".
TEST(StaticData, BaseNamesLeaveGemsAndCurrencyOutOfTheItemTypes) {
  BRINDLET_NEEDS_SHARED_DATA();
  auto site = read_base_names(data_file("items"));
  ASSERT_TRUE(site.ok()) << site.error();
  EXPECT_EQ(site->all.size(), 3087u);
  EXPECT_EQ(site->words.size(), 1606u);
  EXPECT_TRUE(site->all.contains("Alchemist's Boon"));
  // A gem's name is still known as a base, but not as one of the words.
  EXPECT_FALSE(site->words.contains("Alchemist's Boon"));
  EXPECT_TRUE(site->words.contains("Crimson Amulet"));

  struct Case {
    std::string text;
    std::optional<std::pair<Names, Names>> names;  // all, words; none: a failure
  };
  // G and C appear only in the first list. H is in both, since the group id "Gem" differs from
  // "gem" in case, and its two entries count once. A comes from the array form, which takes one
  // value; `["A","B"]` fails. A group without an id fails too, as the id decides whether its names
  // become words.
  const Case cases[] = {
      {R"({"result":[{"id":"gem","entries":[{"type":"G"}]},{"id":"currency","entries":[{"type":"C"}]},)"
       R"({"id":"Gem","entries":[{"type":"H","text":"x"},{"type":"H"}]},{"id":"armour","entries":[["A"]]}]})",
       std::pair{Names{"A", "C", "G", "H"}, Names{"A", "H"}}},
      {R"({"result":[]})", std::pair{Names{}, Names{}}},
      {R"({"result":[{"id":"armour","entries":[{"type":"A","type":"B"}]}]})", {}},
      {R"({"result":[{"id":"armour","entries":[{"name":"A"}]}]})", {}},
      {R"({"result":[{"entries":[{"type":"A"}]}]})", {}},
      {R"({"error":{"code":1,"message":"m"}})", {}},
      {R"({"result":[{"id":"armour","entries":[["A","B"]]}]})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_base_names(c.text);
    ASSERT_EQ(read.ok(), c.names.has_value());
    if (!c.names) continue;
    // Sorted copies make the comparison independent of the order in which the sets hand out their
    // names, so the expected lists must be written in sorted order.
    Names all(read->all.begin(), read->all.end());
    Names words(read->words.begin(), read->words.end());
    std::sort(all.begin(), all.end());
    std::sort(words.begin(), words.end());
    EXPECT_EQ(all, c.names->first);
    EXPECT_EQ(words, c.names->second);
  }
}

TEST(StaticData, TheStatListReadsAndBrokenOnesFail) {
  BRINDLET_NEEDS_SHARED_DATA();
  auto site = build_stat_index(data_file("stats"));
  ASSERT_TRUE(site.ok()) << site.error();
  EXPECT_FALSE(site->entries.empty());
  // In turn: the site's error answer, a key given twice in an entry, an entry without its text, a
  // second "result" beside a good one, and a stray comma after the end.
  for (const char* broken : {
           R"({"error":{"code":1,"message":"m"}})",
           R"({"result":[{"id":"explicit","entries":[{"id":"explicit.stat_1","text":"a","text":"b"}]}]})",
           R"({"result":[{"id":"explicit","entries":[{"id":"explicit.stat_1"}]}]})",
           R"({"result":[{"id":"explicit","entries":[]}],"result":[]})",
           R"({"result":[]} ,)",
       }) {
    EXPECT_FALSE(build_stat_index(broken).ok()) << broken;
  }
}

// Sets the file's last-write time to the system time plus `offset` seconds.
void written_at(const std::filesystem::path& path, long offset) {
  // Reads the clock at each call, so the offset counts from now and not from the start of the
  // test.
  timespec now{};
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
  // The call below takes two times, last access first and last write second; both are moved by the
  // same amount.
  timespec times[2] = {now, now};
  times[0].tv_sec += offset;
  times[1].tv_sec += offset;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Fresh means an age from zero up to, but not including, 86,400 seconds.
TEST(StaticData, AFileIsFreshForLessThanADayAndNeverFromTheFuture) {
  testing::TempFolder folder;
  const auto path = folder.path() / "leagues.json";
  // Nothing has been written yet: a file that doesn't exist is not fresh, and asking about it is
  // no error.
  EXPECT_FALSE(file_is_fresh(path));
  testing::write_file(path, "{}");
  EXPECT_TRUE(file_is_fresh(path));
  struct Case {
    long offset;
    bool fresh;
  };
  // 86,399 seconds old is still fresh and exactly 86,400 no longer is. One second ahead of the
  // clock is refused as well, so a wrong clock can't keep a file fresh for longer than a day.
  for (const Case c :
       {Case{-86'399, true}, Case{-86'400, false}, Case{-86'401, false}, Case{1, false}, Case{-1, true}}) {
    written_at(path, c.offset);
    EXPECT_EQ(file_is_fresh(path), c.fresh) << c.offset;
  }
}

}  // namespace
}  // namespace brindlet
