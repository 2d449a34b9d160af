/*
 * Checks the path from pixels to the amounts the rules work with. Bright pixels are grouped into
 * blobs, blobs are matched to digit templates, and digits around a slash become a row with the
 * kind of word beside it. The rows of the left side's three lines then decide a layout, which says
 * which line holds life, shield or ward. The last tests run the whole path on a drawn screen
 * through `read_numbers` and `evaluate_rules`, where status carried from tick to tick decides
 * which amounts count as steady.
 */
#include "helper/numbers.h"

#include <gtest/gtest.h>

#include "helper/engine_status.h"
#include "helper/rule_eval.h"
#include "support/number_drawing.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;
using testing::Canvas;
using testing::draw_fraction;
using testing::draw_glyph;
using testing::draw_word;

// An hour past the clock's epoch, so that it differs from a default `Instant`.
const Instant t0 = Instant{} + 1h;

// A pixel is bright when its lowest channel is at least 170. Boxes are left, top, right, bottom
// with the last two exclusive, followed by the blob's label. Labels are one more than the index,
// which leaves 0 for pixels in no blob.
TEST(FindBlobs, GroupsBrightPixelsThroughAllEightNeighbours) {
  Canvas c(8, 6);
  c.set(1, 1, 200, 200, 200);
  c.set(2, 2, 170, 180, 255);  // diagonal neighbour: same blob; min channel 170 is bright
  c.set(3, 1, 255, 255, 169);  // min channel 169: not bright
  c.set(5, 0, 255, 255, 255);
  c.set(6, 4, 255, 255, 255);
  c.set(5, 5, 255, 255, 255);
  const BlobMap map = find_blobs(c.view());
  ASSERT_EQ(map.blobs.size(), 3u);
  EXPECT_EQ(map.blobs[0], (Blob{5, 0, 6, 1, 1})) << "numbered in scan order";
  EXPECT_EQ(map.blobs[1], (Blob{1, 1, 3, 3, 2}));
  // The two pixels (6,4) and (5,5) touch only at a corner, so the box runs over columns 5 to 6 and
  // rows 4 to 5.
  EXPECT_EQ(map.blobs[2], (Blob{5, 4, 7, 6, 3}));
  EXPECT_EQ(map.bright(3, 1), 169);
  EXPECT_EQ(map.label(3, 1), 0u);
  EXPECT_EQ(map.label(2, 2), 2u);
  EXPECT_EQ(map.label(0, 0), 0u);
}

// Each template is drawn at three line heights and must come back as its own digit, so the
// features have to be independent of scale. The line runs from row 10 to 10 + h, the same span the
// glyph was drawn in.
TEST(DrawnTemplates, EveryTemplateReadsAsItsDigit) {
  for (std::uint32_t h : {24u, 36u, 64u}) {
    for (const DigitTemplate& t : digit_templates) {
      Canvas c(120, h + 20);
      draw_glyph(c, t, 10, 10, h);
      const BlobMap map = find_blobs(c.view());
      ASSERT_EQ(map.blobs.size(), 1u);
      EXPECT_EQ(match_digit(glyph_features(map, map.blobs[0], 10, 10 + h)), t.digit) << "height " << h;
    }
  }
}

TEST(GlyphFeatures, MeasureLitShareOfEachCellAndTheWidth) {
  // A solid glyph 8 wide on a line 18 high, covering rows 2 to 15: every
  // pixel has brightness 210 (level 100).
  Canvas c(20, 30);
  c.fill(4, 6, 8, 14, 210, 210, 210);
  const BlobMap map = find_blobs(c.view());
  ASSERT_EQ(map.blobs.size(), 1u);
  // The 36 cells are four across and nine down, numbered row by row, so `f[4]` starts the second
  // row of cells and `f[35]` is the last cell. One cell here is 2 x 2 pixels.
  const auto f = glyph_features(map, map.blobs[0], 4, 22);  // line 4 .. 22, cells 2 rows high
  EXPECT_DOUBLE_EQ(f[0], 0.0) << "rows 4, 5 are above the glyph";
  EXPECT_DOUBLE_EQ(f[4], 100.0);
  EXPECT_DOUBLE_EQ(f[31], 100.0) << "rows 18, 19";
  EXPECT_DOUBLE_EQ(f[35], 0.0);
  // The feature after the cells is the width against the line height, times 300: 8 / 18 gives
  // about 133.3.
  EXPECT_DOUBLE_EQ(f[36], 300.0 * 8 / 18);

  // Dim pixels next to the glyph count; a pixel of another blob does not.
  Canvas d(20, 30);
  d.fill(4, 6, 8, 14, 210, 210, 210);
  d.fill(4, 4, 8, 1, 150, 150, 150);  // row 4, far from the glyph (row 6): 0
  d.fill(4, 5, 8, 1, 150, 150, 150);  // row 5, touching it: level 50
  const BlobMap dm = find_blobs(d.view());
  // The pixels at 150 are below the limit for bright, so they form no blob and the glyph is still
  // the first one. The first cell covers rows 4 and 5, at levels 0 and 50, which average to 25.
  const auto g = glyph_features(dm, dm.blobs[0], 4, 22);
  EXPECT_DOUBLE_EQ(g[0], 25.0) << "one of the cell's two rows at level 50";
}

