// The HUD layout: where the life and mana globes and the energy-shield ring
// sit in the game window, which colours fill them, and how the globes' rims
// looked when the layout was made. One JSON form, read from an object by key
// or from an array of the twelve field values, written as an object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_record.h"
#include "rules/meter_settings.h"

namespace brindlet {

// The detection version whose layouts the engine relies on.
inline constexpr std::uint32_t kHudLayoutVersion = 3;

// A globe: centre as shares of the client width (cx) and height (cy), radius
// as a share of the client height.
struct GlobeGeom {
  double cx = 0.0;
  double cy = 0.0;
  double r = 0.0;

  bool operator==(const GlobeGeom&) const = default;
};

// The energy-shield ring around the life globe. Radii as shares of the client
// height (`inner_ratio` of `r_out`); angles in degrees from the direction to
// the right, clockwise on the screen.
struct RingGeom {
  double r_out = 0.0;
  double inner_ratio = 0.0;
  double start_deg = 0.0;
  double sweep_deg = 0.0;
  double full_lit = 0.85;  // also when read without the key

  bool operator==(const RingGeom&) const = default;
};

// The energy-shield ring of a layout that has none of its own, in
// proportions of the life globe.
struct RingProportions {
  double outer_radii = 0.0;  // outer radius in life-globe radii
  double inner_ratio = 0.0;  // inner radius as a share of the outer
  double start_deg = 0.0;
  double sweep_deg = 0.0;
  double full_lit = 0.0;  // the lit share of the directions that reads as full
};

// When the HUD scale was fitted (`exact`): where the game draws the ring, the
// right half of a circle around the life globe less a degree at each end. It
// reads full with 0.88 of its directions lit, a margin for the directions a
// full ring may still miss.
inline constexpr RingProportions kFittedRing{1.244, 0.905, -89.0, 178.0, 0.88};
// When the globes were found by their circles alone: a band further out and
// 14 degrees longer, so that the ring lies within it at whatever scale the
// circles left open; a full ring lights at most 178 of its 192 degrees, hence
// the lower share.
inline constexpr RingProportions kCircleRing{1.36, 0.853, -97.0, 192.0, 0.78};

// A rim fingerprint: rim brightness in 120 directions, 4 bytes each.
using RimPrint = std::vector<std::uint8_t>;

struct HudLayout {
  std::uint32_t version = 0;
  bool exact = false;
  std::vector<RimPrint> life_rims;
  std::vector<RimPrint> mana_rims;
  std::uint32_t client_width = 0;   // required in JSON
  std::uint32_t client_height = 0;  // required in JSON
  GlobeGeom life;                   // required in JSON
  GlobeGeom mana;                   // required in JSON
  std::optional<RingGeom> es;
  HsvRange life_color;  // required in JSON
  HsvRange mana_color;  // required in JSON
  HsvRange es_color;    // required in JSON

  bool operator==(const HudLayout&) const = default;
};

// The ring to measure: the layout's own, or without one kFittedRing or
// kCircleRing around the life globe, chosen by `exact`.
RingGeom ring_or_fallback(const HudLayout& layout);

// Whether a layout's globes can be where the game draws them: both radii in
// 0.04..0.15 and both centre heights in 0.5..1 (inclusive), life centre x
// below 0.3, mana centre x above 0.7. NaN fails every test.
bool hud_is_plausible(const HudLayout& layout);

// Every byte as two lower-case hexadecimal digits.
std::string bytes_to_hex(const RimPrint& bytes);

// Reads two characters at a time; a pair of hexadecimal digits (either case)
// adds a byte, any other pair and a last single character are skipped.
RimPrint hex_to_bytes(std::string_view text);

// Null gives no layout, an object or an array a layout; anything else, and
// any fault inside, is an error.
Result<std::optional<HudLayout>> hud_layout_from_value(const Json& value);

// The layout as one object, keys in declared order, `es` left out when there
// is no ring, fingerprints as hexadecimal texts.
void write_hud_layout(JsonWriter& w, const HudLayout& layout);

template <>
struct JsonFields<GlobeGeom> {
  static constexpr std::string_view name = "GlobeGeom";
  static constexpr auto fields = std::make_tuple(
      json_required("cx", &GlobeGeom::cx), json_required("cy", &GlobeGeom::cy), json_required("r", &GlobeGeom::r));
};

template <>
struct JsonFields<RingGeom> {
  static constexpr std::string_view name = "RingGeom";
  static constexpr auto fields =
      std::make_tuple(json_required("r_out", &RingGeom::r_out), json_required("inner_ratio", &RingGeom::inner_ratio),
                      json_required("start_deg", &RingGeom::start_deg),
                      json_required("sweep_deg", &RingGeom::sweep_deg), json_field("full_lit", &RingGeom::full_lit));
};

// So a layout composes into other records (`std::optional<HudLayout>` reads
// null as none and writes none as null).
template <>
struct JsonCodec<HudLayout> {
  static Result<HudLayout> read(const Json& v);
  static void write(JsonWriter& w, const HudLayout& layout) { write_hud_layout(w, layout); }
};

}  // namespace brindlet
