/*
 * Reads the "now/max" number rows at the lower left and right of the game window and stores them
 * as amounts in EngineStatus. read_numbers captures one strip of the window, find_blobs groups its
 * bright pixels, and read_number_row looks near an expected height for a slash with digits on both
 * sides. Each digit is measured on a grid and compared with the templates. On the left, the rows
 * found and their labels first update the layout, which is remembered between ticks, and the
 * layout then decides which row is life and which is shield.
 */
#include "helper/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "helper/engine_status.h"

namespace brindlet {

namespace {

using namespace std::chrono_literals;

// Lowest brightness that counts as ink when a row's label is measured. Brightness is the smallest
// colour channel of a pixel, so a strongly coloured pixel stays below it.
constexpr std::uint8_t kInkLevel = 110;

// A time that is not in the past counts as zero elapsed, so it can neither end a waiting time nor
// trigger a timeout.
std::chrono::nanoseconds since(Instant now, Instant earlier) {
  if (earlier >= now) return std::chrono::nanoseconds(0);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now - earlier);
}

// round() with halves away from zero, as a non-negative count.
std::int64_t round_count(double v) {
  if (std::isnan(v) || v <= 0.0) return 0;
  return static_cast<std::int64_t>(std::round(v));
}

// The word left of the numbers: its kind and its width over the line height.
void read_label(const BlobMap& map, const Fraction& fraction, NumberRow& row) {
  const Blob& slash = fraction.slash;
  const std::int64_t h = slash.height();
  const std::int64_t left = fraction.left;
  // Searches from 6.5 to 0.4 slash heights left of the first digit. With a height of 20 and the
  // first digit at column 150, that is columns 20 to 141.
  const std::int64_t c0 = std::max<std::int64_t>(left - static_cast<std::int64_t>(std::floor(6.5 * double(h))), 0);
  const std::int64_t c1 = std::max<std::int64_t>(left - static_cast<std::int64_t>(std::floor(0.4 * double(h))), 0);
  const std::int64_t r0 = slash.y0;
  const std::int64_t r1 = std::min<std::int64_t>(slash.y1, map.height);
  row.label_kind = LabelKind::other;
  row.label_ratio = 0.0;
  if (c0 >= c1 || r0 >= r1) return;

  std::int64_t first = -1, last = -1;
  for (std::int64_t x = c0; x < c1; ++x) {
    int inked = 0;
    for (std::int64_t y = r0; y < r1; ++y) {
      if (map.bright(std::uint32_t(x), std::uint32_t(y)) >= kInkLevel) ++inked;
    }
    // A column needs at least three inked pixels, so small specks do not stretch the label's
    // measured width.
    if (inked > 2) {
      if (first < 0) first = x;
      last = x;
    }
  }
  if (first < 0) return;
  const std::int64_t f = last - first + 1;

  // A thin band around the top of the slash, for a height of 20 from one row above it to one row
  // below. The loop counts the columns between 50% and 82% of the label's width that have ink in
  // this band, each at most once.
  const std::int64_t b0 = std::max<std::int64_t>(r0 - round_count(0.06 * double(h)), 0);
  const std::int64_t b1 = std::min<std::int64_t>(r0 + round_count(0.12 * double(h)), map.height);
  const std::int64_t half = static_cast<std::int64_t>(std::floor(0.5 * double(f)));
  const std::int64_t most = static_cast<std::int64_t>(std::floor(0.82 * double(f)));
  std::int64_t j = 0;
  for (std::int64_t x = first + half; x < first + most; ++x) {
    for (std::int64_t y = b0; y < b1; ++y) {
      if (map.bright(std::uint32_t(x), std::uint32_t(y)) >= kInkLevel) {
        ++j;
        break;
      }
    }
  }

  const double fd = double(f), hd = double(h);
  row.label_ratio = fd / hd;
  // Example with a height of 20 and a label 60 wide: the ratio is 3.0 and 19 columns are checked.
  // No inked column gives flat, 1 to 11 give notched, and 12 or more give other. A label of up to
  // 42 or above 72 pixels is other whatever its shape.
  if (fd <= 2.1 * hd || fd > 3.6 * hd) {
    row.label_kind = LabelKind::other;
  } else if (j == 0) {
    row.label_kind = LabelKind::flat;
  } else if (double(j) <= 0.6 * double(most - half)) {
    row.label_kind = LabelKind::notched;
  } else {
    row.label_kind = LabelKind::other;
  }
}

// Keeps a single misread from switching the layout. The first layout is accepted at once; a
// different one must still be proposed 2 seconds after it first came up. If life_ward is proposed
// at 10.0 s while life_shield is set, it takes over at 12.0 s or later. A proposal of the current
// layout in between cancels the wait, a third layout restarts it, and a tick without a proposal
// leaves it running.
void propose(EngineStatus& status, NumberLayout p, Instant now) {
  if (!status.number_layout || *status.number_layout == p) {
    status.number_layout = p;
    status.candidate_since.reset();
  } else if (!status.candidate_since || status.layout_candidate != p) {
    status.layout_candidate = p;
    status.candidate_since = now;
  } else if (since(now, *status.candidate_since) >= 2s) {
    status.number_layout = p;
    status.candidate_since.reset();
  }
}

// Skips the waiting time of propose. The pending candidate is dropped too, so its old start time
// cannot shorten a later wait.
void take(EngineStatus& status, NumberLayout p) {
  status.number_layout = p;
  status.candidate_since.reset();
}

std::optional<Amount> amount_of(const std::optional<NumberRow>& row) {
  if (!row) return std::nullopt;
  return Amount{row->now, row->max};
}

// An empty layout compares unequal to both values, so an unknown layout shows no ward.
bool shows_ward(const std::optional<NumberLayout>& layout) {
  return layout == NumberLayout::life_ward || layout == NumberLayout::life_shield_ward;
}

// Gives the next label to every bright pixel reachable from `start` through
// the 8 neighbours and lists the blob.
void fill_blob(BlobMap& map, std::size_t start, std::vector<std::uint32_t>& stack) {
  const std::uint32_t w = map.width, h = map.height;
  const std::uint8_t* bright = map.brightness.data();
  std::uint32_t* labels = map.labels.data();
  // Labels start at 1 because 0 marks a pixel that belongs to no blob yet.
  const std::uint32_t label = static_cast<std::uint32_t>(map.blobs.size()) + 1;
  const auto sx = static_cast<std::uint32_t>(start % w), sy = static_cast<std::uint32_t>(start / w);
  Blob blob{sx, sy, sx + 1, sy + 1, label};
  labels[start] = label;
  // An explicit stack takes the place of recursion, whose depth would grow with the size of the
  // blob.
  stack.assign(1, static_cast<std::uint32_t>(start));
  while (!stack.empty()) {
    const std::uint32_t at = stack.back();
    stack.pop_back();
    const std::uint32_t px = at % w, py = at / w;
    blob.x0 = std::min(blob.x0, px);
    blob.y0 = std::min(blob.y0, py);
    blob.x1 = std::max(blob.x1, px + 1);
    blob.y1 = std::max(blob.y1, py + 1);
    // The neighbour range is cut at the picture's borders; without that the unsigned px - 1 would
    // wrap around at column 0.
    const std::uint32_t x_lo = px > 0 ? px - 1 : 0, x_hi = px + 1 < w ? px + 1 : px;
    const std::uint32_t y_lo = py > 0 ? py - 1 : 0, y_hi = py + 1 < h ? py + 1 : py;
    for (std::uint32_t ny = y_lo; ny <= y_hi; ++ny) {
      for (std::uint32_t nx = x_lo; nx <= x_hi; ++nx) {
        const std::size_t n = std::size_t(ny) * w + nx;
        if (bright[n] < kBrightLevel || labels[n] != 0) continue;
        // The label is set when the pixel is pushed, not when it is popped, so no pixel enters the
        // stack twice.
        labels[n] = label;
        stack.push_back(static_cast<std::uint32_t>(n));
      }
    }
  }
  map.blobs.push_back(blob);
}

}  // namespace

