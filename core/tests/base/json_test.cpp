/*
 * Pins JSON reading and writing down to the exact text. Reading turns text into a Json value under
 * options for repeated keys, bad UTF-8 and size; writing goes through JsonWriter or the number and
 * string helpers it shares a format with. Records sit on top: a JsonFields specialization lists a
 * type's fields, and from_json_text and to_json_text follow that list. Many tests feed written
 * text back to the reader, so a change on one side usually shows on the other.
 */
#include "base/json.h"
#include "base/json_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace brindlet {
namespace {

std::string nested(int depth, char open, char close) { return std::string(depth, open) + std::string(depth, close); }

TEST(JsonRead, DuplicateKeysFollowTheChosenRule) {
  struct Case {
    const char* text;
    JsonReadOptions options;
    bool readable;
    const char* probe;  // JSON pointer checked when readable
    int expected;
  };
  JsonReadOptions strict;
  // The three values are the rule for repeats, the members inside which a later key wins, and
  // whether bad UTF-8 is replaced.
  JsonReadOptions later{Duplicates::last_wins, {}, false};
  // Leniency holds inside the named member, at any depth below it, and not for that member's own
  // key: two "rules" side by side are still refused.
  JsonReadOptions rules_lenient{Duplicates::refuse, {"rules"}, false};
  JsonReadOptions item_lenient{Duplicates::refuse, {"item"}, false};
  JsonReadOptions at_top;
  // Lets the outermost object's own keys repeat and nothing below them: two "a" members are fine,
  // two "x" inside one "a" are not.
  at_top.last_wins_at_top = true;
  JsonReadOptions by_member;
  // Asked with the key of a member of the outermost object. For "kinds" its direct keys may repeat
  // but nothing deeper, "a" falls back to the general refusal, and for any other member both its
  // own key and everything inside may repeat.
  by_member.member_repeats = [](std::string_view key) {
    if (key == "kinds") return MemberRepeats::own_keys_later;
    if (key == "a") return MemberRepeats::as_the_rest;
    return MemberRepeats::all_later;
  };
  const Case cases[] = {
      {R"({"a":1,"a":2})", strict, false, "", 0},
      {R"({"x":{"a":1,"b":3,"a":2}})", strict, false, "", 0},
      {R"([{"a":1},{"a":2}])", strict, true, "/1/a", 2},
      {R"({"a":1,"a":2})", later, true, "/a", 2},
      {R"({"x":[{"a":1,"a":5}]})", later, true, "/x/0/a", 5},
      {R"({"rules":[{"a":1,"a":7}]})", rules_lenient, true, "/rules/0/a", 7},
      {R"({"hud":{"a":1,"a":2},"rules":[]})", rules_lenient, false, "", 0},
      {R"({"rules":[],"rules":[]})", rules_lenient, false, "", 0},
      {R"({"rules":[],"hud":{"a":1,"a":2}})", rules_lenient, false, "", 0},
      {R"({"result":[{"id":"x","item":{"a":1,"a":3,"b":{"c":1,"c":4}}}]})", item_lenient, true, "/result/0/item/a", 3},
      {R"({"result":[{"id":"x","id":"y","item":{}}]})", item_lenient, false, "", 0},
      {R"({"result":[{"item":{},"item":{}}]})", item_lenient, false, "", 0},
      {R"({"a":{"x":1},"a":{"x":4}})", at_top, true, "/a/x", 4},
      {R"({"a":{"x":1,"x":4}})", at_top, false, "", 0},
      {R"({"a":[{"x":1,"x":4}]})", at_top, false, "", 0},
      {R"({"kinds":{"k":{"x":1},"k":{"x":6}}})", by_member, true, "/kinds/k/x", 6},
      {R"({"kinds":{"k":{"x":1,"x":6}}})", by_member, false, "", 0},
      {R"({"kinds":{"k":[{"x":1,"x":6}]}})", by_member, false, "", 0},
      {R"({"other":{"k":{"x":1,"x":8}},"a":1})", by_member, true, "/other/k/x", 8},
      {R"({"a":{"x":1,"x":2}})", by_member, false, "", 0},
      {R"({"a":1,"a":2})", by_member, false, "", 0},
      {R"({"other":1,"other":2})", by_member, true, "/other", 2},
  };
  for (const auto& c : cases) {
    auto r = read_json(c.text, c.options);
    ASSERT_EQ(r.ok(), c.readable) << c.text;
    if (c.readable) {
      // The probe leads to the repeated key, so the expected number shows that the later value won
      // and not merely that the text was read.
      EXPECT_EQ(r->at(Json::json_pointer(c.probe)).get<int>(), c.expected) << c.text;
    } else {
      // A case refused for another reason, such as a typing slip in its text, would otherwise pass
      // unnoticed.
      EXPECT_NE(r.error().find("duplicate key"), std::string::npos) << r.error();
    }
  }
}

TEST(JsonRead, NestingLimitIs127Levels) {
  EXPECT_TRUE(read_json(nested(127, '[', ']')).ok());
  EXPECT_FALSE(read_json(nested(128, '[', ']')).ok());
  // Room for repeats must not lift the depth limit.
  EXPECT_FALSE(read_json(nested(1000, '[', ']'), {Duplicates::last_wins, {}, false}).ok());

  std::string objects;
  // Opens 126 objects that each hold the next under "k" and a last empty one, 127 in all. One
  // array around them makes 128, which shows that objects and arrays count together.
  for (int i = 0; i < 127; ++i) objects += i == 126 ? "{" : "{\"k\":";
  objects += std::string(127, '}');
  EXPECT_TRUE(read_json(objects).ok());
  EXPECT_FALSE(read_json("[" + objects + "]").ok());
}

TEST(JsonRead, ArraysInsideTheOutermostValueHoldAtMostTheBound) {
  JsonReadOptions options;
  // Counts elements of arrays that are direct members of the outermost value. In [1,{"a":[1,2,3]}]
  // under "all" there are two elements, and the three lie a level too deep to count.
  options.most_inner_elements = 2;
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"all":[]})", true},
      {R"({"all":[1,{"a":[1,2,3]}]})", true},
      {R"({"all":[1,2,3]})", false},
      {R"({"all":[1,2,[]]})", false},
      {R"({"all":[1,2,{}]})", false},
      {R"({"all":[1,2,"x"]})", false},
      {R"({"all":[1,2,null]})", false},
      {R"({"a":[1],"b":[1,2,true]})", false},
      {R"([0,null,[1,2]])", true},
      {R"([0,null,[1,2,3]])", false},
      // Neither the outermost value itself nor what lies deeper.
      {R"([1,2,3,4])", true},
      {R"({"x":{"all":[1,2,3]}})", true},
      {R"({"all":{"a":1,"b":2,"c":3}})", true},
      {R"([[[1,2,3]]])", true},
  };
  // The third element is refused whatever its kind, so the cases end in a number, array, object,
  // text, null and boolean in turn.
  for (const auto& c : cases) EXPECT_EQ(read_json(c.text, options).ok(), c.ok) << c.text;
  EXPECT_EQ(read_json(R"({"all":[1,2,3]})", options).error(), "an array of more than 2 elements");
  EXPECT_TRUE(read_json(R"({"all":[1,2,3]})").ok());
}

