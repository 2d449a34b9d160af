/*
 * Turns HUD layouts into JSON and back, tests whether their globes sit in believable places, and
 * supplies ring geometry when a layout has none. Reading fills a StoredLayout through its
 * JsonFields table, then JsonCodec<HudLayout>::read decodes the rim texts and copies the other
 * fields across. Writing works straight from the HudLayout with the keys spelled out by hand, so
 * the table, the copy and the writer must change together. Reading does not run hud_is_plausible,
 * so a layout that parses can still fail that test.
 */
#include "screen/hud_layout.h"

namespace brindlet {

namespace {

bool within(double value, double low, double high) { return value >= low && value <= high; }

bool globe_plausible(const GlobeGeom& globe) { return within(globe.r, 0.04, 0.15) && within(globe.cy, 0.5, 1.0); }

// The layout as it stands in JSON, fingerprints still as texts.
struct StoredLayout {
  std::uint32_t version = 0;
  bool exact = false;
  std::vector<std::string> life_rims;
  std::vector<std::string> mana_rims;
  std::uint32_t client_width = 0;
  std::uint32_t client_height = 0;
  GlobeGeom life;
  GlobeGeom mana;
  std::optional<RingGeom> es;
  HsvRange life_color;
  HsvRange mana_color;
  HsvRange es_color;
};

// The -1 lets hex_to_bytes tell a bad character from the digit 0.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Keeps one print per text, in order, even when a text decodes to no bytes.
std::vector<RimPrint> decode_all(const std::vector<std::string>& texts) {
  std::vector<RimPrint> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back(hex_to_bytes(t));
  return out;
}

void write_rims(JsonWriter& w, const std::vector<RimPrint>& rims) {
  w.begin_array();
  for (const auto& r : rims) w.string(bytes_to_hex(r));
  w.end_array();
}

}  // namespace

bool hud_is_plausible(const HudLayout& layout) {
  return globe_plausible(layout.life) && globe_plausible(layout.mana) && layout.life.cx < 0.3 && layout.mana.cx > 0.7;
}

// The order of the entries matters as well as their keys: a layout given as an array is matched by
// position.
template <>
struct JsonFields<StoredLayout> {
  static constexpr std::string_view name = "HudLayout";
  static constexpr auto fields = std::make_tuple(
      json_field("version", &StoredLayout::version), json_field("exact", &StoredLayout::exact),
      json_field("life_rims", &StoredLayout::life_rims), json_field("mana_rims", &StoredLayout::mana_rims),
      json_required("client_width", &StoredLayout::client_width),
      json_required("client_height", &StoredLayout::client_height), json_required("life", &StoredLayout::life),
      json_required("mana", &StoredLayout::mana), json_field("es", &StoredLayout::es),
      json_required("life_color", &StoredLayout::life_color), json_required("mana_color", &StoredLayout::mana_color),
      json_required("es_color", &StoredLayout::es_color));
};

RingGeom ring_or_fallback(const HudLayout& layout) {
  if (layout.es) return *layout.es;
  const RingProportions& p = layout.exact ? kFittedRing : kCircleRing;
  // Only the outer radius scales with the globe, since the inner one is a ratio of it: a fitted
  // layout with life.r 0.1 gets r_out 0.1244.
  return RingGeom{p.outer_radii * layout.life.r, p.inner_ratio, p.start_deg, p.sweep_deg, p.full_lit};
}

std::string bytes_to_hex(const RimPrint& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0f];
  }
  return out;
}

RimPrint hex_to_bytes(std::string_view text) {
  RimPrint out;
  out.reserve(text.size() / 2);
  // Pairs stay at fixed positions, so a bad one does not shift the rest: "a1zz0F" gives the bytes
  // 161 and 15. Writing the test as i + 1 also keeps an empty text from wrapping below zero.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = hex_digit(text[i]);
    int lo = hex_digit(text[i + 1]);
    if (hi >= 0 && lo >= 0) out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

Result<HudLayout> JsonCodec<HudLayout>::read(const Json& v) {
  auto stored = read_as<StoredLayout>(v);
  if (!stored) return std::move(stored).take_error();
  StoredLayout& s = *stored;
  HudLayout out;
  out.version = s.version;
  out.exact = s.exact;
  // A damaged text yields a shorter print, not an error.
  out.life_rims = decode_all(s.life_rims);
  out.mana_rims = decode_all(s.mana_rims);
  out.client_width = s.client_width;
  out.client_height = s.client_height;
  out.life = s.life;
  out.mana = s.mana;
  out.es = s.es;
  out.life_color = s.life_color;
  out.mana_color = s.mana_color;
  out.es_color = s.es_color;
  return out;
}

Result<std::optional<HudLayout>> hud_layout_from_value(const Json& value) {
  return read_as<std::optional<HudLayout>>(value);
}

void write_hud_layout(JsonWriter& w, const HudLayout& layout) {
  w.begin_object();
  w.key("version");
  w.unsigned_integer(layout.version);
  w.key("exact");
  w.boolean(layout.exact);
  w.key("life_rims");
  write_rims(w, layout.life_rims);
  w.key("mana_rims");
  write_rims(w, layout.mana_rims);
  w.key("client_width");
  w.unsigned_integer(layout.client_width);
  w.key("client_height");
  w.unsigned_integer(layout.client_height);
  w.key("life");
  write_as(w, layout.life);
  w.key("mana");
  write_as(w, layout.mana);
  // A missing key reads back as no ring, so ring_or_fallback still picks the proportions after a
  // round trip.
  if (layout.es) {
    w.key("es");
    write_as(w, *layout.es);
  }
  w.key("life_color");
  write_as(w, layout.life_color);
  w.key("mana_color");
  write_as(w, layout.mana_color);
  w.key("es_color");
  write_as(w, layout.es_color);
  w.end_object();
}

}  // namespace brindlet