// The values of each entry are in the order glyph_features produces: 36 grid cells row by row from
// the top, then the width feature. Both must change together. The digits 1, 3 and 4 have two
// entries each, which choose_digit takes into account.
const std::array<DigitTemplate, 13> digit_templates{{
    DigitTemplate{0, {0,  4,  7,  0,  32, 68, 85, 40, 81, 2, 21, 88, 88, 0, 0, 88, 88, 0,  0,
                      86, 83, 29, 26, 59, 20, 64, 53, 6,  0, 1,  0,  0,  0, 0, 0,  0,  150}},
    DigitTemplate{1, {0,  0, 4,  1,  46, 86, 100, 51, 1,  19, 79, 57, 0, 17, 77, 57, 0, 17, 77,
                      57, 0, 17, 77, 57, 0,  9,   40, 43, 0,  0,  0,  0, 0,  0,  0,  0, 82}},
    DigitTemplate{2, {0, 10, 2,  0,  92, 57, 84, 33, 15, 0, 71, 59, 0, 9, 77, 31, 0, 57, 52,
                      0, 71, 61, 21, 21, 50, 50, 50, 48, 0, 0,  0,  0, 0, 0,  0,  0, 117}},
    DigitTemplate{3, {0,   14, 4, 0,  89, 59, 77, 76, 18, 0,  38, 96, 0, 37, 98, 45, 0, 0,  43,
                      100, 0,  0, 30, 97, 26, 46, 90, 59, 41, 31, 0,  0, 0,  0,  0,  0, 100}},
    DigitTemplate{4, {0,  0,  10, 0,  0,  18, 99, 11, 0,  68, 93, 2,  37, 36, 90, 2, 88, 21, 94,
                      22, 52, 50, 96, 51, 0,  0,  91, 12, 0,  0,  32, 4,  0,  0,  0, 0,  134}},
    DigitTemplate{5, {0,  0, 0, 0,  81, 88, 84, 69, 84, 23, 1,  0, 54, 64, 86, 49, 0, 2,  41,
                      97, 0, 0, 36, 99, 20, 36, 89, 60, 38, 40, 8, 1,  0,  0,  0,  0, 101}},
    DigitTemplate{6, {7,   73, 82, 68, 66, 41, 0,  0,  100, 41, 50, 19, 100, 14, 43, 91, 100, 0,  0,
                      100, 78, 39, 21, 69, 14, 61, 53, 7,   0,  0,  0,  0,   0,  0,  0,  0,   133}},
    DigitTemplate{7, {0, 0, 0,  0,  65, 98, 100, 100, 0, 0,  41, 49, 0, 9, 69, 7, 0, 37, 49,
                      0, 3, 72, 14, 0,  39, 51,  0,   0, 17, 4,  0,  0, 0, 0,  0, 0, 117}},
    DigitTemplate{8, {25,  79, 82, 25, 83, 26, 24, 57, 48, 85, 71, 23, 25, 85, 100, 25, 91, 0,  28,
                      100, 96, 7,  21, 88, 25, 63, 57, 14, 0,  0,  0,  0,  0,  0,   0,  0,  133}},
    DigitTemplate{9, {0,   3, 11, 0,  32, 71, 75, 42, 94, 0,  14, 100, 100, 11, 0, 100, 60, 82, 55,
                      100, 0, 0,  16, 91, 50, 32, 75, 32, 19, 50, 23,  0,   0,  0, 0,   0,  133}},
    DigitTemplate{1, {0,   0, 0,  1,  48,  79, 94, 94, 12, 21, 80, 100, 0, 11, 77, 100, 0, 11, 77,
                      100, 0, 11, 77, 100, 0,  9,  68, 88, 0,  0,  0,   0, 0,  0,  0,   0, 62}},
    DigitTemplate{4, {0,  0,  0,  1,  0,  0, 68, 47, 0,  42, 75, 50, 9,  58, 50, 50, 49, 19, 57,
                      51, 73, 54, 88, 78, 0, 1,  60, 50, 0,  0,  29, 29, 0,  0,  0,  0,  141}},
    DigitTemplate{3, {0,  16, 3, 0,  89, 59, 86, 29, 16, 3,  74, 41, 0, 62, 87, 10, 0, 5,  76,
                      67, 0,  0, 67, 67, 29, 60, 84, 20, 42, 22, 0,  0, 0,  0,  0,  0, 117}},
}};