TEST(JsonRead, NumbersKeepTheirKind) {
  // A point or an exponent makes a float even when the value is whole. The fifth number is the
  // largest 64-bit unsigned integer; one more no longer fits and becomes a float instead of an
  // error. The last is the smallest signed one.
  auto r = read_json(R"([4, 4.0, 4e0, -3, 18446744073709551615, 18446744073709551616, -9223372036854775808])");
  ASSERT_TRUE(r.ok());
  const Json& v = *r;
  EXPECT_TRUE(v[0].is_number_integer());
  EXPECT_TRUE(v[1].is_number_float());
  EXPECT_TRUE(v[2].is_number_float());
  EXPECT_EQ(v[3].get<std::int64_t>(), -3);
  EXPECT_TRUE(v[4].is_number_unsigned());
  EXPECT_EQ(v[4].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(v[5].is_number_float());
  EXPECT_EQ(v[6].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
}

// A number too large for a double is refused and not read as infinity: the largest double is about
// 1.8e308, so 1e309 fails and 1e308 reads. A byte order mark, comments and single quotes are no
// JSON either.
TEST(JsonRead, RefusesWhatIsNotOneJsonValue) {
  const char* bad[] = {
      "1e400", "[-1e400]",       "{\"a\":1e309}", "",         "   ", "[1,]",       "{\"a\":1} x", "[1] [2]", "tru",
      "{a:1}", "\xEF\xBB\xBF{}", "[1 // note\n]", "\"\x01\"", "NaN", "[Infinity]", "'a'",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(read_json(text).ok()) << text;
  }
  EXPECT_TRUE(read_json(" \t\r\n{\"a\":[1,2]} \n").ok());
  EXPECT_TRUE(read_json("1e308").ok());
}

// A NUL byte ends nothing: the text is read by its length, and a NUL after
// the value (or inside a string) is as wrong as any other stray byte.
TEST(JsonRead, ANulByteIsNoEndOfTheText) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string error;
  };
  for (const Case& c :
       {Case{"{\"a\":1}\0 not json"s, "NUL byte at line 1 column 8"},
        Case{"{\"a\":1}\0"s, "NUL byte at line 1 column 8"}, Case{"[1,\n \"x\0y\"]"s, "NUL byte at line 2 column 4"},
        Case{"\0{}"s, "NUL byte at line 1 column 1"}}) {
    auto read = read_json(c.text);
    ASSERT_FALSE(read.ok()) << c.error;
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(JsonRead, InvalidUtf8IsRefusedOrReplaced) {
  // The literal is split after \xff because the b would otherwise be read as another hex digit of
  // the escape.
  const std::string text =
      "[\"a\xff"
      "b\", \"\xe2\x82\"]";
  EXPECT_FALSE(read_json(text).ok());
  auto r = read_json(text, {Duplicates::refuse, {}, true});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ((*r)[0].get<std::string>(),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ((*r)[1].get<std::string>(), "\xEF\xBF\xBD");
}

TEST(JsonRead, LossyUtf8ReplacesEachBadSequenceOnce) {
  struct Case {
    std::string in, out;
  };
  // The UTF-8 bytes of U+FFFD, the replacement character.
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xc3\xa9", "\xc3\xa9"},                  // é stays
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // emoji stays
      {"a\x80z", "a" + R + "z"},                 // lone continuation
      {"\xe2\x82z", R + "z"},                    // cut three-byte sequence: one replacement
      {"\xc0\xaf", R + R},                       // overlong lead is never valid
      {"\xed\xa0\x80", R + R + R},               // surrogate half
      {"\xf4\x90\x80\x80", R + R + R + R},       // above U+10FFFF
      {"\xf0\x9f\x98", R},                       // truncated at the end
  };
  // A cut sequence whose bytes so far are valid counts as one: e2 82 gives a single replacement.
  // Bytes that can't begin or continue a sequence are replaced one by one: c0 is no lead byte and
  // af then stands alone, which makes two.
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
}

TEST(JsonWrite, FloatsAreShortestAtTheirWidth) {
  struct Case {
    // Holds the 32-bit cases as well. 0.45f widened to double is about 0.44999999, so without the
    // width the writer could not know that "0.45" is enough.
    double value;
    FloatWidth width;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Whole values keep a ".0" so they read back as floats. The switch to an exponent depends on the
  // width: 1e-6 has one at 64 bits and not at 32, and large values switch at 1e16 and 1e13. What
  // JSON can't express becomes null, and so does 1e300 at 32 bits, being beyond a float.
  const Case cases[] = {
      {15.0, FloatWidth::f64, "15.0"},
      {1.0, FloatWidth::f64, "1.0"},
      {0.04, FloatWidth::f64, "0.04"},
      {0.35, FloatWidth::f64, "0.35"},
      {2500, FloatWidth::f64, "2500.0"},
      {-2.5, FloatWidth::f64, "-2.5"},
      {0.0, FloatWidth::f64, "0.0"},
      {-0.0, FloatWidth::f64, "-0.0"},
      {0.1 + 0.2, FloatWidth::f64, "0.30000000000000004"},
      {1e-5, FloatWidth::f64, "0.00001"},
      {1e-6, FloatWidth::f64, "1e-6"},
      {1.5e-7, FloatWidth::f64, "1.5e-7"},
      {1e15, FloatWidth::f64, "1000000000000000.0"},
      {1e16, FloatWidth::f64, "1e+16"},
      {1e20, FloatWidth::f64, "1e+20"},
      {-1.25e100, FloatWidth::f64, "-1.25e+100"},
      {5e-324, FloatWidth::f64, "5e-324"},
      {1.7976931348623157e308, FloatWidth::f64, "1.7976931348623157e+308"},
      {nan, FloatWidth::f64, "null"},
      {inf, FloatWidth::f64, "null"},
      {-inf, FloatWidth::f64, "null"},
      {0.45f, FloatWidth::f32, "0.45"},
      {0.3f, FloatWidth::f32, "0.3"},
      {1e-6f, FloatWidth::f32, "0.000001"},
      {1e-7f, FloatWidth::f32, "1e-7"},
      {1e12f, FloatWidth::f32, "1000000000000.0"},
      {1e13f, FloatWidth::f32, "1e+13"},
      {16777216.0f, FloatWidth::f32, "16777216.0"},
      {1e300, FloatWidth::f32, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_float(c.value, c.width), c.text) << c.text;
  }
}

TEST(JsonWrite, FloatsReadBackExactly) {
  // A fixed seed, so a failing value comes up again on the next run.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // Random bits, not random numbers: this reaches tiny and huge exponents alike, and also
    // infinities and NaN, which are skipped because they are written as null.
    double d = std::bit_cast<double>(rng());
    if (!std::isfinite(d)) continue;
    std::string text = write_float(d);
    auto back = read_json(text);
    ASSERT_TRUE(back.ok()) << text;
    // Compares bits, since == would let 0.0 pass for -0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), std::bit_cast<std::uint64_t>(d)) << text;

    float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (!std::isfinite(f)) continue;
    std::string ftext = write_float(f, FloatWidth::f32);
    // Read straight at float width, the width at which the text was made as short as possible.
    EXPECT_EQ(std::strtof(ftext.c_str(), nullptr), f) << ftext;
  }
}

// For showing numbers, not for JSON: whole values have no ".0", minus zero loses its sign and NaN
// gives an empty text.
TEST(JsonWrite, PlainNumberTextHasNoExponent) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {5, "5"},
      {2.5, "2.5"},
      {-40, "-40"},
      {0, "0"},
      {-0.0, "0"},
      {0.001, "0.001"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {123.456, "123.456"},
      {std::nan(""), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_number_text(c.value), c.text) << c.text;
}

TEST(JsonWrite, StringsEscapeOnlyWhatJsonNeeds) {
  std::string out;
  append_json_string(out, std::string("q\"b\\t\tn\nr\rf\fb\b\x01\x1f/\x7f\xc3\xa9", 20));
  EXPECT_EQ(out, "\"q\\\"b\\\\t\\tn\\nr\\rf\\fb\\b\\u0001\\u001f/\x7f\xc3\xa9\"");

  std::string bad;
  // The writer replaces bad UTF-8 itself, because the reader refuses it by default and could not
  // read back what was written.
  append_json_string(bad,
                     "a\xff"
                     "b\xe2\x82");
  EXPECT_EQ(bad,
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"");
  EXPECT_TRUE(read_json(bad).ok());
}

TEST(JsonWrite, LayoutsAreExact) {
  // The same calls drive both layouts. Commas, line breaks and indents come from the writer, so a
  // caller gives only keys, values and the begin and end of each container.
  auto make = [](JsonWriter& w) {
    w.begin_object();
    w.key("a");
    w.integer(1);
    w.key("list");
    w.begin_array();
    w.float64(0.5);
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.end_array();
    w.key("empty");
    w.begin_array();
    w.end_array();
    w.key("none");
    w.null();
    w.end_object();
  };
  JsonWriter compact;
  make(compact);
  EXPECT_EQ(compact.text(), R"({"a":1,"list":[0.5,{},[]],"empty":[],"none":null})");

  JsonWriter indented(JsonLayout::indented);
  make(indented);
  EXPECT_EQ(indented.text(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"list\": [\n"
            "    0.5,\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"none\": null\n"
            "}");
}

TEST(JsonWrite, ParsedValuesRoundTrip) {
  // The keys come back as a, b: a parsed Json object holds its keys sorted, unlike a record, which
  // is written in the order its fields are declared. The numbers keep their kind and text.
  const char* text = R"({"b":[1,-2,18446744073709551615,2.5,1e-6,true,null,"x\n"],"a":{}})";
  auto v = read_json(text);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(write_json(*v), R"({"a":{},"b":[1,-2,18446744073709551615,2.5,1e-6,true,null,"x\n"]})");
}

// A small record with every kind of field, declared out of alphabetical order.
enum class Shade { light_blue, dark };

struct Sample {
  double ratio = 0.5;
  float band = 0.25f;
  // The one required field. Its default shows when a fresh Sample is written but does not stand in
  // for a missing count when reading.
  std::uint32_t count = 3;
  std::optional<std::string> label;
  Shade shade = Shade::dark;
  std::vector<std::int32_t> steps;
  bool on = true;
  std::uint64_t big = 0;
};

}  // namespace

// The names stand in the order of the enumerators, so a new Shade needs its name at the matching
// place.
template <>
struct JsonEnum<Shade> {
  static constexpr std::array names{std::string_view("light_blue"), std::string_view("dark")};
};

template <>
struct JsonFields<Sample> {
  static constexpr std::string_view name = "Sample";
  // The order here is the order of the written keys and also the place of each value in the array
  // form. Moving a field changes both.
  static constexpr auto fields = std::make_tuple(
      json_field("ratio", &Sample::ratio), json_field("band", &Sample::band), json_required("count", &Sample::count),
      json_field("label", &Sample::label), json_field("shade", &Sample::shade), json_field("steps", &Sample::steps),
      json_field("on", &Sample::on), json_field("big", &Sample::big));
};

struct Pair {
  double low = 0;
  double high = 0;
  std::optional<double> old;  // an earlier form: read, never written
};

template <>
struct JsonFields<Pair> {
  static constexpr std::string_view name = "Pair";
  // The array form must then have a value for every listed field, the read-only one included:
  // three for this type.
  static constexpr bool exact_array = true;
  static constexpr auto fields = std::make_tuple(json_field("low", &Pair::low), json_field("high", &Pair::high),
                                                 json_read_only("old", &Pair::old));
};

struct Tag {
  std::string text;
};

template <>
struct JsonFields<Tag> {
  static constexpr std::string_view name = "Tag";
  // Turns the array form off for this type.
  static constexpr bool object_only = true;
  static constexpr auto fields = std::make_tuple(json_field("text", &Tag::text));
};

namespace {

TEST(JsonRecord, ARecordReadOnlyFromAnObjectRefusesItsArrayForm) {
  auto r = from_json_text<Tag>(R"({"text":"a"})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->text, "a");
  // Refused by its type before any element is looked at, so the empty array gives the same reason.
  EXPECT_EQ(from_json_text<Tag>(R"(["a"])").error(), "invalid type: sequence, expected struct Tag");
  EXPECT_EQ(from_json_text<Tag>("[]").error(), "invalid type: sequence, expected struct Tag");
}

TEST(JsonRecord, ExactArraysAndReadOnlyFields) {
  // The third element fills the read-only field, which is then left out of the written text.
  auto r = from_json_text<Pair>("[1, 2, 3]");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->old, 3.0);
  EXPECT_EQ(to_json_text(*r), R"({"low":1.0,"high":2.0})");
  EXPECT_EQ(from_json_text<Pair>("[1, 2]").error(), "invalid length 2, expected struct Pair with 3 elements");
  EXPECT_EQ(from_json_text<Pair>("[1, 2, 3, 4]").error(), "invalid length 4, expected struct Pair with 3 elements");
  // The exact length applies to arrays alone; an object may leave fields out.
  EXPECT_TRUE(from_json_text<Pair>(R"({"high":2})").ok());
}

TEST(JsonRecord, WritesFieldsInDeclaredOrder) {
  Sample s;
  s.ratio = 15;
  s.band = 0.45f;
  s.label = "a\"b";
  s.steps = {-1, 2};
  s.big = 18446744073709551615ull;
  EXPECT_EQ(
      to_json_text(s),
      R"({"ratio":15.0,"band":0.45,"count":3,"label":"a\"b","shade":"dark","steps":[-1,2],"on":true,"big":18446744073709551615})");
}

TEST(JsonRecord, ReadsObjectsAndArraysWithDefaults) {
  // Unknown members are passed over, null empties an optional, and whatever is missing keeps the
  // default from Sample.
  auto r = from_json_text<Sample>(R"({"count":4,"extra":{"deep":[1]},"shade":"light_blue","label":null})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->count, 4u);
  EXPECT_EQ(r->ratio, 0.5);
  EXPECT_EQ(r->shade, Shade::light_blue);
  EXPECT_FALSE(r->label.has_value());
  // An enum may also come as an object with the name as its one key and null as the value.
  auto tagged = from_json_text<Sample>(R"({"count":4,"shade":{"light_blue":null}})");
  ASSERT_TRUE(tagged.ok()) << tagged.error();
  EXPECT_EQ(tagged->shade, Shade::light_blue);

  // An array may stop early once the required fields are covered. These four values reach past
  // count, and the other fields keep their defaults.
  auto a = from_json_text<Sample>(R"([2, 0.1, 9, "x"])");
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(a->ratio, 2.0);
  EXPECT_EQ(a->band, 0.1f);
  EXPECT_EQ(a->count, 9u);
  EXPECT_EQ(a->label, "x");
  EXPECT_TRUE(a->on);

  // Compared as text, since Sample has no equality operator.
  Sample back = *from_json_text<Sample>(to_json_text(*r));
  EXPECT_EQ(to_json_text(back), to_json_text(*r));
}

TEST(JsonRecord, FaultsGiveTheReadersReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // "Invalid type" means the wrong kind, "invalid value" the right kind out of range: 4294967296
  // is one above the largest u32. Above the u64 range a number is read as a float already, so it
  // is reported as the wrong type. Null is fine for an optional, not for a boolean. The array [1,
  // 0.5] ends before count, which stands third, and nine values are one more than Sample has
  // fields.
  const Case cases[] = {
      {R"({"ratio":1})", "missing field `count`"},
      {R"({"count":4.0})", "invalid type: floating point `4.0`, expected u32"},
      {R"({"count":4e0})", "invalid type: floating point `4.0`, expected u32"},
      {R"({"count":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"count":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"count":"4"})", "invalid type: string \"4\", expected u32"},
      {R"({"count":1,"big":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"count":1,"on":null})", "invalid type: null, expected a boolean"},
      {R"({"count":1,"band":1e300})", "invalid value: floating point `1e+300`, expected f32"},
      {R"({"count":1,"shade":"Dark"})", "unknown variant `Dark`, expected one of `light_blue`, `dark`"},
      {R"({"count":1,"shade":{"dark":1}})", "invalid type: map, expected one of `light_blue`, `dark`"},
      {R"({"count":1,"shade":{"dark":null,"light_blue":null}})",
       "invalid type: map, expected one of `light_blue`, `dark`"},
      {R"({"count":1,"shade":3})", "invalid type: integer `3`, expected one of `light_blue`, `dark`"},
      {R"({"count":1,"steps":[1,"2"]})", "invalid type: string \"2\", expected i32"},
      {R"({"count":1,"steps":[2147483648]})", "invalid value: integer `2147483648`, expected i32"},
      {R"([1, 0.5])", "invalid length 2, expected struct Sample with 8 elements"},
      {R"([1,0.5,1,null,"dark",[],true,0,9])", "invalid length 9, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample"},
  };
  for (const auto& c : cases) {
    auto r = from_json_text<Sample>(c.text);
    // Stops at a case that reads, as there would be no error to compare.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.reason) << c.text;
  }
}

}  // namespace
}  // namespace brindlet
