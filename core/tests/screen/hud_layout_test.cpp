/*
 * Pins the JSON form of a HUD layout by sending literal texts through reader and writer and
 * comparing whole strings, so key order, number spelling and error wording count. A text goes
 * through read_json into a value, hud_layout_from_value makes an optional layout of it, and
 * write_hud_layout turns that back into text. The builders with_required and written paste JSON
 * fragments together, so a case states just what differs from a minimal layout. The last tests
 * cover two helpers beside the format: the hex text of rim prints and the ring used when a layout
 * has none.
 */
#include "screen/hud_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlet {
namespace {

// How a band left at its defaults is written. An empty object and an empty array both read as this
// band.
constexpr const char* kBand =
    R"({"hue_min":0.0,"hue_max":360.0,"sat_min":0.0,"sat_max":1.0,"val_min":0.0,"val_max":1.0})";

// The required members, shared by the cases below.
const std::string kRequired = R"("client_width":1920,"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08},)"
                              R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":[],"es_color":{})";

// The extra text is pasted in front unchanged, so a non-empty one has to end with a comma. A key
// that kRequired also holds would appear twice, and the default read would then keep the later,
// required one.
std::string with_required(const std::string& extra) { return "{" + extra + kRequired + "}"; }

// How a layout with only the required members and the given head and ring is
// written.
std::string written(const std::string& head, const std::string& ring = "") {
  // The head and the ring each bring their own trailing comma. The ring goes between mana and
  // life_color because that is its place in the written order; left empty, the es key is absent
  // instead of null.
  return "{" + head +
         R"("client_width":1920,"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08},)"
         R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},)" +
         ring + R"("life_color":)" + kBand + R"(,"mana_color":)" + kBand + R"(,"es_color":)" + kBand + "}";
}

// Version, exact and both rim lists are written even when the input left them out, unlike the
// ring, so the minimal cases expect this head.
const std::string kPlainHead = R"("version":0,"exact":false,"life_rims":[],"mana_rims":[],)";

// A parse error and a layout error come back through the same Result, so a refusal does not show
// which stage it came from. Success has two forms, an empty optional for the text null and a
// layout otherwise, which is why callers check ok() and then has_value().
Result<std::optional<HudLayout>> read_text(const std::string& text, Duplicates duplicates = Duplicates::last_wins) {
  auto parsed = read_json(text, JsonReadOptions{duplicates, {}, false});
  if (!parsed) return std::move(parsed).take_error();
  return hud_layout_from_value(*parsed);
}

std::string write_text(const HudLayout& layout) {
  JsonWriter w;
  write_hud_layout(w, layout);
  return w.take();
}