// Drops the fraction. NaN and values up to zero give 0 and large values give the maximum, because
// converting a double outside the target's range is undefined.
std::uint32_t scaled_pixels(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(value);
}

BlobMap find_blobs(const BgraView& picture) {
  BlobMap map;
  const std::uint32_t w = picture.width, h = picture.height;
  map.width = w;
  map.height = h;
  const std::size_t count = std::size_t(w) * h;
  map.brightness.resize(count);
  map.labels.assign(count, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    // Rows are stepped by the stride and not by the width, as a row in memory may be longer than
    // the part being viewed.
    const std::uint8_t* p = picture.pixels + std::size_t(y) * picture.stride;
    std::uint8_t* out = map.brightness.data() + std::size_t(y) * w;
    for (std::uint32_t x = 0; x < w; ++x, p += 4) {
      // Takes the smallest of the three colour channels, so only pixels near white or light grey
      // come out bright. A pixel with the channels 40, 60 and 220 counts as 40.
      const std::uint8_t gb = p[0] < p[1] ? p[0] : p[1];
      out[x] = gb < p[2] ? gb : p[2];
    }
  }

  // fill_blob writes labels into this same storage without resizing it, so both pointers stay
  // valid and the scan skips pixels that were labelled meanwhile.
  const std::uint8_t* bright = map.brightness.data();
  const std::uint32_t* labels = map.labels.data();
  std::vector<std::uint32_t> stack;
  for (std::size_t start = 0;; ++start) {
    while (start < count && (bright[start] < kBrightLevel || labels[start] != 0)) ++start;
    if (start >= count) break;
    fill_blob(map, start, stack);
  }
  return map;
}

