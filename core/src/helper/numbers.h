// Reading the pool numbers the game can show just above the globes: one to
// three "now/max" lines over the life globe (life, energy shield, ward) and
// one over the mana globe. Bright pixels are grouped into blobs, a slash is
// looked for on each line, the digits beside it are matched against built-in
// templates, and the word left of the numbers tells which line is which.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/json_record.h"
#include "screen/readings.h"
#include "screen/tick_inputs.h"

namespace brindlet {

// One 8-connected group of bright pixels; the box is [x0, x1) x [y0, y1).
struct Blob {
  std::uint32_t x0 = 0;
  std::uint32_t y0 = 0;
  std::uint32_t x1 = 0;
  std::uint32_t y1 = 0;
  std::uint32_t label = 0;  // from 1, in the order of discovery

  std::uint32_t width() const { return x1 - x0; }
  std::uint32_t height() const { return y1 - y0; }
  bool operator==(const Blob&) const = default;
};

struct BlobMap {
  std::vector<std::uint8_t> brightness;  // min(R, G, B) per pixel
  std::vector<std::uint32_t> labels;     // 0 for a pixel in no blob
  std::vector<Blob> blobs;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  std::uint8_t bright(std::uint32_t x, std::uint32_t y) const { return brightness[std::size_t(y) * width + x]; }
  std::uint32_t label(std::uint32_t x, std::uint32_t y) const { return labels[std::size_t(y) * width + x]; }
};

// A pixel belongs to a blob from this brightness on.
inline constexpr std::uint8_t kBrightLevel = 170;

enum class LabelKind : std::uint8_t { flat, notched, other };

// What one text line gave.
struct NumberRow {
  std::uint32_t now = 0;
  std::uint32_t max = 0;
  double label_ratio = 0.0;  // word width / line height; 0 without a word
  LabelKind label_kind = LabelKind::other;

  bool operator==(const NumberRow&) const = default;
};

// Which left-hand lines hold life and shield, and whether ward is shown.
enum class NumberLayout : std::uint8_t { life_only, life_shield, life_ward, life_shield_ward };

struct DigitTemplate {
  std::uint8_t digit;
  std::array<double, 37> values;  // 36 cells row by row, then the width value
};

extern const std::array<DigitTemplate, 13> digit_templates;

BlobMap find_blobs(const BgraView& picture);

// The line centred at height y (pixels from the top) at scale s.
std::optional<NumberRow> read_number_row(const BlobMap& map, double y, double s);

struct Fraction {
  std::size_t glyphs = 0;
  std::uint32_t now = 0;
  std::uint32_t max = 0;
  std::uint32_t left = 0;  // left edge of the leftmost digit
  Blob slash;
};

std::optional<Fraction> read_fraction(const BlobMap& map, const Blob& slash);

// The number written by the glyphs (left to right) on the line from `top` to
// `bottom`; nothing when a glyph matches no digit or the value overflows.
std::optional<std::uint32_t> read_digits(const BlobMap& map, const std::vector<Blob>& glyphs, std::uint32_t top,
                                         std::uint32_t bottom);

// The 37 features of a glyph on the line from `top` to `bottom`.
std::array<double, 37> glyph_features(const BlobMap& map, const Blob& glyph, std::uint32_t top, std::uint32_t bottom);

// The digit for the distances to the templates (in table order): the best
// when it is at most 28 and the nearest template of another digit is at
// least 4 farther.
std::optional<std::uint8_t> choose_digit(const std::array<double, 13>& distances);

std::optional<std::uint8_t> match_digit(const std::array<double, 37>& features);

struct EngineStatus;

using NumberLines = std::array<std::optional<NumberRow>, 3>;

// The layout of the left-hand lines after this tick's reading of lines 1 to 3
// (the left side being visible); updates `number_layout`, `numbers_seen_at`,
// `layout_candidate` and `candidate_since`.
void update_number_layout(EngineStatus& status, const NumberLines& lines, Instant now);

// Life, shield and ward of the left side under a layout.
Amounts left_amounts(const std::optional<NumberLayout>& layout, const NumberLines& lines);

// Each of life, shield and mana only when read now and before with the same
// max; ward as read now.
Amounts steady_amounts(const Amounts& now, const Amounts& before);

// The numbers step of a tick with a HUD layout: captures the strip over the
// globes, reads both sides and sets `amounts` and the layout fields. The
// amounts must have been cleared before.
void read_numbers(EngineStatus& status, Instant now, const GameWindow& window, TickPlatform& platform,
                  TickMeter& meter);

// A scaled pixel count: clamped to 0 .. 4294967295, fraction dropped.
std::uint32_t scaled_pixels(double value);

}  // namespace brindlet