TEST(HudLayoutJson, ReadsAndWritesBackInTableOrder) {
  struct Case {
    std::string input;
    std::string output;  // empty: refused
    // A fragment that the error text must contain, not the whole message. Null means that being
    // refused is enough.
    const char* reason = nullptr;
  };
  const std::string ring =
      R"("es":{"r_out":0.1,"inner_ratio":0.9,"start_deg":-89.0,"sweep_deg":178.0,"full_lit":0.85},)";
  // An accepted input may come back changed: -89 is written as -89.0, a ring without full_lit
  // gains 0.85, 0AFF becomes 0aff, and unknown keys such as note or glow vanish. The rim text 0g1
  // ends up empty because its pair 0g is skipped and the lone 1 is dropped.
  const Case cases[] = {
      {with_required(""), written(kPlainHead)},
      {with_required(R"("es":null,)"), written(kPlainHead)},
      {with_required(R"("version":3,"exact":true,"note":{"x":[1,2]},)"),
       written(R"("version":3,"exact":true,"life_rims":[],"mana_rims":[],)")},
      {with_required(R"("es":{"r_out":0.1,"inner_ratio":0.9,"start_deg":-89,"sweep_deg":178},)"),
       written(kPlainHead, ring)},
      {with_required(R"("es":[0.1,0.9,-89,178],)"), written(kPlainHead, ring)},
      {with_required(R"("es":[0.1,0.9,-89,178,0.5],)"),
       written(kPlainHead,
               R"("es":{"r_out":0.1,"inner_ratio":0.9,"start_deg":-89.0,"sweep_deg":178.0,"full_lit":0.5},)")},
      {with_required(R"("life_rims":["0aff","0AFF",""],"mana_rims":["0g1"],)"),
       written(R"("version":0,"exact":false,"life_rims":["0aff","0aff",""],"mana_rims":[""],)")},
      // Keys in any order; the writer restores the table's.
      {R"({"es_color":{},"mana_color":{},"life_color":{},"mana":[0.9,0.9,0.08],"life":[0.1,0.9,0.08],)"
       R"("client_height":1080,"client_width":1920,"exact":false,"version":0})",
       written(kPlainHead)},
      {R"({"client_width":1920,"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08,"glow":true},)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":{},"es_color":{}})",
       written(kPlainHead)},
      // The array form: twelve values, the ring or null ninth.
      {R"([0,false,[],[],1920,1080,[0.1,0.9,0.08],[0.9,0.9,0.08],null,{},{},{}])", written(kPlainHead)},
      {R"([3,true,["00ff"],[],1920,1080,[0.1,0.9,0.08],[0.9,0.9,0.08],[0.1,0.9,-89,178],{},{},{}])",
       written(R"("version":3,"exact":true,"life_rims":["00ff"],"mana_rims":[],)", ring)},

      // Leaving out the ninth value shifts the bands into its place.
      {R"([0,false,[],[],1920,1080,[0.1,0.9,0.08],[0.9,0.9,0.08],{},{},{}])", "", "missing field `r_out`"},
      {R"([0,false,[],[],1920,1080,[0.1,0.9,0.08],[0.9,0.9,0.08],null,{},{}])", "", "invalid length 11"},
      {R"([0,false,[],[],1920,1080,[0.1,0.9,0.08],[0.9,0.9,0.08],null,{},{},{},1])", "", "invalid length 13"},
      {R"({"client_width":1920,"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08},)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":{}})",
       "", "missing field `es_color`"},
      {R"({"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08},)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":{},"es_color":{}})",
       "", "missing field `client_width`"},
      {R"({"client_width":1920.0,"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08},)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":{},"es_color":{}})",
       "", "expected u32"},
      {R"({"client_width":-1920,"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08},)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":{},"es_color":{}})",
       ""},
      {with_required(R"("version":4294967296,)"), ""},
      {with_required(R"("version":3.0,)"), ""},
      {with_required(R"("version":null,)"), ""},
      {with_required(R"("exact":1,)"), "", "expected a boolean"},
      {with_required(R"("exact":null,)"), ""},
      {with_required(R"("life_rims":null,)"), "", "expected a sequence"},
      {with_required(R"("life_rims":"0aff",)"), ""},
      {with_required(R"("mana_rims":["0aff",7],)"), "", "expected a string"},
      {with_required(R"("es":{"r_out":0.1,"inner_ratio":0.9,"start_deg":-89},)"), "", "missing field `sweep_deg`"},
      {with_required(R"("es":[0.1,0.9,-89],)"), ""},
      {with_required(R"("es":[0.1,0.9,-89,178,0.85,1],)"), ""},
      {with_required(R"("es":{"r_out":0.1,"inner_ratio":0.9,"start_deg":-89,"sweep_deg":178,"full_lit":null},)"), ""},
      {with_required(R"("es":true,)"), ""},
      {R"({"client_width":1920,"client_height":1080,"life":[0.1,0.9,0.08,1],)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":{},"es_color":{}})",
       "", "invalid length 4"},
      {R"({"client_width":1920,"client_height":1080,"life":{"cx":0.1,"cy":0.9},)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":{},"es_color":{}})",
       "", "missing field `r`"},
      {R"({"client_width":1920,"client_height":1080,"life":{"cx":0.1,"cy":"0.9","r":0.08},)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":{},"es_color":{}})",
       ""},
      {R"({"client_width":1920,"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08},)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":[0,1,2,3,4,5,6],"mana_color":{},"es_color":{}})",
       "", "invalid length 7"},
      {R"({"client_width":1920,"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08},)"
       R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":null,"mana_color":{},"es_color":{}})",
       ""},
      {"{}", ""},
      {"[]", ""},
      {R"("layout")", ""},
      {"7", ""},
      {"true", ""},
  };
  for (const auto& c : cases) {
    // Names the failing input, since the rows of the table have no names of their own.
    SCOPED_TRACE(c.input);
    auto r = read_text(c.input);
    if (c.output.empty()) {
      ASSERT_FALSE(r.ok());
      if (c.reason != nullptr) {
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << r.error();
      }
      // A refused input has no layout, and going on would read a value that r does not hold.
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->has_value());
    // One star opens the Result and the other the optional inside it; both were checked just
    // above.
    std::string out = write_text(**r);
    EXPECT_EQ(out, c.output);
    auto again = read_text(out);
    ASSERT_TRUE(again.ok()) << again.error();
    ASSERT_TRUE(again->has_value());
    // Comparing the layouts as well as the texts catches a value that the writer cut short, such
    // as lost digits of a number.
    EXPECT_EQ(**again, **r);
  }
}