// Lays a grid of 4 columns and 9 rows over the glyph's width and the full height of the line, so
// the glyph's vertical place in the line counts as well as its shape. The caller must pass a
// bottom greater than top, since the line height is a divisor.
std::array<double, 37> glyph_features(const BlobMap& map, const Blob& glyph, std::uint32_t top, std::uint32_t bottom) {
  std::array<double, 37> features{};
  const double w = glyph.width();
  const double line = double(bottom) - double(top);
  const double cell_w = w / 4.0, cell_h = line / 9.0;
  // Also accepts a pixel that touches the glyph without belonging to it. This brings in the dim
  // edge that was below the blob threshold, while ink further away, such as that of other glyphs,
  // is left out.
  auto own_near = [&](std::int64_t x, std::int64_t y) {
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        const std::int64_t nx = std::clamp<std::int64_t>(x + dx, 0, std::int64_t(map.width) - 1);
        const std::int64_t ny = std::clamp<std::int64_t>(y + dy, 0, std::int64_t(map.height) - 1);
        if (map.label(std::uint32_t(nx), std::uint32_t(ny)) == glyph.label) return true;
      }
    }
    return false;
  };
  for (int c = 0; c < 36; ++c) {
    const int col = c % 4, row = c / 4;
    const double left = glyph.x0 + col * w / 4.0, right = glyph.x0 + (col + 1) * w / 4.0;
    const double upper = top + row * line / 9.0, lower = top + (row + 1) * line / 9.0;
    const std::int64_t px0 = static_cast<std::int64_t>(std::floor(left));
    // The last pixel column the cell touches: a right edge at 6.0 ends with column 5, one at 6.25
    // with column 6.
    const std::int64_t px1 =
        std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(right)) - 1, std::int64_t(map.width) - 1);
    const std::int64_t py0 = static_cast<std::int64_t>(std::floor(upper));
    const std::int64_t py1 =
        std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(lower)) - 1, std::int64_t(map.height) - 1);
    double sum = 0.0;
    for (std::int64_t y = std::max<std::int64_t>(py0, 0); y <= py1; ++y) {
      // Pixels are weighted by how much of them lies inside the cell. A cell starting at 3.5 takes
      // half of pixel row 3, so small glyphs do not jump between cells.
      const double oh = std::min(double(y + 1), lower) - std::max(double(y), upper);
      if (oh <= 0.0) continue;
      for (std::int64_t x = std::max<std::int64_t>(px0, 0); x <= px1; ++x) {
        const double ow = std::min(double(x + 1), right) - std::max(double(x), left);
        if (ow <= 0.0) continue;
        // Maps brightness to an ink level: 90 and below give 0, 150 gives 50, and 210 and above
        // give 100.
        const double level =
            std::clamp((double(map.bright(std::uint32_t(x), std::uint32_t(y))) - 90.0) / 1.2, 0.0, 100.0);
        if (level <= 0.0 || !own_near(x, y)) continue;
        sum += ow * oh * level;
      }
    }
    const double area = cell_w * cell_h;
    features[std::size_t(c)] = area > 0.0 ? sum / area : 0.0;
  }
  // Puts the glyph's width on a scale similar to the cells: 10 pixels wide on a line of 20 gives
  // 150.
  features[36] = 300.0 * w / line;
  return features;
}

