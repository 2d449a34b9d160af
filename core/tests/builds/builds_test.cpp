// builds.json's document: what reads, what it is written back as (byte for
// byte), and the faults that leave the whole file unread.
#include "builds/builds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/item_copies.h"

namespace brindlet {
namespace {

// A real worn item in its stored form.
const std::string& gloves_json() {
  // Built once, on the first call, and shared by the tests after that. If the sample stops
  // parsing, the failure is reported here and "null" stands in, so an empty result is not
  // dereferenced.
  static const std::string text = [] {
    auto item = parse_item_text(testing::kMagicGloves);
    EXPECT_TRUE(item);
    return item ? item_json_text(*item) : std::string("null");
  }();
  return text;
}

// The first built-in rule in the rule list's stored form.
const std::string& rule_json() {
  // The rule is written as a list of one and the outer brackets are cut off, [X] becoming X, so
  // the result can be placed inside a "rules" list that a test spells out itself.
  static const std::string text = [] {
    std::string list = to_json_text(std::vector<RuleConfig>{default_rules().front()});
    return list.substr(1, list.size() - 2);
  }();
  return text;
}

// The text with GLOVES and RULE put in for their JSON.
std::string fill(std::string text) {
  // The marks are filled in one after the other, so the RULE pass also scans the item JSON put in
  // for GLOVES. Within a pass the search goes on after the inserted JSON, at + json.size(), so a
  // mark inside the inserted text could not make the loop run on without end.
  for (const auto& [mark, json] : {std::pair<std::string, std::string>{"GLOVES", gloves_json()},
                                   std::pair<std::string, std::string>{"RULE", rule_json()}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + json.size())) {
      text.replace(at, mark.size(), json);
    }
  }
  return text;
}

// A build with its required keys only, and the form it is written back in.
std::string bare_build(const std::string& extra = "") {
  // extra is put after the last required key, so it has to bring its own leading comma, as in
  // ,"level":3.0. Left empty, it gives a build that reads with nothing optional set.
  return R"({"id":1,"name":"b","source":"game","stages":[],"stage":0)" + extra + "}";
}

// The bare build with stages.
std::string staged_build(const std::string& stages) {
  // Several stages can be given in one string, separated by commas.
  return R"({"id":1,"name":"b","source":"game","stages":[)" + stages + R"(],"stage":0})";
}
// What bare_build() becomes once read and written: the keys it left out appear as null, or as {}
// for worn, in the fixed key order. added_as is the exception, as it is left out when unset.
const std::string kBareWritten =
    R"({"id":1,"name":"b","class":null,"level":null,"source":"game","author":null,"guide":null,)"
    R"("stages":[],"stage":0,"worn":{},"setup":null})";

// The text lands inside the "all" list as it stands, so a caller can pass two builds joined by a
// comma. last stays 1 whatever ids the builds have, and reading does not compare them.
std::string document(const std::string& build) { return R"({"last":1,"active":null,"all":[)" + build + "]}"; }

// Nesting of `depth` arrays and objects: the document's object holding
// `depth - 1` arrays under a key of no listed name.
std::string nested(int depth) {
  // The object counts as one level, so nested(3) is {"deep":[[]]}. The tests use it on both sides
  // of the limit: 127 reads and 128 is refused. depth must be at least 1, since a negative count
  // would turn into a huge string length.
  return R"({"deep":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST(BuildsJson, AWholeDocumentReadsAndIsWrittenBackByteForByte) {
  const std::string text = fill(
      R"({"last":18446744073709551615,"active":7,"all":[)"
      R"({"id":7,"name":"Storm \"Bow\" \\ \u0001","class":"Ranger","level":4294967295,"source":"path_of_building",)"
      R"("author":"Ann","guide":"https://example.test/guide","stages":[)"
      R"({"name":"Act 1","gear":[{"slot":"weapon1","base":"Short Bow","unique":null,"mods":["+10 to Dexterity"],"level":2},)"
      R"({"slot":"helmet","base":null,"unique":"Goldrim","mods":[],"level":null}],"done":["weapon1","helmet"]},)"
      R"({"name":"","gear":[],"done":[]}],"stage":1,"worn":{"gloves":GLOVES,"charm3":GLOVES},)"
      R"("setup":{"rules":[RULE],"checks":[],"market":[{"name":null,"text":"Gold Ring","filters":{},"stats":[],"sort":null}]}},)"
      R"({"id":8,"name":"x 2","class":null,"level":null,"source":"setup","author":null,"guide":null,"stages":[],)"
      R"("stage":0,"worn":{},"setup":{"rules":[],"checks":null,"market":null},"added_as":"x"}]})");

