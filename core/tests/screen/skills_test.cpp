/*
 * Checks how a slot of the skill bar is found on the screen, reduced to a small picture and
 * followed over time. The timing tests feed one SkillSlot a series of pictures at made-up
 * instants; the slot carries its memory from one reading to the next, so the order of the readings
 * and the pauses between them decide the result. skill_reading then turns the slot's state and its
 * ready_at into a verdict. The SkillBar tests send a drawn screen down the same path through
 * evaluate_rules, with a fake platform and meter in place of the real ones.
 */
#include "screen/skills.h"

#include <gtest/gtest.h>

#include "helper/rule_eval.h"
#include "support/tick_fakes.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;
using testing::Canvas;

const Instant t0 = Instant{} + 1h;
Instant at(int ms) { return t0 + std::chrono::milliseconds(ms); }

struct SquareCase {
  std::size_t slot;
  std::uint32_t w, h;
  std::optional<PixelArea> square;
};

// Offsets scale with height / 1080 and count from the right edge. Slot 0 begins 383 pixels from
// that edge at height 1080; at 540 this is 191.5, so in a window 1000 wide x is 808.5, rounded to
// 809. A side that rounds to 7 gives no square, one that rounds to 8 does.
TEST(SkillGeometry, SquaresAreScaledFromTheRightEdgeAndRounded) {
  const SquareCase cases[] = {
      {0, 1920, 1080, PixelArea{1537, 955, 39, 39}},
      {3, 1920, 1080, PixelArea{1435, 1022, 39, 39}},
      {7, 1920, 1080, PixelArea{1639, 1022, 39, 39}},
      {0, 2560, 1440, PixelArea{2049, 1273, 52, 52}},
      {3, 2560, 1440, PixelArea{1913, 1363, 52, 52}},
      {0, 1000, 540, PixelArea{809, 478, 20, 20}},  // 808.5, 477.5 and 19.5 round up
      {0, 3840, 2160, PixelArea{3074, 1910, 78, 78}},
      {0, 484, 1080, PixelArea{101, 955, 39, 39}},  // this slot fits, the bar does not
      {3, 484, 1080, std::nullopt},                 // left edge below 0
      {0, 1920, 200, std::nullopt},                 // side 7.2 rounds to 7
      {0, 1920, 210, PixelArea{1846, 186, 8, 8}},
      {8, 1920, 1080, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " at " << c.w << "x" << c.h);
    EXPECT_EQ(skill_slot_square(c.slot, c.w, c.h), c.square);
  }
  // The box runs from the left edge of slot 3 (1435) to the right edge of slot 7 (1639 + 39 =
  // 1678), hence 243 wide. It needs 485 pixels to the left of the window's right edge, so a width
  // of 484 would put x at -1 and there is no box.
  EXPECT_EQ(skill_bar_box(1920, 1080), (PixelArea{1435, 955, 243, 106}));
  EXPECT_EQ(skill_bar_box(485, 1080), (PixelArea{0, 955, 243, 106}));
  EXPECT_FALSE(skill_bar_box(484, 1080));
  EXPECT_FALSE(skill_bar_box(1920, 200));
  EXPECT_TRUE(skill_bar_box(1920, 210));
}