// Accepts the nearest template only when it is close enough and clearly ahead of every other
// digit. With distances of 12.0 and 13.0 for the two templates of 3 and 15.0 for an 8, the lead is
// only 3.0 and nothing is returned; with the 8 at 16.5 the answer is 3.
std::optional<std::uint8_t> choose_digit(const std::array<double, 13>& distances) {
  std::array<std::size_t, 13> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return distances[a] < distances[b]; });
  const std::size_t best = order[0];
  if (!(distances[best] <= 28.0)) return std::nullopt;
  const std::uint8_t digit = digit_templates[best].digit;
  for (std::size_t i : order) {
    // Another template of the same digit is no rival, so it is passed over before the lead is
    // measured.
    if (digit_templates[i].digit == digit) continue;
    if (distances[i] - distances[best] >= 4.0) return digit;
    return std::nullopt;
  }
  return digit;
}

std::optional<std::uint8_t> match_digit(const std::array<double, 37>& features) {
  std::array<double, 13> distances{};
  for (std::size_t t = 0; t < digit_templates.size(); ++t) {
    double sum = 0.0;
    for (std::size_t i = 0; i < 37; ++i) {
      const double d = features[i] - digit_templates[t].values[i];
      sum += d * d;
    }
    // The root of the mean square difference, so the limits in choose_digit are in feature units:
    // a glyph that is off by 10 in every feature has a distance of 10.
    distances[t] = std::sqrt(sum / 37.0);
  }
  return choose_digit(distances);
}