// Takes one distance per template, and the smallest wins. Both limits are inclusive: 28.0 against
// 32.0 passes, while a margin of 3.9 or a distance of 28.01 gives no digit.
TEST(ChooseDigit, NeedsAtMost28AndAMarginOf4ToAnotherDigit) {
  // The templates not named are set to 99, too far away to win or to narrow the margin.
  auto table = [](std::size_t best, double d, std::size_t other, double od) {
    std::array<double, 13> out;
    out.fill(99.0);
    out[best] = d;
    out[other] = od;
    return out;
  };
  // Templates: 1 is "1", 10 is the second "1", 3 is "3", 12 the second "3".
  EXPECT_EQ(choose_digit(table(1, 28.0, 3, 32.0)), 1);
  EXPECT_FALSE(choose_digit(table(1, 28.0, 3, 31.9)));
  EXPECT_FALSE(choose_digit(table(1, 28.01, 3, 40.0)));
  EXPECT_EQ(choose_digit(table(1, 10.0, 10, 10.5)), 1) << "the other form of the same digit does not block";
  EXPECT_EQ(choose_digit(table(12, 5.0, 3, 5.0)), 3);
  // Two templates of the same digit tie at 7.0, so the margin is measured to template 0: 10.9 is
  // 3.9 away and blocks, 11.0 is exactly 4 away and does not.
  std::array<double, 13> tie;
  tie.fill(50.0);
  tie[3] = 7.0;
  tie[12] = 7.0;
  tie[0] = 10.9;
  EXPECT_FALSE(choose_digit(tie));
  tie[0] = 11.0;
  EXPECT_EQ(choose_digit(tie), 3);
}

struct RowCase {
  std::string now, max;
  std::uint32_t h;
};

// The slash's centre may lie up to about 6 pixels from the expected line, times the scale: 5.9 is
// found and 6.1 is not at scale 1, and 11.9 is found at scale 2. One of the numbers is 4294967295,
// the largest that fits in 32 bits.
TEST(ReadNumberRow, ReadsDrawnFractions) {
  const RowCase cases[] = {
      {"1234", "1234", 24}, {"500", "1000", 36}, {"7", "98765", 40}, {"4294967295", "1", 30}, {"0", "0", 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now + "/" + c.max);
    Canvas canvas(700, 100);
    draw_fraction(canvas, c.now, c.max, 400, 30, c.h);
    const BlobMap map = find_blobs(canvas.view());
    const double centre = 30 + c.h / 2.0;
    auto row = read_number_row(map, centre + 5.9, 1.0);
    ASSERT_TRUE(row);
    EXPECT_EQ(std::to_string(row->now), c.now);
    EXPECT_EQ(std::to_string(row->max), c.max);
    EXPECT_EQ(row->label_kind, LabelKind::other) << "no word";
    EXPECT_EQ(row->label_ratio, 0.0);
    EXPECT_FALSE(read_number_row(map, centre + 6.1, 1.0)) << "the slash's centre is too far from the line";
    EXPECT_TRUE(read_number_row(map, centre + 11.9, 2.0)) << "the window grows with the scale";
  }
}

