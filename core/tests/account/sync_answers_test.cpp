// The service's answers to the sync functions as the cycle reads them, and
// the arguments it sends.
#include "account/sync_answers.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace brindlet::account {
namespace {

// A text that does not parse is recorded as a test failure without stopping, and a null Json goes
// on to the reader. That keeps a typing slip in a refusal table from passing unnoticed, since the
// reader would refuse the null as well.
Json parsed(const std::string& text) {
  auto value = read_json(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Json();
}

// Numbers are brought into range rather than refused: a version of -5 becomes 0, 2.9 becomes 2 and
// 1e30 becomes the largest 64-bit value. The change time arrives in milliseconds and is kept in
// whole seconds, rounded down, so 999 gives 0, 1999.9 gives 1 and 5000 gives 5.
TEST(SyncStatusAnswer, ReadsRowsInAnyFormAndSecondsFromMilliseconds) {
  struct Case {
    const char* name;
    std::string value;
    std::vector<Row> rows;
  };
  // A row may be an object, whose members are found by name in whatever order, or an array, which
  // is read by position as kind, version, changed. Unknown members are skipped at both levels, so
  // an answer with additions still reads.
  const std::vector<Case> cases = {
      {"no rows", R"({"synced":[]})", {}},
      {"an object row", R"({"synced":[{"kind":"market","version":3,"changed":999}]})", {{SyncKind::market, 3, 0}}},
      {"an array row", R"({"synced":[["market",3,999]]})", {{SyncKind::market, 3, 0}}},
      {"members in another order",
       R"({"synced":[{"changed":5000,"version":1,"kind":"triggers"}]})",
       {{SyncKind::triggers, 1, 5}}},
      {"the kind as a one-member map",
       R"({"synced":[{"kind":{"searches":null},"version":2,"changed":1000}]})",
       {{SyncKind::searches, 2, 1}}},
      {"a negative version", R"({"synced":[["settings",-5,0]]})", {{SyncKind::settings, 0, 0}}},
      {"a fractional version", R"({"synced":[["settings",2.9,1999.9]]})", {{SyncKind::settings, 2, 1}}},
      {"a version beyond the range",
       R"({"synced":[["settings",1e30,0]]})",
       {{SyncKind::settings, std::numeric_limits<std::uint64_t>::max(), 0}}},
      {"extra members anywhere",
       R"({"synced":[{"kind":"market","version":1,"changed":0,"by":"x"}],"more":1})",
       {{SyncKind::market, 1, 0}}},
      {"rows stay in order, repeats included",
       R"({"synced":[["market",1,0],["settings",2,0],["market",3,0]]})",
       {{SyncKind::market, 1, 0}, {SyncKind::settings, 2, 0}, {SyncKind::market, 3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto looked = read_looked(parsed(c.value));
    // The assertion ends the test here because the next line dereferences the result, which holds
    // no value after a failed read.
    ASSERT_TRUE(looked) << looked.error();
    EXPECT_EQ(looked->synced, c.rows);
  }
}

TEST(SyncStatusAnswer, AnyFaultMakesTheWholeAnswerUnreadable) {
  // Leniency stops at shape and type. Names of kinds match by exact case, an array row has exactly
  // three entries, and a number written as text is refused. One null row also costs the good row
  // before it, so a caller never gets a partial list that would look as if a kind were missing
  // from the account.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"synced null", R"({"synced":null})"},
      {"no synced", R"({})"},
      {"not an object", R"([])"},
      {"synced an object", R"({"synced":{}})"},
      {"a row without changed", R"({"synced":[{"kind":"market","version":3}]})"},
      {"a kind of another case", R"({"synced":[{"kind":"Market","version":3,"changed":0}]})"},
      {"an unknown kind", R"({"synced":[["builds",1,0]]})"},
      {"a kind map of two members", R"({"synced":[[{"market":null,"settings":null},1,0]]})"},
      {"a version as text", R"({"synced":[["market","3",0]]})"},
      {"an array row of two", R"({"synced":[["market",3]]})"},
      {"an array row of four", R"({"synced":[["market",3,0,0]]})"},
      {"one bad row among good ones", R"({"synced":[["market",3,0],null]})"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(read_looked(parsed(text)));
  }
}

TEST(SyncStatusAnswer, TheFirstRowOfAKindCounts) {
  // The reader keeps both market rows, so the choice falls to first_row: it returns version 1
  // although the later row has 3, and null for a kind without a row. Callers must test the pointer
  // before using it.
  auto looked = read_looked(parsed(R"({"synced":[["market",1,0],["market",3,0]]})"));
  ASSERT_TRUE(looked);
  ASSERT_NE(first_row(*looked, SyncKind::market), nullptr);
  EXPECT_EQ(first_row(*looked, SyncKind::market)->version, 1u);
  EXPECT_EQ(first_row(*looked, SyncKind::settings), nullptr);
}

TEST(PushAnswer, ReadsObjectsAndPairsAndRefusesOtherShapes) {
  struct Case {
    const char* name;
    std::string value;
    // An empty optional marks an answer that must be refused.
    std::optional<Pushed> pushed;
  };
  const std::vector<Case> cases = {
      {"stored", R"({"saved":true,"version":9})", Pushed{true, 9}},
      {"not stored", R"({"saved":false,"version":9})", Pushed{false, 9}},
      {"a pair", R"([true,4.0])", Pushed{true, 4}},
      {"extra members", R"({"version":2,"saved":true,"note":"x"})", Pushed{true, 2}},
      {"no version", R"({"saved":true})", std::nullopt},
      {"saved as a number", R"({"saved":1,"version":2})", std::nullopt},
      {"null", "null", std::nullopt},
      {"a pair of three", R"([true,1,2])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pushed = read_pushed(parsed(c.value));
    // Success is compared first, so the dereference below runs only when both the case and the
    // reader hold a value.
    ASSERT_EQ(pushed.ok(), c.pushed.has_value());
    if (c.pushed) {
      EXPECT_EQ(*pushed, *c.pushed);
    }
  }
}

// The body has to be a JSON string even when its text is itself JSON; an object in its place is
// refused. The version follows the same clamping as in the status rows, so -1 reads as 0.
TEST(PullAnswer, ReadsObjectsAndPairsAndRefusesOtherShapes) {
  struct Case {
    const char* name;
    std::string value;
    std::optional<Pulled> pulled;
  };
  const std::vector<Case> cases = {
      {"an object", R"({"body":"{\"form\":1}","version":7})", Pulled{R"({"form":1})", 7}},
      {"a pair", R"(["b",-1])", Pulled{"b", 0}},
      {"extra members", R"({"version":1,"body":"b","at":5})", Pulled{"b", 1}},
      {"no body", R"({"version":1})", std::nullopt},
      {"a body that is an object", R"({"body":{},"version":1})", std::nullopt},
      {"a string", R"("b")", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pulled = read_pulled(parsed(c.value));
    ASSERT_EQ(pulled.ok(), c.pulled.has_value());
    if (c.pulled) {
      EXPECT_EQ(*pulled, *c.pulled);
    }
  }
}

// The whole text is compared, which fixes both the order of the members and the form of the
// numbers: 0 must be written as 0.0 and 250 as 250.0. The body travels as an escaped string and
// not as a nested object, so its exact bytes survive the trip.
TEST(PushArguments, GoInNameOrderWithTheNumbersAsFloats) {
  EXPECT_EQ(write_json(push_arguments(SyncKind::market, R"({"form":1,"what":[]})", 0, 250)),
            R"({"base":0.0,"body":"{\"form\":1,\"what\":[]}","changed":250.0,"kind":"market"})");
  EXPECT_EQ(write_json(push_arguments(SyncKind::settings, "b", 7, 1700000000000)),
            R"({"base":7.0,"body":"b","changed":1700000000000.0,"kind":"settings"})");
  EXPECT_EQ(write_json(pull_arguments(SyncKind::triggers)), R"({"kind":"triggers"})");
}

}  // namespace
}  // namespace brindlet::account