// Gives the whole number or nothing: leaving out one unreadable digit would yield a believable but
// wrong value.
std::optional<std::uint32_t> read_digits(const BlobMap& map, const std::vector<Blob>& glyphs, std::uint32_t top,
                                         std::uint32_t bottom) {
  if (glyphs.empty() || bottom <= top) return std::nullopt;
  std::uint64_t value = 0;
  for (const Blob& glyph : glyphs) {
    value *= 10;
    // The 64-bit value has room for one step past the 32-bit range, so overflow is seen here
    // before another glyph is matched.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const auto digit = match_digit(glyph_features(map, glyph, top, bottom));
    if (!digit) return std::nullopt;
    value += *digit;
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<Fraction> read_fraction(const BlobMap& map, const Blob& slash) {
  const double h = slash.height();
  std::vector<Blob> left, right;
  for (const Blob& b : map.blobs) {
    if (b.label == slash.label) continue;
    const double bh = b.height();
    // Digits must lie within the slash's height, give or take 6%, and be shorter than the slash.
    // For a height of 20 the next line admits blobs 10 to 17 high, so small marks such as commas
    // are skipped.
    if (double(b.y0) < double(slash.y0) - 0.06 * h || double(b.y1) > double(slash.y1) + 0.06 * h) continue;
    if (bh < 0.5 * h || bh > 0.85 * h || double(b.width()) > 3.0 * h) continue;
    // Allows a digit to overlap the slash's box by 12% of its height, as a slanted stroke can
    // reach over its neighbours.
    if (double(b.x1) <= double(slash.x0) + 0.12 * h) left.push_back(b);
    if (double(b.x0) >= double(slash.x1) - 0.12 * h) right.push_back(b);
  }
  // Both sides are sorted outwards from the slash, so the loops below can walk from one glyph to
  // the next and stop at the first wide gap.
  std::stable_sort(left.begin(), left.end(), [](const Blob& a, const Blob& b) { return a.x0 > b.x0; });
  std::stable_sort(right.begin(), right.end(), [](const Blob& a, const Blob& b) { return a.x0 < b.x0; });

  std::vector<Blob> left_chain, right_chain;
  const Blob* prev = &slash;
  for (const Blob& g : left) {
    // A gap of more than half the slash's height ends the number, which keeps the label and other
    // text out of it.
    if (double(prev->x0) - double(g.x1) > 0.5 * h) break;
    left_chain.push_back(g);
    prev = &left_chain.back();
  }
  prev = &slash;
  for (const Blob& g : right) {
    if (double(g.x0) - double(prev->x1) > 0.5 * h) break;
    right_chain.push_back(g);
    prev = &right_chain.back();
  }
  // The left side was collected from the slash outwards. Reversed, it has its highest digit first,
  // as read_digits needs, and its front is the left edge that read_label measures from.
  std::reverse(left_chain.begin(), left_chain.end());
  for (const auto* chain : {&left_chain, &right_chain}) {
    for (const Blob& g : *chain) {
      // A blob this wide is no single digit and may be several that run together. It was let into
      // the chain on purpose: skipping it earlier would have left a shorter, wrong number instead
      // of no result.
      if (double(g.width()) > 0.62 * h) return std::nullopt;
    }
  }
  if (left_chain.empty() || right_chain.empty()) return std::nullopt;
  const auto now = read_digits(map, left_chain, slash.y0, slash.y1);
  if (!now) return std::nullopt;
  const auto max = read_digits(map, right_chain, slash.y0, slash.y1);
  if (!max) return std::nullopt;
  return Fraction{left_chain.size() + right_chain.size(), *now, *max, left_chain.front().x0, slash};
}

// Tries every tall, narrow blob near the given height as the slash, because a 1 or another stroke
// can have the same proportions. The fraction with the most digits wins, and on a tie the later
// blob does. The height y is counted from the top of the strip, and s is the window's scale.
std::optional<NumberRow> read_number_row(const BlobMap& map, double y, double s) {
  std::optional<Fraction> best;
  for (const Blob& b : map.blobs) {
    const double h = b.height();
    if (b.height() < 10 || double(b.width()) > 0.45 * h) continue;
    if (std::abs((double(b.y0) + double(b.y1)) / 2.0 - y) > 6.0 * s) continue;
    auto fraction = read_fraction(map, b);
    if (fraction && (!best || fraction->glyphs >= best->glyphs)) best = fraction;
  }
  if (!best) return std::nullopt;
  NumberRow row;
  row.now = best->now;
  row.max = best->max;
  read_label(map, *best, row);
  return row;
}

void update_number_layout(EngineStatus& status, const NumberLines& lines, Instant now) {
  // Of the four layouts only life_shield_ward uses the top row, so seeing it settles the question
  // without a wait.
  if (lines[0]) {
    status.numbers_seen_at = now;
    take(status, NumberLayout::life_shield_ward);
    return;
  }
  if (!lines[1] && !lines[2]) {
    // The layout outlives up to 30 seconds without any row, so a short gap does not force it to be
    // worked out again.
    if (status.numbers_seen_at && since(now, *status.numbers_seen_at) > 30s) {
      status.number_layout.reset();
      status.numbers_seen_at.reset();
      status.candidate_since.reset();
    }
    return;
  }
  status.numbers_seen_at = now;
  if (!lines[1]) {
    const double r3 = lines[2]->label_ratio;
    // A bottom row alone could also mean that the row above was not read. Only a short label
    // speaks for life_only; a ratio of 0 means no label was found and proves nothing.
    if (r3 > 0.0 && r3 < 2.1) propose(status, NumberLayout::life_only, now);
    return;
  }
  // A middle row without the bottom one leaves the layout as it is, since the decision below rests
  // on the bottom row's label.
  if (!lines[2]) return;
  switch (lines[2]->label_kind) {
    case LabelKind::notched:
      propose(status, NumberLayout::life_shield, now);
      break;
    case LabelKind::other:
      // An unclear label is enough to fill an empty layout but never replaces a known one.
      if (!status.number_layout) take(status, NumberLayout::life_shield);
      break;
    case LabelKind::flat: {
      const double r2 = lines[1]->label_ratio, r3 = lines[2]->label_ratio;
      if (!(r2 > 0.0 && r2 <= 3.6)) break;
      // Compares the two label widths: with a bottom ratio of 3.0 the limit is 2.7, so a middle
      // ratio of 2.0 means life_ward and 2.8 means life_shield_ward.
      const NumberLayout candidate = r2 < 0.9 * r3 ? NumberLayout::life_ward : NumberLayout::life_shield_ward;
      // Only a change between the two ward layouts has to wait. Coming from no layout or one
      // without ward, the flat label is accepted at once.
      if (shows_ward(status.number_layout)) {
        propose(status, candidate, now);
      } else {
        take(status, candidate);
      }
      break;
    }
  }
}

// The same row means different things in different layouts: the middle one is life in life_ward
// but shield in life_shield_ward. Ward is reported only as a flag, and a row that was not read
// leaves its amount empty.
Amounts left_amounts(const std::optional<NumberLayout>& layout, const NumberLines& lines) {
  Amounts out;
  if (!layout) return out;
  switch (*layout) {
    case NumberLayout::life_only:
      out.life = amount_of(lines[2]);
      break;
    case NumberLayout::life_shield:
      out.life = amount_of(lines[1]);
      out.shield = amount_of(lines[2]);
      break;
    case NumberLayout::life_ward:
      out.life = amount_of(lines[1]);
      out.ward = true;
      break;
    case NumberLayout::life_shield_ward:
      out.life = amount_of(lines[0]);
      out.shield = amount_of(lines[1]);
      out.ward = true;
      break;
  }
  return out;
}

// Filters out misread numbers by asking for the same maximum in two readings. After 850/1200, a
// reading of 790/1200 is kept, while 790/1206 gives nothing. The current value may differ freely.
Amounts steady_amounts(const Amounts& now, const Amounts& before) {
  auto steady = [](const std::optional<Amount>& a, const std::optional<Amount>& b) -> std::optional<Amount> {
    if (a && b && a->max == b->max) return a;
    return std::nullopt;
  };
  return Amounts{steady(now.life, before.life), steady(now.shield, before.shield), steady(now.mana, before.mana),
                 now.ward};
}

void read_numbers(EngineStatus& status, Instant now, const GameWindow& window, TickPlatform& platform,
                  TickMeter& meter) {
  const double hgt = window.height;
  const double s = hgt / 1080.0;
  // The strip covers rows 790 to 864 of a window 1080 high, and 1580 to 1728 at a height of 2160.
  const std::uint32_t top = scaled_pixels(790.0 * s);
  const std::uint32_t bottom = scaled_pixels(864.0 * s);
  if (bottom <= top || window.width == 0) return;
  const auto strip = meter.capture(PixelArea{0, top, window.width, bottom - top});
  if (!strip) return;

  const double mid = double(top) + double(bottom - top) / 2.0;
  // Tests the middle of three widths, measured from the window's edge as shares of its height; for
  // 0.3 at a height of 1080 that is 162 pixels in. One covered point is enough to treat the side
  // as hidden.
  auto side_visible = [&](std::initializer_list<double> widths, bool right) {
    for (double share : widths) {
      const double w = share * hgt;
      const double x = right ? double(window.width) - w / 2.0 : w / 2.0;
      if (!point_shows_game(platform, window, x, mid)) return false;
    }
    return true;
  };
  const bool left_visible = side_visible({0.3, 0.225, 0.36}, false);
  const bool right_visible = side_visible({0.17, 0.255, 0.102}, true);

  // Each side gets 260 pixels at a height of 1080 but at most half the strip, so the left and
  // right parts never overlap in a narrow window.
  const std::uint32_t d = std::min(scaled_pixels(260.0 * s), strip->width / 2);
  if (left_visible) {
    NumberLines lines;
    if (d > 0) {
      const BlobMap map = find_blobs(strip->columns(0, d));
      lines = {read_number_row(map, 15.0 * s, s), read_number_row(map, 37.5 * s, s), read_number_row(map, 59.5 * s, s)};
    }
    // Runs even when no row was read, because the 30-second timeout depends on it, and before
    // left_amounts, which needs the layout that fits these rows.
    update_number_layout(status, lines, now);
    const Amounts left = left_amounts(status.number_layout, lines);
    // Copied field by field: left holds no mana, so assigning the whole record would erase the
    // value read from the right side.
    status.amounts.life = left.life;
    status.amounts.shield = left.shield;
    status.amounts.ward = left.ward;
  } else {
    // Nothing can be read while the side is covered, so the amounts become unknown instead of
    // going stale. The layout is not touched, as a covering window says nothing about it, and ward
    // follows the remembered one.
    status.amounts.life.reset();
    status.amounts.shield.reset();
    status.amounts.ward = shows_ward(status.number_layout);
  }
  if (right_visible && d > 0) {
    const BlobMap map = find_blobs(strip->columns(strip->width - d, d));
    // Mana has a single row at the height of the left side's middle one, so it needs no layout.
    status.amounts.mana = amount_of(read_number_row(map, 37.5 * s, s));
  }
}

}  // namespace brindlet