TEST(SlotPicture, SamplesAtMostFourRowsAndColumnsPerCell) {
  // Red is the column, green the row, blue fixed.
  Canvas big(300, 300);
  for (std::uint32_t y = 0; y < 300; ++y)
    for (std::uint32_t x = 0; x < 300; ++x) big.set(x, y, std::uint8_t(x & 0xff), std::uint8_t(y & 0xff), 7);
  // Cell c covers columns c * 300 / 48 up to the next cell's start, rounded down: cell 0 has
  // columns 0 to 5, cell 3 has 18 to 24. Stepping by 2 keeps both within four samples, and the
  // cell holds their mean.
  const SlotPicture p = slot_picture(big.view());
  auto cell = [&](std::size_t r, std::size_t c, std::size_t k) { return p.bytes[(r * 48 + c) * 3 + k]; };
  EXPECT_EQ(cell(0, 0, 0), 2);   // columns 0, 2, 4
  EXPECT_EQ(cell(0, 1, 0), 8);   // 6, 8, 10
  EXPECT_EQ(cell(0, 3, 0), 21);  // 18, 20, 22, 24: seven columns, four samples
  EXPECT_EQ(cell(3, 0, 1), 21);
  EXPECT_EQ(cell(5, 5, 2), 7);

  // A square smaller than 48: cells repeat pixels.
  Canvas small(39, 39);
  for (std::uint32_t y = 0; y < 39; ++y)
    for (std::uint32_t x = 0; x < 39; ++x) small.set(x, y, std::uint8_t(4 * x), std::uint8_t(4 * y), 100);
  const SlotPicture q = slot_picture(small.view());
  auto qc = [&](std::size_t r, std::size_t c, std::size_t k) { return q.bytes[(r * 48 + c) * 3 + k]; };
  EXPECT_EQ(qc(0, 0, 0), 0);
  EXPECT_EQ(qc(1, 1, 0), 0) << "cell 1 is pixel 0 again";
  EXPECT_EQ(qc(2, 2, 1), 4);
  EXPECT_EQ(qc(47, 47, 0), 152);
  EXPECT_EQ(qc(47, 47, 2), 100);
}

SlotPicture uniform(std::uint8_t v) {
  SlotPicture p;
  std::fill(p.bytes.begin(), p.bytes.end(), v);
  return p;
}

// A darkened icon with a cooldown sweep: the first `k` x 300 cells lighter.
SlotPicture sweep(int k) {
  SlotPicture p = uniform(60);
  // Only the red byte of a cell changes, by 20, so each step of `k` moves the mean difference by
  // 6000 / 6912, about 0.87. The second bound stops at the last of the 48 x 48 cells, which k = 8
  // would pass with 2400.
  for (std::size_t i = 0; i < std::size_t(k) * 300 && i < 2304; ++i) p.bytes[i * 3] = 80;
  return p;
}

TEST(PictureDifference, IsTheMeanAbsoluteByteDifference) {
  EXPECT_DOUBLE_EQ(picture_difference(uniform(10), uniform(10)), 0.0);
  EXPECT_DOUBLE_EQ(picture_difference(uniform(10), uniform(13)), 3.0);
  EXPECT_DOUBLE_EQ(picture_difference(sweep(0), sweep(1)), 20.0 * 300 / 6912);
}

struct SlotReadings : ::testing::Test {
  SkillSlot slot;
  // Shows `picture` every 100 ms from `from` up to and including `to`.
  void show(const SlotPicture& picture, int from, int to) {
    for (int t = from; t <= to; t += 100) read_skill_slot(slot, picture, at(t));
  }
  // Leaves the last reading at 700 ms. A test that goes on from here has to read again by 1700 ms,
  // or the pause counts as a gap and the state falls back to unknown.
  void learn_ready_look() {
    show(uniform(100), 0, 700);
    ASSERT_EQ(slot.state, SkillState::ready);
  }
};

TEST_F(SlotReadings, TheFirstSteadyLookBecomesTheReadyLookAfterSevenTenths) {
  show(uniform(100), 0, 600);
  EXPECT_EQ(slot.state, SkillState::unknown);
  EXPECT_FALSE(slot.reference);
  read_skill_slot(slot, uniform(100), at(700));
  EXPECT_EQ(slot.state, SkillState::ready);
  EXPECT_EQ(slot.reference, uniform(100));

  // A changing picture delays the learning.
  SkillSlot other;
  // Each picture is only 1.0 away from the one before, yet that is enough of a change to keep a
  // look from settling during the whole second.
  for (int t = 0; t <= 1000; t += 100) read_skill_slot(other, uniform(std::uint8_t(t / 100)), at(t));
  EXPECT_EQ(other.state, SkillState::unknown);
}

