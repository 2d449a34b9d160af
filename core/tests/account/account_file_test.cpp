// account.json's text: which files give a record and which count as absent,
// the exact bytes written, and what start-up makes of a record read.
#include "account/account_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brindlet::account {
// Failures show the record as the file would hold it.
void PrintTo(const Saved& record, std::ostream* out) { *out << write_account_text(record); }

namespace {

// Gives valid JSON of `depth` arrays, each the only element of the one around it: 2 gives "[[]]".
// The object a case puts around them adds one level, so 126 arrays make a nesting of 127, still
// read, and 127 arrays make 128, which is refused.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The smallest record the reader accepts, as the file needs a user that is not empty. Expected
// records start from it and set just the members their case is about, so any other member must
// come out at its default.
Saved only_user(std::string user) {
  Saved record;
  record.user = std::move(user);
  return record;
}

// A record with every member in use.
Saved full_record() {
  // Both the exact-bytes test and the round-trip test use this record, so a change to a value here
  // must also be made in the text expected by the writing test.
  Saved record;
  record.app = "0.1.20";
  record.user = "user-7";
  // The quote and the backslash must be escaped in the file, while the two UTF-8 bytes of the
  // accented letter and the slash are written as they are.
  record.name = "Ex\"ile\\ \xc3\xa9/";
  record.email = "a@b.c";
  // The market stands here twice on purpose: off is a list that keeps its order and its repeats,
  // and the written text shows all three entries.
  record.off = {SyncKind::market, SyncKind::settings, SyncKind::market};
  // Triggers are put in before settings, yet the expected text has settings first, so the order of
  // writing does not depend on the order of insertion. The version is 2^64 - 1, the largest a
  // std::uint64_t holds, and must be written without rounding.
  record.known[SyncKind::triggers] = Known{18446744073709551615ULL, "kT"};
  record.known[SyncKind::settings] = Known{3, "kS"};
  record.here[SyncKind::searches] = Local{"hQ", 1700000000};
  // Three places, each holding a pair of keys or nothing. An empty place is written as null, so
  // the pair keeps its position in the array.
  record.own_keys = OwnKeys{std::nullopt, OwnKey{"Ctrl+9", "Ctrl+D"}, std::nullopt};
  return record;
}

// Every text is read and compared as a whole record, so a member filled by mistake fails the case
// just as a missing one does.
TEST(AccountFile, ReadsWhatTheFileHolds) {
  Saved market_then_settings = only_user("u");
  market_then_settings.off = {SyncKind::market, SyncKind::settings};
  Saved known_array = only_user("u");
  known_array.known[SyncKind::searches] = Known{3, "p"};
  // Covers both ends of the counts, 2^64 - 1 and 0, and shows that a print may be an empty text
  // although a user may not.
  Saved largest = only_user("u");
  largest.here[SyncKind::market] = Local{"p", 18446744073709551615ULL};
  largest.known[SyncKind::market] = Known{0, ""};
  Saved price_key = only_user("u");
  price_key.own_keys = OwnKeys{std::nullopt, OwnKey{"Ctrl+9", "Ctrl+D"}, std::nullopt};
  Saved no_keys = only_user("u");
  // Three empty places are a value of their own, not the same as having no own keys:
  // [null,null,null] gives this record, while a plain null leaves own_keys unset.
  no_keys.own_keys = OwnKeys{};
  Saved named = only_user("u");
  named.app = "0.1.1";
  named.name = "N";
  Saved local_object = only_user("u");
  local_object.here[SyncKind::triggers] = Local{"p", 5};
  // For a kind given twice the second entry replaces the first: market goes from a,1 to b,2, and
  // the settings entry between the two is kept.
  Saved later_here = only_user("u");
  later_here.here[SyncKind::market] = Local{"b", 2};
  later_here.here[SyncKind::settings] = Local{"s", 3};
  // The two entries for triggers are in different forms, an object with version 1 and then the
  // array [9,"q"]. The later one wins whatever its form.
  Saved later_known = only_user("u");
  later_known.known[SyncKind::triggers] = Known{9, "q"};

  // The texts are std::string rather than const char* because the nesting case is put together at
  // run time from nested_arrays.
  const struct {
    const char* what;
    std::string text;
    Saved expected;
  } cases[] = {
      {"only a user: every other member at its missing value", R"({"user":"u"})", only_user("u")},
      {"white space around every token", " \t\r\n{ \"user\" :\n\"u\" , \"off\" : [ ] }\n ", only_user("u")},
      {"a member of another key, whatever it holds",
       R"({"extra":{"user":"","known":5,"deep":[1,{"a":null}]},"user":"u"})", only_user("u")},
      {"a key that names no member, given twice", R"({"x":1,"user":"u","x":{"user":""}})", only_user("u")},
      {"a key twice in an unknown member, at any depth", R"({"x":{"a":1,"a":2,"b":[{"c":1,"c":2}]},"user":"u"})",
       only_user("u")},
      {"a kind given twice in here: the later entry",
       R"({"user":"u","here":{"market":["a",1],"settings":["s",3],"market":["b",2]}})", later_here},
      {"a kind given twice in known: the later entry",
       R"({"user":"u","known":{"triggers":{"version":1,"print":"p"},"triggers":[9,"q"]}})", later_known},
      {"nesting of 127 inside an unknown member", R"({"user":"u","x":)" + nested_arrays(126) + "}", only_user("u")},
      {"off kept in its order, a kind as an object of its name and null",
       R"({"off":["market",{"settings":null}],"user":"u"})", market_then_settings},
      {"a Known as the array of its values", R"({"user":"u","known":{"searches":[3,"p"]}})", known_array},
      {"the largest counts and zero",
       R"({"user":"u","here":{"market":["p",18446744073709551615]},)"
       R"("known":{"market":{"print":"","version":0}}})",
       largest},
      {"a Local by key, members in any order, unknown ones skipped",
       R"({"user":"u","here":{"triggers":{"changed":5,"later":[true],"print":"p"}}})", local_object},
      {"own keys: the price-check shortcut kept here", R"({"user":"u","own_keys":[null,["Ctrl+9","Ctrl+D"],null]})",
       price_key},
      {"own keys of three nulls", R"({"user":"u","own_keys":[null,null,null]})", no_keys},
      {"own keys null, name and e-mail null or text",
       R"({"user":"u","own_keys":null,"name":"N","email":null,"app":"0.1.1"})", named},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = read_account_text(c.text);
    // The next line dereferences the optional, which is undefined when it is empty, so this has to
    // be an ASSERT. It ends the whole test, and cases after a refused text are then not run.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.expected);
  }
}

// Nothing is salvaged from a faulty file: one bad member gives no record even beside a good user.
// Repeats are treated by place: a repeated member of the record, of a Known or of a Local is
// refused here, while a repeated kind or a repeat inside an unknown member is accepted in the test
// above. Counts must be written as plain whole numbers, so 1.0 and 1e3 are refused despite their
// whole values, and so is 18446744073709551616, one more than 64 bits hold.
TEST(AccountFile, AnyFaultMakesTheFileCountAsAbsent) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"an empty file", ""},
      {"an empty user", R"({"user":"","app":"0.1.29","off":["market"]})"},
      {"no user at all", R"({"app":"0.1.29"})"},
      {"user given twice", R"({"user":"u","user":"v"})"},
      {"a Local member given twice", R"({"user":"u","here":{"market":{"print":"a","print":"b","changed":1}}})"},
      {"off given twice", R"({"user":"u","off":[],"off":["market"]})"},
      {"known given twice", R"({"user":"u","known":{},"known":{}})"},
      {"a Known member given twice", R"({"user":"u","known":{"market":{"version":1,"version":2,"print":""}}})"},
      {"trailing text", R"({"user":"u"} x)"},
      {"two values", R"({"user":"u"}{})"},
      {"nesting of 128", R"({"user":"u","x":)" + nested_arrays(127) + "}"},
      {"not an object", R"([{"user":"u"}])"},
      {"user a number", R"({"user":5})"},
      {"app null", R"({"user":"u","app":null})"},
      {"name a number", R"({"user":"u","name":1})"},
      {"off null", R"({"user":"u","off":null})"},
      {"off a text", R"({"user":"u","off":"market"})"},
      {"known an array", R"({"user":"u","known":[]})"},
      {"here null", R"({"user":"u","here":null})"},
      {"a kind in other letter case in off", R"({"user":"u","off":["Settings"]})"},
      {"a kind in other letter case as a key", R"({"user":"u","here":{"Settings":["p",1]}})"},
      {"a fifth kind in off", R"({"user":"u","off":["rules"]})"},
      {"a fifth kind as a key", R"({"user":"u","known":{"rules":[1,"p"]}})"},
      {"a kind object whose value is not null", R"({"user":"u","off":[{"market":1}]})"},
      {"a kind object of two members", R"({"user":"u","off":[{"market":null,"settings":null}]})"},
      {"a Known without version", R"({"user":"u","known":{"market":{"print":"p"}}})"},
      {"a Local without changed", R"({"user":"u","here":{"market":{"print":"p"}}})"},
      {"a Known of one element", R"({"user":"u","known":{"market":[1]}})"},
      {"a Known of three elements", R"({"user":"u","known":{"market":[1,"p","q"]}})"},
      {"a Known in the wrong order", R"({"user":"u","known":{"market":["p",1]}})"},
      {"a Local as a text", R"({"user":"u","here":{"market":"p"}})"},
      {"a version of -1", R"({"user":"u","known":{"market":[-1,"p"]}})"},
      {"a version of 1.5", R"({"user":"u","known":{"market":[1.5,"p"]}})"},
      {"a changed of 1.0", R"({"user":"u","here":{"market":["p",1.0]}})"},
      {"a changed with an exponent", R"({"user":"u","here":{"market":["p",1e3]}})"},
      {"a version of 2^64", R"({"user":"u","known":{"market":[18446744073709551616,"p"]}})"},
      {"a version as a text", R"({"user":"u","known":{"market":["1","p"]}})"},
      {"own keys of two entries", R"({"user":"u","own_keys":[null,null]})"},
      {"own keys of four entries", R"({"user":"u","own_keys":[null,null,null,null]})"},
      {"own keys an object", R"({"user":"u","own_keys":{}})"},
      {"an own key pair of one text", R"({"user":"u","own_keys":[["Ctrl+9"],null,null]})"},
      {"an own key pair of three texts", R"({"user":"u","own_keys":[["a","b","c"],null,null]})"},
      {"an own key pair holding null", R"({"user":"u","own_keys":[["a",null],null,null]})"},
      {"an own key as a text", R"({"user":"u","own_keys":["Ctrl+9",null,null]})"},
      {"bytes that are not UTF-8", "{\"user\":\"u\xff\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An EXPECT is enough because nothing is dereferenced, so one text that is wrongly read does
    // not hide the results of the cases after it.
    EXPECT_EQ(read_account_text(c.text), std::nullopt);
  }
}