TEST(HudLayoutJson, NullIsNoLayout) {
  auto r = read_text("null");
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->has_value());
  // As a member of another record an absent layout is written as null.
  EXPECT_EQ(to_json_text(std::optional<HudLayout>{}), "null");
}

TEST(HudLayoutJson, DefaultsOfAMinimalLayout) {
  auto r = read_text(with_required(""));
  ASSERT_TRUE(r.ok()) << r.error();
  const HudLayout& h = **r;
  EXPECT_EQ(h.version, 0u);
  EXPECT_FALSE(h.exact);
  EXPECT_TRUE(h.life_rims.empty());
  EXPECT_TRUE(h.mana_rims.empty());
  EXPECT_FALSE(h.es.has_value());
  EXPECT_EQ(h.client_width, 1920u);
  EXPECT_EQ(h.client_height, 1080u);
  EXPECT_EQ(h.life, (GlobeGeom{0.1, 0.9, 0.08}));
  EXPECT_EQ(h.life_color, HsvRange{});
}

TEST(HudLayoutJson, RepeatedKeyRefusedOnlyWhenReadStrictly) {
  const std::string text = R"({"client_width":1920,"client_height":1080,"life":{"cx":0.1,"cy":0.9,"r":0.08,"r":0.09},)"
                           R"("mana":{"cx":0.9,"cy":0.9,"r":0.08},"life_color":{},"mana_color":{},"es_color":{}})";
  // The repeated key sits inside life, so the refusal has to reach nested objects and not just the
  // top level.
  EXPECT_FALSE(read_text(text, Duplicates::refuse).ok());
  auto lenient = read_text(text, Duplicates::last_wins);
  ASSERT_TRUE(lenient.ok()) << lenient.error();
  EXPECT_EQ((*lenient)->life.r, 0.09);

  // In a settings document only the rule list is lenient.
  const std::string doc = R"({"rules":[],"hud":{"client_width":1920,"client_height":1080,)"
                          R"("life":{"cx":0.1,"cy":0.9,"r":0.08},"mana":{"cx":0.9,"cy":0.9,"r":0.08},)"
                          R"("life_color":{"hue_min":1,"hue_min":2},"mana_color":{},"es_color":{}}})";
  // read_json is called directly, so the refusal comes from parsing, before a layout is built. The
  // repeated hue_min sits under hud, which is not among the lenient names.
  EXPECT_FALSE(read_json(doc, JsonReadOptions{Duplicates::refuse, {"rules"}, false}).ok());
}