TEST_F(SlotReadings, ACooldownSweepGoesThroughCoolingAndSetsReadyAt) {
  learn_ready_look();
  std::vector<SkillState> states;
  for (int i = 0; i < 8; ++i) {
    read_skill_slot(slot, sweep(i), at(1000 + 100 * i));
    states.push_back(slot.state);
  }
  // Ready while away until the change after 0.4 s (at 1.4 s) has lasted 0.3 s.
  EXPECT_EQ(states,
            (std::vector<SkillState>{SkillState::ready, SkillState::ready, SkillState::ready, SkillState::ready,
                                     SkillState::ready, SkillState::ready, SkillState::ready, SkillState::cooling}));
  EXPECT_EQ(slot.away_since, at(1000));
  EXPECT_EQ(slot.changing_since, at(1400));
  EXPECT_TRUE(slot.cooled);
  EXPECT_FALSE(slot.ready_at);

  // The return sets ready_at only because `cooled` was set on the way; the tests below come back
  // to the same look without it and get none.
  read_skill_slot(slot, uniform(100), at(2000));
  EXPECT_EQ(slot.state, SkillState::ready);
  EXPECT_EQ(slot.ready_at, at(2000));
  EXPECT_FALSE(slot.away);

  SkillSlots slots;
  slots[4] = slot;
  // The verdict depends on the age of ready_at, yes up to 900 ms, while the second value depends
  // on the state: 1.0 for ready, 0.0 for cooling and dim.
  EXPECT_EQ(skill_reading(slots, 4, at(2900)), (Reading{Verdict::yes, 1.0}));
  EXPECT_EQ(skill_reading(slots, 4, at(2901)), (Reading{Verdict::no, 1.0}));
  EXPECT_EQ(skill_reading(slots, 4, at(1500)), (Reading{Verdict::yes, 1.0})) << "ready_at after now counts as 0 s";

  // Leaving the ready look again clears ready_at.
  read_skill_slot(slot, sweep(0), at(2100));
  EXPECT_FALSE(slot.ready_at);
}

TEST_F(SlotReadings, ASteadyDarkerSlotTurnsDimAndItsReturnSetsNoReadyAt) {
  learn_ready_look();
  show(sweep(0), 1000, 1900);
  EXPECT_EQ(slot.state, SkillState::ready);
  read_skill_slot(slot, sweep(0), at(2000));
  EXPECT_EQ(slot.state, SkillState::dim);
  read_skill_slot(slot, uniform(100), at(2100));
  EXPECT_EQ(slot.state, SkillState::ready);
  EXPECT_FALSE(slot.ready_at);
}

TEST_F(SlotReadings, AReturnWithinSevenTenthsIsNeverCooling) {
  learn_ready_look();
  // The last sweep is at 1500 ms. The change counted from 1400 ms has then lasted 0.1 s of the 0.3
  // s it needs, so 0.4 + 0.3 = 0.7 s away is the earliest a slot can be cooling.
  for (int i = 0; i < 6; ++i) read_skill_slot(slot, sweep(i), at(1000 + 100 * i));
  EXPECT_EQ(slot.state, SkillState::ready);
  EXPECT_FALSE(slot.cooled);
  read_skill_slot(slot, uniform(100), at(1600));
  EXPECT_EQ(slot.state, SkillState::ready);
  EXPECT_FALSE(slot.ready_at);
}