// Pins the member order, the missing white space and the escapes. A change to any of them alters
// the file's bytes even where the reader would still accept the text.
TEST(AccountFile, WritesCompactJsonWithEveryMember) {
  // Members without a value are still written: optional ones as null, the list as [] and the maps
  // as {}. The app is an empty text rather than null, which the reader would refuse.
  Saved bare = only_user("u");
  EXPECT_EQ(write_account_text(bare),
            R"({"app":"","user":"u","name":null,"email":null,"off":[],"known":{},"here":{},"own_keys":null})");

  // This expected text is an ordinary literal because it needs \xc3\xa9 turned into two bytes,
  // which a raw string would leave as typed. Hence the doubled escapes around the name.
  EXPECT_EQ(write_account_text(full_record()),
            "{\"app\":\"0.1.20\",\"user\":\"user-7\",\"name\":\"Ex\\\"ile\\\\ \xc3\xa9/\",\"email\":\"a@b.c\","
            "\"off\":[\"market\",\"settings\",\"market\"],"
            "\"known\":{\"settings\":{\"version\":3,\"print\":\"kS\"},"
            "\"triggers\":{\"version\":18446744073709551615,\"print\":\"kT\"}},"
            "\"here\":{\"searches\":{\"print\":\"hQ\",\"changed\":1700000000}},"
            "\"own_keys\":[null,[\"Ctrl+9\",\"Ctrl+D\"],null]}");

  Saved control = only_user("\b\t\n\f\r\x01\x1f");
  EXPECT_EQ(write_account_text(control),
            R"({"app":"","user":"\b\t\n\f\r\u0001\u001f","name":null,"email":null,"off":[],"known":{},)"
            R"("here":{},"own_keys":null})");
}

