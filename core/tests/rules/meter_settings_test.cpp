/*
 * Checks how HsvRange, MeterTuning and RelativeRegion are read from JSON, written back and
 * compared. Table cases follow one path: text is parsed to a value, the value is read into a
 * record, and the record is written again for comparison, unless the case expects a refusal. Other
 * tests build records in code to reach values that JSON numbers cannot carry, such as NaN, and to
 * probe a hue band at its edges.
 */
#include "rules/meter_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/json_cases.h"

namespace brindlet {
namespace {

// The written form of a default HsvRange: the full hue circle, with saturation and value from 0 to
// 1.
constexpr const char* kOpenBand =
    R"({"hue_min":0.0,"hue_max":360.0,"sat_min":0.0,"sat_max":1.0,"val_min":0.0,"val_max":1.0})";

// Parses as a command argument would reach the readers, then reads a record.
template <class T>
Result<T> read_text(const std::string& text) {
  auto parsed = read_json_value(text);
  // The parse error moves into a Result<T>, so malformed text and a value of the wrong shape reach
  // the table as the same kind of refusal.
  if (!parsed) return std::move(parsed).take_error();
  return read_as<T>(*parsed);
}

struct Case {
  const char* input;
  const char* written;           // nullptr: refused
  const char* reason = nullptr;  // part of the refusal's text, when it matters
};

template <class T>
void check_cases(const std::vector<Case>& cases) {
  std::vector<testing::JsonCase> table;
  // The shared table marks a refusal in its own way, so a null written text is swapped for that
  // mark before the row is handed on.
  for (const Case& c : cases) table.push_back({c.input, c.written != nullptr ? c.written : "", c.reason});
  testing::check_json_cases(table, read_text<T>, [](const T& record) { return to_json_text(record); });
}

TEST(HsvRangeJson, ReadsBothFormsAndWritesEveryKeyInOrder) {
  // An array fills the fields in key order and leaves the rest at their defaults: [335, 20] sets
  // the two hue bounds, six values set every field, and a seventh is refused. Whole numbers are
  // accepted for a float; null, strings and booleans are not. 3e38 fits under the 32-bit float
  // limit of about 3.4e38, while 1e39 does not.
  check_cases<HsvRange>({
      {"{}", kOpenBand},
      {"[]", kOpenBand},
      {R"({"val_max":0.5,"hue_min":335,"sat_min":0.45})",
       R"({"hue_min":335.0,"hue_max":360.0,"sat_min":0.45,"sat_max":1.0,"val_min":0.0,"val_max":0.5})"},
      {"[335, 20]", R"({"hue_min":335.0,"hue_max":20.0,"sat_min":0.0,"sat_max":1.0,"val_min":0.0,"val_max":1.0})"},
      {"[1,2,3,4,5,6]", R"({"hue_min":1.0,"hue_max":2.0,"sat_min":3.0,"sat_max":4.0,"val_min":5.0,"val_max":6.0})"},
      // Unknown keys are skipped whatever their value.
      {R"({"note":{"deep":[1,null,"x"]},"hue_max":20e0,"Hue_min":7})",
       R"({"hue_min":0.0,"hue_max":20.0,"sat_min":0.0,"sat_max":1.0,"val_min":0.0,"val_max":1.0})"},
      // Stored at 32 bits and written at that width: no digits of the widening.
      {R"({"sat_min":0.1,"sat_max":0.45,"val_min":0.333333333333})",
       R"({"hue_min":0.0,"hue_max":360.0,"sat_min":0.1,"sat_max":0.45,"val_min":0.33333334,"val_max":1.0})"},
      // Ranges are not checked.
      {R"({"hue_min":-40,"hue_max":720.5,"sat_max":3})",
       R"({"hue_min":-40.0,"hue_max":720.5,"sat_min":0.0,"sat_max":3.0,"val_min":0.0,"val_max":1.0})"},
      {R"({"hue_min":3e38})",
       R"({"hue_min":3e+38,"hue_max":360.0,"sat_min":0.0,"sat_max":1.0,"val_min":0.0,"val_max":1.0})"},
      // The last value of a repeated key has won in a parsed value.
      {R"({"hue_min":1,"hue_min":2})",
       R"({"hue_min":2.0,"hue_max":360.0,"sat_min":0.0,"sat_max":1.0,"val_min":0.0,"val_max":1.0})"},

      {"[1,2,3,4,5,6,7]", nullptr, "invalid length 7"},
      {R"({"hue_min":null})", nullptr, "invalid type: null, expected f32"},
      {R"({"sat_max":"1"})", nullptr, "invalid type: string \"1\", expected f32"},
      {R"({"val_min":true})", nullptr},
      {R"([0, null])", nullptr},
      {R"({"hue_max":[360]})", nullptr},
      {R"({"hue_max":1e39})", nullptr, "expected f32"},
      {"null", nullptr, "expected struct HsvRange"},
      {R"("0 360")", nullptr},
      {"360", nullptr},
      {"false", nullptr},
  });
}

TEST(HsvRangeJson, NotFiniteBoundIsWrittenAsNullAndThenRefused) {
  HsvRange band;
  // JSON has no number for infinity or NaN, so the writer puts null in their place.
  band.hue_max = std::numeric_limits<float>::infinity();
  band.val_min = std::numeric_limits<float>::quiet_NaN();
  std::string out = to_json_text(band);
  EXPECT_EQ(out, R"({"hue_min":0.0,"hue_max":null,"sat_min":0.0,"sat_max":1.0,"val_min":null,"val_max":1.0})");
  // Such a band does not survive a round trip: the null makes the read fail, and hue_max does not
  // quietly fall back to 360.
  EXPECT_FALSE(read_text<HsvRange>(out).ok());
}

// When hue_min is greater than hue_max, the band runs up through 360 and on from 0. With 335..20,
// hues 350 and 10 are inside and 100 is outside, and both end hues still count.
TEST(HsvRangeBand, BoundsAreInclusiveAndReversedHueWraps) {
  struct Probe {
    HsvRange band;
    float h, s, v;
    bool inside;
  };
  const HsvRange open{};
  // Saturation and value are bounded as well, so a probe can fail with a matching hue: s=0.4 and
  // v=0.2 sit on the lower bounds and pass, while s=0.39 or v=0.91 fails.
  const HsvRange red{335, 20, 0.4f, 1, 0.2f, 0.9f};
  // Bounds in rising order must not wrap, which the probes at 10 and 350 check.
  const HsvRange green{100, 140, 0, 1, 0, 1};
  const Probe probes[] = {
      {open, 0, 0, 0, true},           {open, 359.99f, 1, 1, true},
      {open, 180, 0.5f, 0.5f, true},   {red, 350, 0.5f, 0.5f, true},
      {red, 10, 0.5f, 0.5f, true},     {red, 0, 0.5f, 0.5f, true},
      {red, 335, 0.5f, 0.5f, true},    {red, 20, 0.5f, 0.5f, true},
      {red, 100, 0.5f, 0.5f, false},   {red, 334.9f, 0.5f, 0.5f, false},
      {red, 20.1f, 0.5f, 0.5f, false}, {red, 350, 0.4f, 0.2f, true},
      {red, 350, 0.39f, 0.5f, false},  {red, 350, 0.5f, 0.91f, false},
      {red, 350, 0.5f, 0.19f, false},  {green, 100, 0.1f, 0.1f, true},
      {green, 140, 0.1f, 0.1f, true},  {green, 141, 0.1f, 0.1f, false},
      {green, 10, 0.1f, 0.1f, false},  {green, 350, 0.1f, 0.1f, false},
  };
  for (const auto& p : probes) {
    EXPECT_EQ(hsv_in_band(p.band, p.h, p.s, p.v), p.inside)
        << p.band.hue_min << ".." << p.band.hue_max << " h=" << p.h << " s=" << p.s << " v=" << p.v;
  }
}

TEST(MeterTuningJson, MissingKeysTakeTheirOwnDefaults) {
  // max_gap_rows is an unsigned 32-bit integer, so 4294967295 is the largest value taken. A
  // fraction or exponent makes a number a float, so 4.0 and 4e0 are refused although they are
  // whole. The f64 fields take integers and are not range-checked, as -1 and 1e300 show.
  check_cases<MeterTuning>({
      {"{}",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,"pale_top":0.0})"},
      {"[]",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,"pale_top":0.0})"},
      {R"({"strip_width":0.5})",
       R"({"strip_width":0.5,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,"pale_top":0.0})"},
      {"[0.2, 0.3]",
       R"({"strip_width":0.2,"min_row_coverage":0.3,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,"pale_top":0.0})"},
      {"[1, 0, 0, 0.1, 0.2, 0.07]",
       R"({"strip_width":1.0,"min_row_coverage":0.0,"max_gap_rows":0,"top_inset":0.1,"bottom_inset":0.2,"pale_top":0.07})"},
      {R"({"pale_top":-1,"max_gap_rows":4294967295,"extra":null,"top_inset":1e300})",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4294967295,"top_inset":1e+300,"bottom_inset":0.04,"pale_top":-1.0})"},
      {R"({"bottom_inset":0.1,"bottom_inset":0.25})",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.25,"pale_top":0.0})"},

