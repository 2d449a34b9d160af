// Settings records for reading a globe from a picture of the game: the colour
// band of a globe's liquid, the knobs of the fill measurement, and a rectangle
// of the client area in relative units. Each has one JSON form, read from an
// object by key or from an array of its field values, written as an object.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "base/json_record.h"

namespace brindlet {

// A band of colours in the HSV model, hue in degrees, the rest 0 to 1. The
// default band lets every colour through. A band whose `hue_min` exceeds its
// `hue_max` wraps through 0 degrees.
struct HsvRange {
  float hue_min = 0.0f;
  float hue_max = 360.0f;
  float sat_min = 0.0f;
  float sat_max = 1.0f;
  float val_min = 0.0f;
  float val_max = 1.0f;

  bool operator==(const HsvRange&) const = default;
};

// Whether a colour given as hue (degrees), saturation and value lies in the
// band; every bound is inclusive.
bool hsv_in_band(const HsvRange& band, float hue, float sat, float val);

// The knobs of the fill measurement. A default-constructed record is the
// standard tuning (0.3, 0.35, 4, 0, 0.04, 0.07). When read from JSON, a key
// that is missing takes its own default instead, which differs in `pale_top`:
// a stored tuning without `pale_top` reads it as 0.
struct MeterTuning {
  double strip_width = 0.3;
  double min_row_coverage = 0.35;
  std::uint32_t max_gap_rows = 4;
  double top_inset = 0.0;
  double bottom_inset = 0.04;
  double pale_top = 0.07;

  bool operator==(const MeterTuning&) const = default;
};

// `pale_top` of a tuning read from JSON without that key.
inline constexpr double kPaleTopWhenMissing = 0.0;

// A rectangle of the client area: x and width as shares of the client width,
// y and height as shares of its height. Every field is required in JSON.
struct RelativeRegion {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;

  bool operator==(const RelativeRegion&) const = default;
};

template <>
struct JsonFields<HsvRange> {
  static constexpr std::string_view name = "HsvRange";
  static constexpr auto fields =
      std::make_tuple(json_field("hue_min", &HsvRange::hue_min), json_field("hue_max", &HsvRange::hue_max),
                      json_field("sat_min", &HsvRange::sat_min), json_field("sat_max", &HsvRange::sat_max),
                      json_field("val_min", &HsvRange::val_min), json_field("val_max", &HsvRange::val_max));
};

template <>
struct JsonFields<RelativeRegion> {
  static constexpr std::string_view name = "RelativeRegion";
  static constexpr auto fields =
      std::make_tuple(json_required("x", &RelativeRegion::x), json_required("y", &RelativeRegion::y),
                      json_required("width", &RelativeRegion::width), json_required("height", &RelativeRegion::height));
};

// Read with the per-key defaults (`pale_top` 0 when missing); written with all
// six keys.
template <>
struct JsonCodec<MeterTuning> {
  static Result<MeterTuning> read(const Json& v);
  static void write(JsonWriter& w, const MeterTuning& t);
};

// Field by field, floats by value: a NaN equals nothing, +0 equals -0.
inline bool tuning_eq(const MeterTuning& a, const MeterTuning& b) { return a == b; }
inline bool color_band_eq(const HsvRange& a, const HsvRange& b) { return a == b; }

}  // namespace brindlet