// In the first three cases the whole row is given up rather than returned with one number missing
// or cut short. In the last, the stray glyph is merely left out.
TEST(ReadNumberRow, GivesNothingForBrokenLines) {
  {
    SCOPED_TRACE("a number past 32 bits");
    Canvas c(700, 100);
    draw_fraction(c, "4294967296", "1", 400, 30, 30);
    EXPECT_FALSE(read_number_row(find_blobs(c.view()), 45, 1.0));
  }
  {
    SCOPED_TRACE("digits on the right only");
    Canvas c(700, 100);
    draw_fraction(c, "", "1234", 400, 30, 24);
    EXPECT_FALSE(read_number_row(find_blobs(c.view()), 42, 1.0));
  }
  {
    SCOPED_TRACE("a wide glyph next to the slash");
    Canvas c(700, 100);
    draw_fraction(c, "12", "34", 400, 30, 24);
    const BlobMap good = find_blobs(c.view());
    // Shows that the row reads before the block is added, so that the failure below comes from the
    // block.
    ASSERT_TRUE(read_number_row(good, 42, 1.0));
    // The limit is 0.62 x 24 = 14.88 columns. The block covers columns 381 to 396, just left of
    // the slash drawn at 400.
    c.fill(400 - 3 - 16, 33, 16, 17, 255, 255, 255);  // 16 > 0.62 x 24, right of the "12"
    EXPECT_FALSE(read_number_row(find_blobs(c.view()), 42, 1.0));
  }
  {
    SCOPED_TRACE("a gap wider than half a line ends the chain");
    Canvas c(700, 100);
    draw_fraction(c, "1", "2", 400, 30, 24);
    // Half a line is 12 columns here. If the chain jumped the gap, the number would read 91 and
    // not 1.
    draw_glyph(c, testing::template_of('9'), 300, 30, 24);  // far left of the "1"
    auto row = read_number_row(find_blobs(c.view()), 42, 1.0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->now, 1u);
  }
}

struct WordCase {
  std::uint32_t width;
  std::uint32_t notch;
  LabelKind kind;
};

// The kind depends on the word's width against the line height and on its notch. At height 30 a
// width of 63 is exactly 2.1 and still `other`, 64 is `flat`, 108 is exactly 3.6 and still `flat`,
// and 109 is too wide. For the notch, 16 of 28 columns is 57 % and passes, while 17 is 61 % and
// does not.
TEST(ReadNumberRow, TellsTheWordBesideTheNumbers) {
  const std::uint32_t h = 30;
  const WordCase cases[] = {
      // Flat between 2.1 and 3.6 line heights (63 and 108 columns at 30).
      {90, 0, LabelKind::flat},
      {108, 0, LabelKind::flat},
      {64, 0, LabelKind::flat},
      {63, 0, LabelKind::other},
      {109, 0, LabelKind::other},
      {40, 0, LabelKind::other},
      // Notched up to 60 % of the band's columns (28 at 90: 16; 32 at 100: 19).
      {90, 1, LabelKind::notched},
      {90, 16, LabelKind::notched},
      {90, 17, LabelKind::other},
      {100, 19, LabelKind::notched},
      {100, 20, LabelKind::other},
  };
  for (const auto& w : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << w.width << " notch " << w.notch);
    Canvas c(700, 100);
    const std::uint32_t left = draw_fraction(c, "123", "456", 400, 30, h);
    // The word is placed by the column `draw_fraction` returned, so it stays next to the numbers
    // whatever their width.
    draw_word(c, left, 30, h, w.width, w.notch);
    auto row = read_number_row(find_blobs(c.view()), 45, 1.0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->now, 123u);
    EXPECT_EQ(row->label_kind, w.kind);
    // The ratio is reported even when the kind is `other`.
    EXPECT_DOUBLE_EQ(row->label_ratio, double(w.width) / h);
  }
}

// The numbers are the same in each row, so only the word's ratio and kind vary between steps.
NumberRow row(double ratio, LabelKind kind) { return NumberRow{100, 200, ratio, kind}; }

struct LayoutStep {
  int at_ms;
  NumberLines lines;
  std::optional<NumberLayout> expected;
};

constexpr auto LO = NumberLayout::life_only;
constexpr auto LS = NumberLayout::life_shield;
constexpr auto LW = NumberLayout::life_ward;
constexpr auto LSW = NumberLayout::life_shield_ward;