TEST_F(SlotReadings, ABrighterIconIsLearnedAfterSevenTenthsAndADarkerOneAfterAMinute) {
  learn_ready_look();
  show(uniform(200), 1000, 1600);
  EXPECT_EQ(slot.reference, uniform(100)) << "not steady for 0.7 s yet";
  EXPECT_FALSE(slot.away) << "a brighter picture is not `away`";
  read_skill_slot(slot, uniform(200), at(1700));
  EXPECT_EQ(slot.reference, uniform(200));
  EXPECT_EQ(slot.state, SkillState::ready);

  // A darker steady look: dim after 1 s, the new ready look after 60 s.
  show(uniform(150), 2000, 61900);
  // The darker look has been shown since 2000 ms, so the reading at 61900 ms is 59.9 s in and the
  // next one completes the minute.
  EXPECT_EQ(slot.state, SkillState::dim);
  read_skill_slot(slot, uniform(150), at(62000));
  EXPECT_EQ(slot.reference, uniform(150));
  EXPECT_EQ(slot.state, SkillState::ready);
}

TEST_F(SlotReadings, BrighterMeansMoreThan16AboveTheReadyLookCappedAtWhite) {
  show(uniform(250), 0, 700);
  ASSERT_EQ(slot.state, SkillState::ready);
  // With this cap, a uniform ready look of 239 or more has no brighter picture at all: 239 + 16 is
  // already 255. Any change from it is then `away`.
  read_skill_slot(slot, uniform(255), at(800));
  EXPECT_EQ(slot.away, uniform(255)) << "250 + 16 caps at 255, which 255 does not exceed";

  SkillSlot other;
  for (int t = 0; t <= 700; t += 100) read_skill_slot(other, uniform(100), at(t));
  read_skill_slot(other, uniform(116), at(800));
  EXPECT_TRUE(other.away) << "16 above is not brighter";
  SkillSlot third;
  for (int t = 0; t <= 700; t += 100) read_skill_slot(third, uniform(100), at(t));
  read_skill_slot(third, uniform(117), at(800));
  EXPECT_FALSE(third.away) << "17 above is brighter";
}

TEST_F(SlotReadings, AGapOfMoreThanASecondStartsFromUnknown) {
  learn_ready_look();
  read_skill_slot(slot, sweep(0), at(1701));
  EXPECT_EQ(slot.state, SkillState::unknown) << "1001 ms after the last reading";
  EXPECT_EQ(slot.away_since, at(1701));
  EXPECT_EQ(slot.reference, uniform(100)) << "the ready look stays";
  read_skill_slot(slot, uniform(100), at(2701));
  EXPECT_EQ(slot.state, SkillState::ready) << "exactly 1 s is no gap";
}

TEST(SkillReading, UnreadForUnknownSlotsAndSlotsPastTheBar) {
  SkillSlots slots;
  EXPECT_EQ(skill_reading(slots, 0, t0), Reading{});
  slots[1].state = SkillState::cooling;
  EXPECT_EQ(skill_reading(slots, 1, t0), (Reading{Verdict::no, 0.0}));
  slots[2].state = SkillState::dim;
  slots[2].ready_at = t0;
  EXPECT_EQ(skill_reading(slots, 2, t0), (Reading{Verdict::yes, 0.0}));
  EXPECT_EQ(skill_reading(slots, 8, t0), Reading{});
  // Adding one to this index would wrap to 0, a slot on the bar, so the bound has to be tested on
  // the index as given.
  EXPECT_EQ(skill_reading(slots, UINT64_MAX, t0), Reading{});
}

TEST(ResetSkillSlots, KeepsTheReadyLookAndTheCooldownMemory) {
  SkillSlots slots;
  SkillSlot& s = slots[5];
  // Three different pictures, so that a reset which mixed up or kept the wrong one would show.
  // Keeping `reference` is what lets a slot be ready again on the first matching reading, without
  // another 0.7 s of learning.
  s.reference = uniform(1);
  s.settled = uniform(2);
  s.away = uniform(3);
  s.changing_since = t0;
  s.cooled = true;
  s.ready_at = t0;
  s.last_read = t0;
  s.state = SkillState::cooling;
  reset_skill_slots(slots);
  EXPECT_EQ(s.reference, uniform(1));
  EXPECT_FALSE(s.settled);
  EXPECT_FALSE(s.away);
  EXPECT_EQ(s.changing_since, t0);
  EXPECT_TRUE(s.cooled);
  EXPECT_FALSE(s.ready_at);
  EXPECT_FALSE(s.last_read);
  EXPECT_EQ(s.state, SkillState::unknown);
}