TEST(AccountFile, WhatIsWrittenReadsBackTheSame) {
  Saved control = full_record();
  control.user = "\x01 line\nbreak";
  Saved every_kind = only_user("u");
  for (SyncKind kind : kSyncKinds) {
    // The numbers come from the kind's own value, so an entry stored under the wrong kind does not
    // compare equal. The + 1 keeps the versions apart from the 0 that the first change time may
    // have.
    every_kind.known[kind] = Known{static_cast<std::uint64_t>(kind) + 1, "k"};
    every_kind.here[kind] = Local{"h", static_cast<std::uint64_t>(kind) * 10};
  }
  // Fills the two outer places and leaves the middle one empty, the reverse of full_record. The
  // empty text in the last pair must come back as an empty text and not turn the pair into
  // nothing.
  every_kind.own_keys = OwnKeys{OwnKey{"F1", "F2"}, std::nullopt, OwnKey{"", "Alt+Q"}};
  for (const Saved& record : {only_user("u"), full_record(), control, every_kind}) {
    SCOPED_TRACE(record.user);
    const std::string text = write_account_text(record);
    auto read = read_account_text(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, record);
    // Writing the record just read must give the same bytes again, so loading and saving an
    // untouched record does not alter the file.
    EXPECT_EQ(write_account_text(*read), text);
  }
}