// The status carries over from step to step, so the order and the times of the steps are part of
// each case.
void run(EngineStatus& status, const std::vector<LayoutStep>& steps) {
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at_ms);
    update_number_layout(status, s.lines, t0 + std::chrono::milliseconds(s.at_ms));
    EXPECT_EQ(status.number_layout, s.expected);
  }
}

// A change proposed at 100 ms is still pending at 2099 and taken at 2100, two full seconds later.
// At 2200 the ratio 2.0 is below 0.9 x 3.0 = 2.7 and decides at once, while 2.8 only proposes. The
// step at 2400 proposes something else, so the wait starts over: without that restart the layout
// would change at 4300, 2 s after the first proposal, and not at 6300.
TEST(NumberLayoutMachine, FirstReadingsDecideAtOnceLaterOnesAfterTwoSeconds) {
  const auto flat = row(3.0, LabelKind::flat);
  const auto notched = row(3.0, LabelKind::notched);
  const auto other = row(1.0, LabelKind::other);
  const auto short_word = row(1.5, LabelKind::other);
  EngineStatus status;
  run(status, {
                  {0, {std::nullopt, std::nullopt, short_word}, LO},  // life only, from unknown at once
                  {100, {std::nullopt, other, notched}, LO},          // life_shield proposed
                  {2099, {std::nullopt, other, notched}, LO},
                  {2100, {std::nullopt, other, notched}, LS},                   // 2 s without a break
                  {2200, {std::nullopt, row(2.0, LabelKind::flat), flat}, LW},  // flat: R2 < 0.9 R3, at once
                  {2300, {std::nullopt, row(2.8, LabelKind::flat), flat}, LW},  // proposes life_shield_ward
                  {2400, {std::nullopt, std::nullopt, short_word}, LW},         // a different proposal restarts
                  {4300, {std::nullopt, row(2.8, LabelKind::flat), flat}, LW},
                  {6300, {std::nullopt, row(2.8, LabelKind::flat), flat}, LSW},
                  {6400, {std::nullopt, other, other}, LSW},         // known: other changes nothing
                  {6500, {other, std::nullopt, std::nullopt}, LSW},  // line 1 read: at once
              });
  EXPECT_EQ(status.numbers_seen_at, t0 + 6500ms);
  // Once a layout is decided no proposal may stay pending, or its old start time could count
  // towards a later one.
  EXPECT_FALSE(status.candidate_since);
}

// With no layout known, doubtful lines leave it unknown instead of guessing: a third line without
// a number, without a word, or with an `other` word of ratio 2.1, where 1.5 was short enough for
// `life_only` in the test above.
TEST(NumberLayoutMachine, OtherWordsAndMissingLines) {
  const auto other = row(1.0, LabelKind::other);
  EngineStatus status;
  run(status, {
                  {0, {std::nullopt, other, std::nullopt}, std::nullopt},  // line 3 without a number
                  {10, {std::nullopt, std::nullopt, row(0.0, LabelKind::other)}, std::nullopt},  // no word
                  {20, {std::nullopt, std::nullopt, row(2.1, LabelKind::other)}, std::nullopt},
                  {30, {std::nullopt, row(3.7, LabelKind::flat), row(3.0, LabelKind::flat)}, std::nullopt},
                  {40, {std::nullopt, other, other}, LS},  // unknown: life_shield at once
                  {50, {other, other, other}, LSW},
              });
  EXPECT_EQ(status.numbers_seen_at, t0 + 50ms);
}

// The limit is measured from the last time numbers were seen, and ticks without numbers do not
// move that time. At exactly 30 s the layout stays, and 1 ms later both it and the time are
// cleared, so the next reading decides from unknown again.
TEST(NumberLayoutMachine, ThirtySecondsWithoutNumbersForgetTheLayout) {
  EngineStatus status;
  const NumberLines none{};
  update_number_layout(status, {row(1, LabelKind::other), std::nullopt, std::nullopt}, t0);
  ASSERT_EQ(status.number_layout, LSW);
  update_number_layout(status, none, t0 + 30s);
  EXPECT_EQ(status.number_layout, LSW) << "30 s keep it";
  EXPECT_EQ(status.numbers_seen_at, t0);
  update_number_layout(status, none, t0 + 30s + 1ms);
  EXPECT_FALSE(status.number_layout);
  EXPECT_FALSE(status.numbers_seen_at);
  update_number_layout(status, none, t0 + 90s);
  EXPECT_FALSE(status.number_layout);
}