      {R"({"max_gap_rows":4.5})", nullptr, "expected u32"},
      {R"({"max_gap_rows":4.0})", nullptr, "invalid type: floating point `4.0`, expected u32"},
      {R"({"max_gap_rows":4e0})", nullptr},
      {R"({"max_gap_rows":-1})", nullptr, "invalid value: integer `-1`, expected u32"},
      {R"({"max_gap_rows":4294967296})", nullptr},
      {R"({"max_gap_rows":null})", nullptr},
      {R"({"max_gap_rows":"4"})", nullptr},
      {R"({"strip_width":null})", nullptr, "expected f64"},
      {R"({"strip_width":false})", nullptr},
      {"[1,2,3,4,5,6,7]", nullptr, "invalid length 7"},
      {"null", nullptr},
      {"0.3", nullptr},
      {R"("tuning")", nullptr},
  });
}

TEST(MeterTuningJson, DefaultRecordIsTheStandardTuning) {
  // A record built in code starts with pale_top at 0.07, whereas a text without that key reads as
  // 0.0. One default serving for both would break one of the checks here.
  MeterTuning standard;
  EXPECT_EQ(
      to_json_text(standard),
      R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,"pale_top":0.07})");
  // A stored tuning without pale_top is not the standard one.
  auto stored = read_text<MeterTuning>("{}");
  ASSERT_TRUE(stored.ok());
  EXPECT_NE(*stored, standard);
  EXPECT_EQ(stored->pale_top, 0.0);
}