  auto read = read_builds(text);
  ASSERT_TRUE(read) << read.error();
  // Comparing text alone would miss a value kept in the wrong field and written back from there,
  // so the fields are also checked one by one below.
  EXPECT_EQ(write_builds(*read), text);

  ASSERT_EQ(read->all.size(), 2u);
  const Build& bow = read->all[0];
  EXPECT_EQ(read->last, 18446744073709551615u);
  // An optional that is empty does not equal a plain value, so this also proves that active was
  // set; the level and unique checks below work the same way.
  EXPECT_EQ(read->active, 7u);
  EXPECT_EQ(bow.name, "Storm \"Bow\" \\ \x01");
  EXPECT_EQ(bow.level, 4294967295u);
  EXPECT_EQ(bow.source, BuildSource::path_of_building);
  ASSERT_EQ(bow.stages.size(), 2u);
  EXPECT_EQ(bow.stages[0].done, (std::set<GearSlot>{GearSlot::weapon1, GearSlot::helmet}));
  EXPECT_EQ(bow.stages[0].gear[1].unique, "Goldrim");
  EXPECT_EQ(bow.worn.size(), 2u);
  EXPECT_EQ(bow.worn.at(GearSlot::gloves), *parse_item_text(testing::kMagicGloves));
  ASSERT_TRUE(bow.setup);
  EXPECT_EQ(bow.setup->rules, std::vector<RuleConfig>{default_rules().front()});
  // An empty list and null are different states that must both survive: the first build has
  // "checks":[] and holds an empty list, the second has "checks":null and holds none.
  ASSERT_TRUE(bow.setup->checks);
  EXPECT_TRUE(bow.setup->checks->empty());
  ASSERT_TRUE(read->all[1].setup);
  EXPECT_FALSE(read->all[1].setup->checks);
  EXPECT_FALSE(read->all[1].setup->market);
  // Only a build renamed on adding carries the name it came with.
  EXPECT_FALSE(bow.added_as);
  EXPECT_EQ(read->all[1].added_as, "x");
}