TEST(NumberAmounts, FollowTheLayoutTable) {
  const NumberLines lines{NumberRow{1, 10, 0, LabelKind::other}, NumberRow{2, 20, 0, LabelKind::other},
                          NumberRow{3, 30, 0, LabelKind::other}};
  EXPECT_EQ(left_amounts(std::nullopt, lines), Amounts{});
  EXPECT_EQ(left_amounts(LO, lines), (Amounts{Amount{3, 30}, std::nullopt, std::nullopt, false}));
  EXPECT_EQ(left_amounts(LS, lines), (Amounts{Amount{2, 20}, Amount{3, 30}, std::nullopt, false}));
  EXPECT_EQ(left_amounts(LW, lines), (Amounts{Amount{2, 20}, std::nullopt, std::nullopt, true}));
  EXPECT_EQ(left_amounts(LSW, lines), (Amounts{Amount{1, 10}, Amount{2, 20}, std::nullopt, true}));
  EXPECT_EQ(left_amounts(LSW, NumberLines{}), (Amounts{std::nullopt, std::nullopt, std::nullopt, true}));
}

// An amount passes when the tick before had one with the same max. The current value may differ,
// so 500 then 480 of 1000 gives 480, while a max going from 50 to 60 drops the shield. The ward
// flag is taken from the current reading unchanged.
TEST(NumberAmounts, SteadyOnlyWhenReadTwiceWithTheSameMax) {
  const Amounts before{Amount{500, 1000}, Amount{10, 50}, Amount{3, 9}, false};
  const Amounts now{Amount{480, 1000}, Amount{10, 60}, std::nullopt, true};
  EXPECT_EQ(steady_amounts(now, before), (Amounts{Amount{480, 1000}, std::nullopt, std::nullopt, true}));
  EXPECT_EQ(steady_amounts(before, Amounts{}), (Amounts{std::nullopt, std::nullopt, std::nullopt, false}));
}

// The numbers strip of a 3840 x 2160 client (s = 2): rows 1580 to 1727.
struct NumbersStep : ::testing::Test {
  Canvas screen{3840, 2160};
  EngineStatus status;
  testing::FakePlatform platform;
  testing::FakeMeter meter;
  GameWindow window{"game", 1, 3840, 2160, true};

  // The meter holds a pointer to the canvas, so whatever a test draws later is what it captures.
  NumbersStep() { meter.screen = &screen; }

  void draw_left(int line, const std::string& now, const std::string& max, std::uint32_t word, std::uint32_t notch) {
    const double centres[] = {30, 75, 119};
    const std::uint32_t h = 36;
    const auto top = static_cast<std::uint32_t>(1580 + centres[line] - h / 2.0);
    const std::uint32_t left = draw_fraction(screen, now, max, 320, top, h);
    if (word) draw_word(screen, left, top, h, word, notch);
  }
};

TEST_F(NumbersStep, ReadsBothSidesFromOneStripCapture) {
  draw_left(1, "1234", "1234", 90, 0);
  draw_left(2, "500", "1000", 100, 8);  // notched: energy shield
  draw_fraction(screen, "77", "120", 3320 + 300, 1580 + 75 - 18, 36);
  read_numbers(status, t0, window, platform, meter);
  // Both sides must come out of a single capture: 148 rows from 1580 end at row 1727.
  EXPECT_EQ(meter.captures, std::vector<PixelArea>{(PixelArea{0, 1580, 3840, 148})});
  // No layout was known, so the notched word decides at once; life is then read from the middle
  // line and shield from the bottom one.
  EXPECT_EQ(status.number_layout, LS);
  EXPECT_EQ(status.amounts, (Amounts{Amount{1234, 1234}, Amount{500, 1000}, Amount{77, 120}, false}));
  EXPECT_EQ(status.numbers_seen_at, t0);
}