TEST(MeterTuningJson, IndentedLayoutKeepsKeysAndValues) {
  JsonWriter w(JsonLayout::indented);
  write_as(w, MeterTuning{});
  EXPECT_EQ(w.text(),
            "{\n  \"strip_width\": 0.3,\n  \"min_row_coverage\": 0.35,\n  \"max_gap_rows\": 4,\n"
            "  \"top_inset\": 0.0,\n  \"bottom_inset\": 0.04,\n  \"pale_top\": 0.07\n}");
}

TEST(RelativeRegionJson, EveryFieldIsRequired) {
  constexpr const char* region = R"({"x":0.1,"y":0.2,"width":0.3,"height":0.4})";
  // This record has no defaults, so an array must hold exactly four values and an object must name
  // all four keys. Keys match by case: X is skipped as unknown, and x is then reported as missing.
  // A width of -2 is kept, since ranges are not checked.
  check_cases<RelativeRegion>({
      {R"({"height":0.4,"width":0.3,"y":0.2,"x":0.1})", region},
      {R"({"x":0.1,"y":0.2,"width":0.3,"height":0.4,"label":"flask"})", region},
      {"[0.1,0.2,0.3,0.4]", region},
      {"[0,1,-2,3e2]", R"({"x":0.0,"y":1.0,"width":-2.0,"height":300.0})"},

      {"[0.1,0.2,0.3]", nullptr, "invalid length 3"},
      {"[0.1,0.2,0.3,0.4,0.5]", nullptr, "invalid length 5"},
      {R"({"x":0.1,"y":0.2,"width":0.3})", nullptr, "missing field `height`"},
      {R"({"X":0.1,"y":0.2,"width":0.3,"height":0.4})", nullptr, "missing field `x`"},
      {R"({"x":null,"y":0.2,"width":0.3,"height":0.4})", nullptr},
      {R"({"x":"0.1","y":0.2,"width":0.3,"height":0.4})", nullptr},
      {"[0.1,0.2,0.3,null]", nullptr},
      {"{}", nullptr},
      {"[]", nullptr},
      {"null", nullptr},
      {"1", nullptr},
  });
}

TEST(MeasurementRecords, EqualityComparesFloatsByValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.0 and -0.0 differ in their bits but must compare equal, which a bytewise comparison would
  // get wrong.
  RelativeRegion a{0.0, 0.1, 0.2, 0.3};
  RelativeRegion b{-0.0, 0.1, 0.2, 0.3};
  EXPECT_EQ(a, b);
  // The next double above 0.3, which shows that equality allows no tolerance.
  b.height = 0.30000000000000004;
  EXPECT_NE(a, b);
  RelativeRegion n{nan, 0, 0, 0};
  EXPECT_NE(n, n);

  MeterTuning t1, t2;
  t2.top_inset = -0.0;
  EXPECT_EQ(t1, t2);
  t2.max_gap_rows = 5;
  EXPECT_NE(t1, t2);
  // Copying t1 undoes the change to max_gap_rows, so the NaN alone decides the next checks.
  t2 = t1;
  t2.strip_width = nan;
  EXPECT_NE(t2, t2);
  // tuning_eq must agree with ==, even when a record holding NaN is compared with itself.
  EXPECT_FALSE(tuning_eq(t2, t2));
  EXPECT_TRUE(tuning_eq(t1, MeterTuning{}));

  HsvRange h1, h2;
  h2.sat_min = -0.0f;
  EXPECT_EQ(h1, h2);
  h2.val_max = 0.99f;
  EXPECT_NE(h1, h2);
  h2 = h1;
  h2.hue_min = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(h2, h2);
  EXPECT_FALSE(color_band_eq(h2, h2));
  EXPECT_TRUE(color_band_eq(h1, HsvRange{}));
}

}  // namespace
}  // namespace brindlet