TEST(BuildsJson, AcceptedFormsAreWrittenBackInTheOneForm) {
  // Rows cover what the reader tolerates. In array form the values stand in key order: [3,2,[...]]
  // is last 3, active 2, then the builds, and [9] sets last alone. A build may stop after its
  // ninth value, stage, and a stage after its second. Unknown keys are dropped, and so are rules
  // that do not read. A stage index or active id that points at nothing is kept as it was. Rows
  // that edit kBareWritten replace by length, 9 characters for "stage":0 and 12 for "setup":null,
  // so a changed key needs a changed count.
  const struct {
    const char* what;
    std::string text;
    std::string written;
  } cases[] = {
      {"an empty object", "{}", R"({"last":0,"active":null,"all":[]})"},
      {"white space around the value", " \t\r\n{} \n", R"({"last":0,"active":null,"all":[]})"},
      {"no builds", R"({"last":4,"active":null,"all":[]})", R"({"last":4,"active":null,"all":[]})"},
      {"a build of its required keys", document(bare_build()), document(kBareWritten)},
      {"done named twice and out of order",
       document(staged_build(R"({"name":"s","gear":[],"done":["ring1","ring1","boots"]})")),
       document(R"({"id":1,"name":"b","class":null,"level":null,"source":"game","author":null,"guide":null,)"
                R"("stages":[{"name":"s","gear":[],"done":["boots","ring1"]}],"stage":0,"worn":{},"setup":null})")},
      {"worn ring1 before helmet", fill(document(bare_build(R"(,"worn":{"ring1":GLOVES,"helmet":GLOVES})"))),
       fill(document(R"({"id":1,"name":"b","class":null,"level":null,"source":"game","author":null,"guide":null,)"
                     R"("stages":[],"stage":0,"worn":{"helmet":GLOVES,"ring1":GLOVES},"setup":null})"))},
      {"keys of no listed name at every level",
       document(R"({"id":1,"name":"b","source":"game","stage":0,"more":{"a":[1]},)"
                R"("stages":[{"name":"s","x":1,"gear":[{"slot":"belt","mods":[],"y":null}]}],)"
                R"("setup":{"rules":[],"z":true}})")
           .replace(0, 1, R"({"extra":"k",)"),
       document(R"({"id":1,"name":"b","class":null,"level":null,"source":"game","author":null,"guide":null,)"
                R"("stages":[{"name":"s","gear":[{"slot":"belt","base":null,"unique":null,"mods":[],"level":null}],)"
                R"("done":[]}],"stage":0,"worn":{},"setup":{"rules":[],"checks":null,"market":null}})")},
      {"a slot and a source as one-key objects",
       document(R"({"id":1,"name":"b","source":{"code":null},"stage":0,)"
                R"("stages":[{"name":"s","gear":[{"slot":{"helmet":null},"mods":[]}],"done":[{"boots":null}]}]})"),
       document(R"({"id":1,"name":"b","class":null,"level":null,"source":"code","author":null,"guide":null,)"
                R"("stages":[{"name":"s","gear":[{"slot":"helmet","base":null,"unique":null,"mods":[],"level":null}],)"
                R"("done":["boots"]}],"stage":0,"worn":{},"setup":null})")},
      {"records as arrays of their values",
       R"([3,2,[[2,"a",null,5,"game",null,null,[["s",[["ring2","Ring",null,["m"],1]]]],0,{},)"
       R"([[],null,[]]],[3,"c",null,null,"setup",null,null,[["t",[],["amulet"]]],0]]])",
       R"({"last":3,"active":2,"all":[{"id":2,"name":"a","class":null,"level":5,"source":"game","author":null,)"
       R"("guide":null,"stages":[{"name":"s","gear":[{"slot":"ring2","base":"Ring","unique":null,"mods":["m"],)"
       R"("level":1}],"done":[]}],"stage":0,"worn":{},"setup":{"rules":[],"checks":null,"market":[]}},)"
       R"({"id":3,"name":"c","class":null,"level":null,"source":"setup","author":null,"guide":null,)"
       R"("stages":[{"name":"t","gear":[],"done":["amulet"]}],"stage":0,"worn":{},"setup":null}]})"},
      {"a document array short of values", "[9]", R"({"last":9,"active":null,"all":[]})"},
      {"a stage past the last one and an active id no build has",
       R"({"last":1,"active":99,"all":[)" + bare_build().replace(bare_build().find(R"("stage":0)"), 9, R"("stage":7)") +
           "]}",
       R"({"last":1,"active":99,"all":[)" +
           std::string(kBareWritten).replace(kBareWritten.find(R"("stage":0)"), 9, R"("stage":7)") + "]}"},
      {"a bad rule is dropped, the good one kept",
       fill(document(bare_build(R"(,"setup":{"rules":[{"id":"no-condition"},RULE,7]})"))),
       fill(document(std::string(kBareWritten)
                         .replace(kBareWritten.find(R"("setup":null)"), 12,
                                  R"("setup":{"rules":[RULE],"checks":null,"market":null})")))},
      {"arrays and objects 127 deep", nested(127), R"({"last":0,"active":null,"all":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = read_builds(c.text);
    // Stops the whole test at the first row that does not read, since the lines after it
    // dereference the result.
    ASSERT_TRUE(read) << read.error();
    const std::string written = write_builds(*read);
    EXPECT_EQ(written, c.written);
    // The written form has to be a fixed point: read again and written again it gives the same
    // bytes, so repeated loading and saving cannot make the file drift.
    auto again = read_builds(written);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(write_builds(*again), written);
  }
}

TEST(BuildsJson, AnyFaultAnywhereLeavesTheWholeFileUnread) {
  // These wrappers supply a valid document around the piece under test, so the fault in a row is
  // the one it names. with_gear leaves out done, which a stage may lack.
  auto with_stage = [](const std::string& stage) { return document(staged_build(stage)); };
  auto with_gear = [&](const std::string& gear) { return with_stage(R"({"name":"s","gear":[)" + gear + "]}"); };
  // Several rows sit just past a form accepted above. A build array needs its ninth value and may
  // not have a twelfth. A gear array needs all five values, although a gear object may leave out
  // level. 5000000000 is over the 32-bit limit of 4294967295, 18446744073709551616 is one over the
  // 64-bit limit, and 3.0 is refused although it is whole. A bad rule is merely dropped, but a
  // saved check or market search that does not read fails the file.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a build without stage", document(R"({"id":1,"name":"b","source":"game","stages":[]})")},
      {"a build without source", document(R"({"id":1,"name":"b","stages":[],"stage":0})")},
      {"a build without id", document(R"({"name":"b","source":"game","stages":[],"stage":0})")},
      {"a build without name", document(R"({"id":1,"source":"game","stages":[],"stage":0})")},
      {"a build without stages", document(R"({"id":1,"name":"b","source":"game","stage":0})")},
      {"a bad build after a good one", document(bare_build() + R"(,{"id":2,"name":"c","source":"game","stages":[]})")},
      {"a gear slot with a capital letter", with_gear(R"({"slot":"Helmet","mods":[]})")},
      {"a gear slot outside the seventeen", with_gear(R"({"slot":"shield","mods":[]})")},
      {"a gear without slot", with_gear(R"({"mods":[]})")},
      {"a gear without mods", with_gear(R"({"slot":"belt"})")},
      {"a done slot with a capital letter", with_stage(R"({"name":"s","gear":[],"done":["Boots"]})")},
      {"a worn slot with a capital letter", fill(document(bare_build(R"(,"worn":{"Helmet":GLOVES})")))},
      {"a worn item that is no item", document(bare_build(R"(,"worn":{"helmet":{"name":"x"}})"))},
      {"a stage without gear", with_stage(R"({"name":"s","done":[]})")},
      {"a stage without name", with_stage(R"({"gear":[]})")},
      {"a build level of minus one", document(bare_build(R"(,"level":-1)"))},
      {"a build level of five thousand million", document(bare_build(R"(,"level":5000000000)"))},
      {"a gear level of minus one", with_gear(R"({"slot":"belt","mods":[],"level":-1})")},
      {"a gear level of five thousand million", with_gear(R"({"slot":"belt","mods":[],"level":5000000000})")},
      {"a level with a fraction", document(bare_build(R"(,"level":3.0)"))},
      {"an id of minus one", document(R"({"id":-1,"name":"b","source":"game","stages":[],"stage":0})")},
      {"an id past 64 bits",
       document(R"({"id":18446744073709551616,"name":"b","source":"game","stages":[],"stage":0})")},
      {"a stage given as text", document(R"({"id":1,"name":"b","source":"game","stages":[],"stage":"0"})")},
      {"last of minus one", R"({"last":-1})"},
      {"active given as text", R"({"active":"1"})"},
      {"a source with a capital letter", document(R"({"id":1,"name":"b","source":"Game","stages":[],"stage":0})")},
      {"a source object with a value", document(R"({"id":1,"name":"b","source":{"game":1},"stages":[],"stage":0})")},
      {"a source object of two names",
       document(R"({"id":1,"name":"b","source":{"game":null,"code":null},"stages":[],"stage":0})")},
      {"a name that is no text", document(R"({"id":1,"name":5,"source":"game","stages":[],"stage":0})")},
      {"worn as null", document(bare_build(R"(,"worn":null)"))},
      {"all as null", R"({"all":null})"},
      {"a setup without rules", document(bare_build(R"(,"setup":{"checks":null})"))},
      {"rules that are no list", document(bare_build(R"(,"setup":{"rules":{}})"))},
      {"a saved check that does not read", document(bare_build(R"(,"setup":{"rules":[],"checks":[{"name":1}]})"))},
      {"a saved market search that does not read",
       document(bare_build(R"(,"setup":{"rules":[],"market":[{"text":"a","filters":{"ilvl":5}}]})"))},
      {"a key given twice in the document", R"({"last":1,"last":1})"},
      {"a key given twice in a build", document(bare_build(R"(,"name":"c")"))},
      {"a key given twice inside a worn item",
       document(bare_build(R"(,"worn":{"helmet":{"name":"x",)" + gloves_json().substr(1) + "}"))},
      {"trailing text", "{}x"},
      {"a byte-order mark before the value", "\xEF\xBB\xBF{}"},
      {"two values", "{} {}"},
      {"a number", "5"},
      {"a text", R"("builds")"},
      {"null", "null"},
      {"nothing", ""},
      {"arrays and objects 128 deep", nested(128)},
      {"a document array of four values", "[0,null,[],1]"},
      {"a build array of eight values", document(R"([1,"b",null,null,"game",null,null,[]])")},
      {"a build array of twelve values", document(R"([1,"b",null,null,"game",null,null,[],0,{},null,1])")},
      {"a stage array of one value", with_stage(R"(["s"])")},
      {"a gear array of four values", with_gear(R"(["belt",null,null,[]])")},
      {"a setup array of two values", document(bare_build(R"(,"setup":[[],null])"))},
      {"bytes that are not UTF-8",
       document(R"({"id":1,"name":"b)" + std::string("\xff") + R"(","source":"game","stages":[],"stage":0})")},
  };
  // EXPECT lets the remaining rows run after a failure, and nothing here dereferences the result.
  for (const auto& c : cases) {
    EXPECT_FALSE(read_builds(c.text).ok()) << c.what << ": " << c.text;
  }
}

TEST(BuildsJson, AStoreWithNoBuildsIsWrittenInItsFixedForm) {
  EXPECT_EQ(write_builds(Builds{}), R"({"last":0,"active":null,"all":[]})");
  // source is left untouched, and the expected text shows its default, setup.
  Build build;
  build.id = 3;
  build.name = "n";
  build.stages.push_back(Stage{"s", {}, {GearSlot::ring2}});
  // Added after ring2 but expected before it: done is written in slot order, not in the order of
  // insertion.
  build.stages[0].done.insert(GearSlot::helmet);
  // The namespace is needed here. A TEST body is a member function of a class derived from
  // testing::Test, which declares a private member called Setup, and the bare name would find that
  // member instead of the type.
  build.setup = brindlet::Setup{};
  EXPECT_EQ(write_builds(Builds{3, 3, {build}}),
            R"({"last":3,"active":3,"all":[{"id":3,"name":"n","class":null,"level":null,"source":"setup",)"
            R"("author":null,"guide":null,"stages":[{"name":"s","gear":[],"done":["helmet","ring2"]}],"stage":0,)"
            R"("worn":{},"setup":{"rules":[],"checks":null,"market":null}}]})");
}

}  // namespace
}  // namespace brindlet
