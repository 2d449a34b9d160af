/*
 * Tests colours against a hue, saturation and value band, and converts the meter tuning to and
 * from JSON through a private mirror record whose member defaults serve as the missing-key values,
 * so they can differ from those of a default-constructed tuning.
 */
#include "rules/meter_settings.h"

namespace brindlet {

// Saturation and value use negated tests, so a NaN in either fails. With hue_min 350 and hue_max
// 10, hue 355 passes the first half of the last line, 5 the second, and 180 neither.
bool hsv_in_band(const HsvRange& band, float hue, float sat, float val) {
  if (!(band.sat_min <= sat && sat <= band.sat_max)) return false;
  if (!(band.val_min <= val && val <= band.val_max)) return false;
  if (band.hue_min <= band.hue_max) return band.hue_min <= hue && hue <= band.hue_max;
  return hue >= band.hue_min || hue <= band.hue_max;
}

namespace {

// The tuning as it stands in JSON: the same fields with the defaults a
// missing key takes.
struct StoredTuning {
  double strip_width = 0.3;
  double min_row_coverage = 0.35;
  std::uint32_t max_gap_rows = 4;
  double top_inset = 0.0;
  double bottom_inset = 0.04;
  double pale_top = kPaleTopWhenMissing;
};

}  // namespace

template <>
struct JsonFields<StoredTuning> {
  static constexpr std::string_view name = "MeterTuning";
  static constexpr auto fields = std::make_tuple(
      json_field("strip_width", &StoredTuning::strip_width),
      json_field("min_row_coverage", &StoredTuning::min_row_coverage),
      json_field("max_gap_rows", &StoredTuning::max_gap_rows), json_field("top_inset", &StoredTuning::top_inset),
      json_field("bottom_inset", &StoredTuning::bottom_inset), json_field("pale_top", &StoredTuning::pale_top));
};

Result<MeterTuning> JsonCodec<MeterTuning>::read(const Json& v) {
  auto stored = read_as<StoredTuning>(v);
  if (!stored) return std::move(stored).take_error();
  const StoredTuning& s = *stored;
  // Filled by position: swapping two doubles in either struct would still compile and silently
  // exchange their values.
  return MeterTuning{s.strip_width, s.min_row_coverage, s.max_gap_rows, s.top_inset, s.bottom_inset, s.pale_top};
}

void JsonCodec<MeterTuning>::write(JsonWriter& w, const MeterTuning& t) {
  write_as(w, StoredTuning{t.strip_width, t.min_row_coverage, t.max_gap_rows, t.top_inset, t.bottom_inset, t.pale_top});
}

}  // namespace brindlet