TEST(HudLayoutJson, FullLayoutRoundTrips) {
  HudLayout h;
  h.version = kHudLayoutVersion;
  h.exact = true;
  RimPrint print(480);
  // The cast keeps the low eight bits: i = 36 gives 252, and i = 37 gives 259, stored as 3. As 7
  // is odd, the first 256 entries run through every byte value.
  for (std::size_t i = 0; i < print.size(); ++i) print[i] = static_cast<std::uint8_t>(i * 7);
  // The second print is empty and must survive as an empty string instead of dropping out of the
  // list.
  h.life_rims = {print, {}};
  h.mana_rims = {{0x00, 0x0f, 0xf0, 0xff}};
  h.client_width = 2560;
  h.client_height = 1440;
  h.life = {0.08, 0.88, 0.095};
  h.mana = {0.92, 0.88, 0.095};
  h.es = RingGeom{0.118, 0.905, -89, 178, 0.88};
  // This hue range runs from 335 through 0 to 20, so hue_min is the larger number, and reading and
  // writing must not swap the two.
  h.life_color = {335, 20, 0.45f, 1, 0.25f, 1};
  h.mana_color = {200, 250, 0.4f, 1, 0.2f, 1};
  h.es_color = {170, 200, 0.1f, 0.6f, 0.7f, 1};

  std::string out = write_text(h);
  // The saturation was set from the float 0.45f. Widened to double and printed in full it would
  // start 0.44999998, so this holds the writer to the short float form.
  EXPECT_NE(out.find(R"("life_color":{"hue_min":335.0,"hue_max":20.0,"sat_min":0.45,)"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("mana_rims":["000ff0ff"])"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("es":{"r_out":0.118,)"), std::string::npos) << out;
  // Reading with repeats refused also shows that the writer puts out no key twice.
  auto back = read_text(out, Duplicates::refuse);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(**back, h);

  // The indented form of config.json reads back the same.
  JsonWriter indented(JsonLayout::indented);
  write_hud_layout(indented, h);
  // The literal 3 has to agree with kHudLayoutVersion, so a new version number must be entered
  // here too.
  EXPECT_NE(indented.text().find("\n  \"version\": 3,\n"), std::string::npos);
  auto from_file = read_text(indented.text(), Duplicates::refuse);
  ASSERT_TRUE(from_file.ok()) << from_file.error();
  EXPECT_EQ(**from_file, h);

  HudLayout other = h;
  // One byte less in one print must make the layouts unequal; comparing just the number of prints
  // would miss it.
  other.mana_rims[0].pop_back();
  EXPECT_NE(other, h);
  // Starts from h again so that the ring is the sole difference.
  other = h;
  other.es.reset();
  EXPECT_NE(other, h);
  EXPECT_EQ(write_text(other).find("\"es\""), std::string::npos);
}

TEST(RimHex, EncodesLowerCaseAndDecodesLeniently) {
  EXPECT_EQ(bytes_to_hex({}), "");
  EXPECT_EQ(bytes_to_hex({0x0a, 0xff, 0x00, 0x10}), "0aff0010");
  RimPrint full(480, 0x05);
  EXPECT_EQ(bytes_to_hex(full).size(), 960u);

  struct Case {
    const char* text;
    RimPrint bytes;
  };
  // Pairs are cut at fixed places, characters 0 and 1, then 2 and 3, and a pair with a non-hex
  // character is skipped whole. So 0g10 loses 0g and keeps 10, and 0a-f keeps 0a and loses -f. An
  // odd last character, as in abc, is dropped.
  const Case cases[] = {
      {"", {}},         {"0aff", {10, 255}}, {"0AFF", {10, 255}},        {"0aFf", {10, 255}}, {"0g1", {}},
      {"0g10", {0x10}}, {"abc", {0xab}},     {"zz00  ff", {0x00, 0xff}}, {"0a-f", {0x0a}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex_to_bytes(c.text), c.bytes) << c.text;
  }
  EXPECT_EQ(hex_to_bytes(bytes_to_hex(full)), full);
}

TEST(RingFallback, ChosenByExactWhenThereIsNoRing) {
  HudLayout h;
  h.life.r = 0.1;
  h.exact = true;
  RingGeom exact = ring_or_fallback(h);
  // The outer radius is a multiple of the life globe's, 0.1 x 1.244 here and 0.1 x 1.36 in the
  // loose case. It is a computed product, hence the comparison with tolerance, while the other
  // four fields are compared exactly.
  EXPECT_DOUBLE_EQ(exact.r_out, 0.1244);
  EXPECT_EQ(exact.inner_ratio, 0.905);
  EXPECT_EQ(exact.start_deg, -89.0);
  EXPECT_EQ(exact.sweep_deg, 178.0);
  // Not to be confused with the 0.85 that a stored ring gets when its text leaves full_lit out.
  EXPECT_EQ(exact.full_lit, 0.88);

  h.exact = false;
  RingGeom loose = ring_or_fallback(h);
  EXPECT_DOUBLE_EQ(loose.r_out, 0.136);
  EXPECT_EQ(loose.inner_ratio, 0.853);
  EXPECT_EQ(loose.start_deg, -97.0);
  EXPECT_EQ(loose.sweep_deg, 192.0);
  EXPECT_EQ(loose.full_lit, 0.78);

  h.es = RingGeom{0.2, 0.5, 10, 20, 0.3};
  // A stored ring is returned as it is, with nothing scaled by the life radius.
  EXPECT_EQ(ring_or_fallback(h), *h.es);
}

}  // namespace
}  // namespace brindlet