// With now at 1000, a write at 900 is kept and one at 1001 is cut back to 1000. A negative time
// can't be held by the unsigned result, so -1 gives now, as an unknown time does. Zero is a real
// time and stays 0.
TEST(AccountFile, ChangeTimeIsTheSettingsWriteNeverLaterThanNow) {
  const struct {
    const char* what;
    std::optional<std::int64_t> written;
    std::uint64_t expected;
  } cases[] = {
      {"written before now", 900, 900}, {"written at 1970 itself", 0, 0}, {"written after now", 1001, 1000},
      {"before 1970", -1, 1000},        {"unknown", std::nullopt, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(start_change_time(c.written, 1000), c.expected);
  }
}

TEST(AccountFile, StartUpBringsTheRecordUpToDate) {
  // A record written by an earlier version: every kind known and looked at.
  auto earlier = [](std::string app) {
    // Each kind stands for one situation. Settings have a known print equal to their own and an
    // old time; triggers have the same but a time, 900, later than the 500 used as now; searches
    // will not change; the market's known print differs from its own.
    Saved record = only_user("u");
    record.app = std::move(app);
    record.known[SyncKind::settings] = Known{4, "s1"};
    record.known[SyncKind::triggers] = Known{5, "t1"};
    record.known[SyncKind::searches] = Known{6, "q1"};
    record.known[SyncKind::market] = Known{7, "other"};
    record.here[SyncKind::settings] = Local{"s1", 100};
    record.here[SyncKind::triggers] = Local{"t1", 900};
    record.here[SyncKind::searches] = Local{"q1", 100};
    record.here[SyncKind::market] = Local{"m1", 100};
    return record;
  };
  // Searches keep the print q1 they already have, so their time must stay at 100 while the other
  // three kinds get new prints.
  const std::vector<LocalPrint> changed_all = {
      {SyncKind::settings, "s2"}, {SyncKind::triggers, "t2"}, {SyncKind::searches, "q1"}, {SyncKind::market, "m2"}};

  Saved new_version = earlier("0.1.20");
  new_version.app = "0.1.29";
  // Known prints that equalled the old own print move with it; the market's
  // did not equal it and stays.
  new_version.known[SyncKind::settings].print = "s2";
  new_version.known[SyncKind::triggers].print = "t2";
  // A changed print takes the later of the recorded time and now: 100 against 500 gives 500 here,
  // and 900 against 500 leaves 900 for the triggers below.
  new_version.here[SyncKind::settings] = Local{"s2", 500};
  new_version.here[SyncKind::triggers] = Local{"t2", 900};  // its own later time stays
  new_version.here[SyncKind::market] = Local{"m2", 500};

  // The app is already 0.1.29 and the own prints and times move as for a new version. Only the
  // known map is put back to its state before start-up, since for an unchanged version the new
  // prints count as changes not yet known.
  Saved same_version = new_version;
  same_version.known = earlier("").known;  // no version change: nothing known moves

  // Only the two kinds named in the case lose their known entry. Searches and market keep theirs,
  // and the own prints and times are brought up to date as usual.
  Saved fresh = new_version;
  fresh.known.erase(SyncKind::settings);
  fresh.known.erase(SyncKind::triggers);

  Saved unchanged = earlier("0.1.29");

  // With no own entry there is no old print to compare the known one with, so the known prints
  // stay although the version changes, and no own entry is made. Only the app differs afterwards.
  Saved without_here = earlier("");
  without_here.here.clear();
  Saved without_here_after = without_here;
  without_here_after.app = "0.1.29";

  const struct {
    const char* what;
    Saved before;
    bool fresh_settings;
    std::vector<LocalPrint> prints;
    Saved expected;
  } cases[] = {
      {"first start of a new version", earlier("0.1.20"), false, changed_all, new_version},
      {"same version: Known prints stay", earlier("0.1.29"), false, changed_all, same_version},
      {"fresh settings forget the settings and triggers as known", earlier("0.1.20"), true, changed_all, fresh},
      {"nothing changed",
       earlier("0.1.29"),
       false,
       {{SyncKind::settings, "s1"}, {SyncKind::triggers, "t1"}, {SyncKind::searches, "q1"}, {SyncKind::market, "m1"}},
       unchanged},
      {"kinds with no print now are left alone", earlier("0.1.29"), false, {}, unchanged},
      {"kinds not yet looked at get no entry", without_here, false, changed_all, without_here_after},
      {"an empty app counts as a version change", earlier(""), false, changed_all, new_version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The call changes the record in place and the table is const, so each case works on a copy.
    Saved record = c.before;
    // The program running is version 0.1.29.
    bring_up_to_date(record, "0.1.29", c.fresh_settings, c.prints, 500);
    EXPECT_EQ(record, c.expected);
  }
}

}  // namespace
}  // namespace brindlet::account
