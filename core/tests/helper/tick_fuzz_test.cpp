// Random pictures and random rule sets through the tick's readers; run under
// the sanitizers, any fault in memory or arithmetic shows up here.
#include <gtest/gtest.h>

#include <random>

#include "helper/rule_eval.h"
#include "screen/skills.h"
#include "support/number_drawing.h"
#include "support/tick_fakes.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;
using testing::Canvas;

TEST(TickFuzz, RandomPicturesReadWithoutFault) {
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 rng(20261231);
  for (int round = 0; round < 200; ++round) {
    std::uniform_int_distribution<std::uint32_t> size(1, 160);
    // Sizes run from 1 x 1 up to 160 x 81, so the readers also meet pictures smaller than a digit
    // or a slot.
    Canvas c(size(rng), size(rng) / 2 + 1);
    // Sparse bright specks, bars and blocks over noise.
    std::uniform_int_distribution<int> byte(0, 255);
    // Halving keeps the noise at 127 or less, while the shapes below are drawn at 100 to 255, so
    // some stand out and some drown.
    for (auto& b : c.bytes) b = std::uint8_t(byte(rng) / 2);
    std::uniform_int_distribution<int> shapes(0, 12);
    for (int s = shapes(rng); s > 0; --s) {
      const std::uint32_t x = rng() % c.width, y = rng() % c.height;
      const std::uint8_t v = std::uint8_t(100 + rng() % 156);
      c.fill(x, y, 1 + rng() % 8, 1 + rng() % 40, v, v, v);
    }
    // The height guard also protects the modulo below: height - 24 is at least 7, so it is neither
    // zero nor wrapped round as an unsigned number, and the 24 rows of text fit.
    if (round % 3 == 0 && c.width > 120 && c.height > 30) {
      testing::draw_fraction(c, std::to_string(rng() % 100000), std::to_string(rng() % 1000), 60,
                             rng() % (c.height - 24), 24);
    }
    const BlobMap map = find_blobs(c.view());
    for (const Blob& b : map.blobs) {
      // Blob bounds are half open: x1 and y1 lie one past the last pixel, so they may equal the
      // width and height.
      ASSERT_LT(b.x0, b.x1);
      ASSERT_LE(b.x1, c.width);
      ASSERT_LE(b.y1, c.height);
    }
    // The rows asked for include places above the picture and far below it. The results are
    // dropped, because only a fault counts here.
    for (double s : {0.25, 1.0, 2.0, 7.5}) {
      for (double y : {-10.0, 0.0, 15.0 * s, 37.5 * s, double(c.height), 1e9}) (void)read_number_row(map, y, s);
    }
    SkillSlot slot;
    (void)slot_picture(c.view());
    // The same slot takes all five readings at random times between 0 and 99999 ms, so time may
    // also run backwards from one reading to the next.
    for (int t = 0; t < 5; ++t)
      read_skill_slot(slot, slot_picture(c.view()), Instant{} + std::chrono::milliseconds(rng() % 100000));
  }
}

Condition random_condition(std::mt19937& rng, int depth) {
  // Below depth 3 all four kinds can come up, from there on only the two leaves, which ends the
  // recursion. Groups get 0 to 2 children, so empty ones occur too.
  switch (depth > 2 ? rng() % 2 : rng() % 4) {
    case 0: {
      GlobeCondition g;
      g.globe = static_cast<Globe>(rng() % 3);
      // Thresholds reach 1.19, above a full globe, and regions can begin at 0.99 and run past the
      // edge.
      g.below = (rng() % 120) / 100.0;
      if (rng() % 3 == 0) g.region = RelativeRegion{(rng() % 100) / 100.0, (rng() % 100) / 100.0, 0.1, 0.1};
      return g;
    }
    case 1:
      // Besides slots 0 to 7 this gives 8, 9 and the largest index, which must not lead to a read
      // outside the slots.
      return SkillCondition{rng() % 3 == 0 ? UINT64_MAX : rng() % 10};
    case 2: {
      AllCondition a;
      for (int i = rng() % 3; i > 0; --i) a.all.push_back(random_condition(rng, depth + 1));
      return a;
    }
    default: {
      AnyCondition a;
      for (int i = rng() % 3; i > 0; --i) a.any.push_back(random_condition(rng, depth + 1));
      return a;
    }
  }
}