// The skill bar drawn on a client picture, read through the tick.
struct SkillBar : ::testing::Test {
  Canvas screen{1920, 1080};
  testing::FakePlatform platform;
  testing::FakeMeter meter;
  EngineStatus status;

  SkillBar() {
    // The meter keeps a pointer, not a copy, so the canvas must live as long as the meter is used;
    // a test may point it at another canvas.
    meter.screen = &screen;
    platform.window = GameWindow{"game", 9, 1920, 1080, true};
    for (std::size_t i = 0; i < 8; ++i) {
      const auto sq = *skill_slot_square(i, 1920, 1080);
      screen.fill(sq.x, sq.y, sq.width, sq.height, std::uint8_t(30 * i), 90, 140);
    }
    HudLayout l;
    l.version = 3;
    l.exact = true;
    l.client_width = 1920;
    l.client_height = 1080;
    l.life = {0.0646, 0.9019, 0.0778};
    l.mana = {0.9354, 0.9019, 0.0778};
    status.hud = l;
    // A page shows the bar: it is read through the tick.
    status.skills_asked_at = at(0);
  }
};

TEST_F(SkillBar, SlotsAreCutFromTheTicksBandAndLearnTheirLook) {
  for (int t = 0; t <= 700; t += 100) evaluate_rules(status, at(t), platform, meter);
  for (const auto& s : status.skill_slots) EXPECT_EQ(s.state, SkillState::ready);
  ASSERT_TRUE(meter.bands.back());
  const PixelArea band = *meter.bands.back();
  for (std::size_t i = 0; i < 8; ++i) {
    const auto sq = *skill_slot_square(i, 1920, 1080);
    EXPECT_GE(sq.y, band.y);
    EXPECT_LE(sq.y + sq.height, band.y + band.height) << "inside the band: no capture of its own";
  }

  // Another window over one corner point of the bar resets every slot.
  platform.covered = {PixelArea{1435 + 229, 955 + 99, 4, 4}};  // (0.95, 0.95) of the box
  // The checked point is at x 1435 + 0.95 * 243 = 1665.85 and y 955 + 0.95 * 106 = 1055.7, inside
  // the 4 x 4 area at 1664, 1054. That area touches slot 7 alone, yet all eight slots are reset.
  evaluate_rules(status, at(800), platform, meter);
  for (const auto& s : status.skill_slots) {
    EXPECT_EQ(s.state, SkillState::unknown);
    EXPECT_TRUE(s.reference);
  }
  platform.covered.clear();
  evaluate_rules(status, at(900), platform, meter);
  for (const auto& s : status.skill_slots) EXPECT_EQ(s.state, SkillState::ready) << "the ready look is known";
}

TEST_F(SkillBar, ASlotWhoseCaptureFailsKeepsItsState) {
  Canvas narrow(1650, 1080);  // slots 2 and 7 (x 1639 to 1678) are not on it
  meter.screen = &narrow;
  for (int t = 0; t <= 700; t += 100) read_skill_bar(status.skill_slots, at(t), *platform.window, meter);
  EXPECT_EQ(status.skill_slots[0].state, SkillState::ready);
  // The window still claims 1920 pixels, so the squares of slots 2 and 7 exist but reach past the
  // canvas at 1650. Their failed captures leave no trace in the slot, and slot 0 is still learned
  // in the same calls.
  EXPECT_EQ(status.skill_slots[2].state, SkillState::unknown);
  EXPECT_FALSE(status.skill_slots[2].last_read);
  EXPECT_EQ(status.skill_slots[7].state, SkillState::unknown);
}

}  // namespace
}  // namespace brindlet