TEST_F(NumbersStep, ACoveredSideGivesNoAmountsAndKeepsTheLayout) {
  draw_left(0, "900", "1000", 0, 0);
  draw_left(1, "40", "80", 0, 0);
  draw_fraction(screen, "77", "120", 3320 + 300, 1580 + 75 - 18, 36);
  read_numbers(status, t0, window, platform, meter);
  // A number on the top line is enough for `life_shield_ward`, even without words.
  EXPECT_EQ(status.number_layout, LSW);
  EXPECT_EQ(status.amounts, (Amounts{Amount{900, 1000}, Amount{40, 80}, Amount{77, 120}, true}));

  // The middle one of the right side's test points: 0.255 x 2160 wide.
  status.amounts = Amounts{};
  // Half of 0.255 x 2160 is 275.4, which puts the point at column 3564.6, inside the covered
  // columns 3564 to 3567. Only mana is lost; the left side still reads.
  platform.covered = {PixelArea{3840 - 276, 1650, 4, 8}};
  read_numbers(status, t0 + 1s, window, platform, meter);
  EXPECT_EQ(status.amounts, (Amounts{Amount{900, 1000}, Amount{40, 80}, std::nullopt, true}));

  // The widest of the left side's points: 0.36 x 2160 wide, centre at 388.
  status.amounts = Amounts{};
  platform.covered = {PixelArea{386, 1650, 4, 8}};
  read_numbers(status, t0 + 2s, window, platform, meter);
  EXPECT_EQ(status.amounts, (Amounts{std::nullopt, std::nullopt, Amount{77, 120}, true}));
  EXPECT_EQ(status.number_layout, LSW);
  EXPECT_EQ(status.numbers_seen_at, t0 + 1s) << "a covered side does not count as seen";
}

// An amount reaches the globe readings only from the second tick that shows it with the same max,
// whereas the status shows it straight away. `steady_seen` gets one entry per tick, in order.
TEST_F(NumbersStep, TheTickHandsOnlySteadyAmountsToTheGlobeReadings) {
  HudLayout layout;
  layout.version = 3;
  layout.exact = true;
  layout.client_width = 3840;
  layout.client_height = 2160;
  layout.life = {0.0646, 0.9019, 0.0778};
  layout.mana = {0.9354, 0.9019, 0.0778};
  status.hud = layout;
  RuleConfig life;
  life.id = "life";
  life.name = "Life";
  life.key = 0x31;
  status.rules = {life};
  platform.window = window;
  draw_left(0, "500", "1000", 0, 0);

  evaluate_rules(status, t0, platform, meter);
  ASSERT_EQ(meter.steady_seen.size(), 1u);
  EXPECT_FALSE(meter.steady_seen[0].life) << "not read in the tick before";
  // The layout is decided within the first tick, so the ward flag is already set while life is
  // still missing.
  EXPECT_TRUE(meter.steady_seen[0].ward);
  EXPECT_EQ(status.amounts.life, (Amount{500, 1000}));

  evaluate_rules(status, t0 + 33ms, platform, meter);
  EXPECT_EQ(meter.steady_seen[1].life, (Amount{500, 1000}));

  // Blacks out the old digits first; drawn over, they would merge with the new ones into
  // unreadable blobs.
  screen.fill(0, 1580, 520, 148, 0, 0, 0);
  draw_left(0, "480", "900", 0, 0);
  evaluate_rules(status, t0 + 66ms, platform, meter);
  EXPECT_FALSE(meter.steady_seen[2].life) << "the max changed";
  EXPECT_EQ(status.amounts.life, (Amount{480, 900})) << "the status shows this tick's numbers";
}

// Numbers are on the canvas, but without a picture none may be reported and no layout decided.
TEST_F(NumbersStep, NoStripPictureLeavesTheAmountsCleared) {
  draw_left(0, "900", "1000", 0, 0);
  meter.screen = nullptr;
  read_numbers(status, t0, window, platform, meter);
  EXPECT_EQ(status.amounts, Amounts{});
  EXPECT_FALSE(status.number_layout);
}

}  // namespace
}  // namespace brindlet

namespace brindlet {
namespace {

// Missing amounts are written as null rather than left out, so the four keys are present in both
// texts. The largest 32-bit value must come out unsigned.
TEST(AmountsJson, MissingAmountsAreNull) {
  EXPECT_EQ(to_json_text(Amounts{}), R"({"life":null,"shield":null,"mana":null,"ward":false})");
  EXPECT_EQ(to_json_text(Amounts{Amount{500, 1000}, std::nullopt, Amount{0, 4294967295u}, true}),
            R"({"life":{"now":500,"max":1000},"shield":null,"mana":{"now":0,"max":4294967295},"ward":true})");
}

}  // namespace
}  // namespace brindlet