TEST(TickFuzz, RandomRuleSetsKeepTheFiringRules) {
  std::mt19937 rng(7);
  const std::uint32_t debounces[] = {0, 1, 2, 3, 50, UINT32_MAX};
  const std::uint64_t cooldowns[] = {0, 16, 1000, 3000, UINT64_MAX / 2, UINT64_MAX};
  for (int round = 0; round < 60; ++round) {
    EngineStatus status;
    testing::FakePlatform platform;
    testing::FakeMeter meter;
    Canvas screen(1280, 720, 20, 20, 20);
    // Half of the rounds have no picture behind the meter, so the tick also runs without a screen
    // to capture from.
    meter.screen = rng() % 2 ? &screen : nullptr;
    status.press_gap = press_gap_of(rng() % 2 ? UINT64_MAX : rng() % 300);
    for (int i = rng() % 8; i > 0; --i) {
      RuleConfig r;
      r.id = "r" + std::to_string(i);  // ids are unique in every saved rule list
      r.name = r.id;
      r.enabled = rng() % 5 != 0;
      r.condition = random_condition(rng, 0);
      r.key = std::uint16_t(rng());
      r.mode = static_cast<RuleMode>(rng() % 4);
      r.debounce_ticks = debounces[rng() % 6];
      r.cooldown_ms = cooldowns[rng() % 6];
      status.rules.push_back(r);
    }
    if (rng() % 2) {
      HudLayout l;
      // A version of 2 or a height of 700 makes the layout stale, so rounds run with a current
      // layout, a stale one or none.
      l.version = rng() % 4 ? 3 : 2;
      l.client_width = 1280;
      l.client_height = rng() % 4 ? 720 : 700;
      l.exact = rng() % 2;
      l.life = {0.06, 0.9, 0.08};
      l.mana = {0.94, 0.9, 0.08};
      if (rng() % 2) l.es = RingGeom{0.1, 0.9, -90, 180, 0.9};
      status.hud = l;
    }
    Instant now = Instant{} + 1h;
    for (int tick = 0; tick < 40; ++tick) {
      // Steps of 0 to 69 ms, so two ticks can fall on the same instant, but time does not go back.
      now += std::chrono::milliseconds(rng() % 70);
      status.armed = rng() % 5 != 0;
      status.keys_blocked = rng() % 6 == 0;
      status.require_foreground = rng() % 2;
      if (rng() % 8 == 0) {
        platform.window.reset();
      } else {
        platform.window = GameWindow{"game", 5, 1280, 720, rng() % 3 != 0};
      }
      const Verdict verdicts[] = {Verdict::no, Verdict::yes, Verdict::unread};
      meter.present = {{Globe::life, verdicts[rng() % 3]}, {Globe::mana, verdicts[rng() % 3]}};
      for (Globe g : {Globe::life, Globe::mana, Globe::energy_shield}) {
        const Verdict v = verdicts[rng() % 3];
        // The verdict and the amount are drawn separately, so they need not agree with a rule's
        // threshold.
        meter.readings[g] = v == Verdict::unread ? Reading{} : Reading{v, (rng() % 101) / 100.0};
      }
      // The fake collects presses over the whole round, so the count before the tick is needed to
      // tell what this tick added.
      const std::size_t presses = platform.presses.size();
      const auto fired = evaluate_rules(status, now, platform, meter);
      ASSERT_EQ(meter.open, 0);
      for (const Fired& f : fired) {
        // Whatever the random rules are, a firing must leave its time in the runtime entry, come
        // from a hit and happen only while the engine is running.
        const RuleRuntime& rt = status.rule_runtime.at(f.rule_id);
        EXPECT_EQ(rt.last_fired, now);
        EXPECT_TRUE(rt.hit);
        EXPECT_EQ(status.watch_state, WatchState::running);
        EXPECT_NE(f.mode, RuleMode::disabled);
      }
      if (platform.presses.size() > presses) {
        // A key may go out only when the game window exists, has focus and keys are not blocked.
        EXPECT_TRUE(platform.window && platform.window->focused && !status.keys_blocked);
        EXPECT_EQ(platform.presses.size(), presses + 1 + (status.press_gap == 0ns ? fired.size() : 0))
            << "one press per tick while the gap holds";
        EXPECT_EQ(status.last_press, now);
      }
      if (!platform.window) {
        EXPECT_TRUE(fired.empty());
      }
    }
  }
}

}  // namespace
}  // namespace brindlet
