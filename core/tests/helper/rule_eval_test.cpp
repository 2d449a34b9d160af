/*
 * Drives the rule engine tick by tick with a fake platform and a fake meter, and checks which
 * rules fire, which keys go out and what is left in the status. Most tests set rules and scripted
 * readings on a shared fixture and run ticks at chosen offsets from a fixed instant, so no real
 * time passes. The engine keeps streaks, last firings, the last press and the game state in the
 * status between ticks, so the order of ticks within a test matters. Loops that reuse the fixture
 * for independent cases reset that state first. The last part covers pixel geometry, skill slots
 * and extreme counts.
 */
#include "helper/rule_eval.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/tick_fakes.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;
using testing::FakeMeter;
using testing::FakePlatform;

// One hour past the clock's zero point, so that tests can also name instants before the first
// tick, such as t0 - 1h for an old streak.
const Instant t0 = Instant{} + 1h;

// The amounts lie on either side of the default threshold of 0.5. An unread result carries no
// amount at all, which is different from a miss.
constexpr Reading kHit{Verdict::yes, 0.2};
constexpr Reading kMiss{Verdict::no, 0.8};
constexpr Reading kUnread{Verdict::unread, std::nullopt};

// With the defaults a rule fires on every tick that hits: one tick of debounce, no cooldown. The
// key 0x31 and the bell are fixed here, and later checks of presses and of the whole Fired record
// rely on them.
RuleConfig rule(std::string id, RuleMode mode, std::uint32_t debounce = 1, std::uint64_t cooldown_ms = 0,
                double below = 0.5, Globe globe = Globe::life) {
  RuleConfig r;
  r.id = id;
  r.name = "Rule " + id;
  r.mode = mode;
  r.debounce_ticks = debounce;
  r.cooldown_ms = cooldown_ms;
  r.key = 0x31;
  r.sound = Sound::bell;
  GlobeCondition c;
  c.globe = globe;
  c.below = below;
  r.condition = c;
  return r;
}

// Counts as current only while version 3 and the client size match the tick's window, so the
// default size has to stay equal to that of the fixture's window.
HudLayout standard_layout(std::uint32_t w = 1920, std::uint32_t h = 1080) {
  HudLayout l;
  l.version = 3;
  l.exact = true;
  l.client_width = w;
  l.client_height = h;
  l.life = {0.0646, 0.9019, 0.0778};
  l.mana = {0.9354, 0.9019, 0.0778};
  return l;
}

// googletest builds a new fixture for every test, so state leaks only between the cases of a loop
// inside one test.
struct Tick : ::testing::Test {
  EngineStatus status;
  FakePlatform platform;
  FakeMeter meter;

  Tick() {
    status.armed = true;
    status.press_gap = 150ms;
    // Window 77 is the target that the press checks expect, and its size decides whether a layout
    // is current.
    platform.window = GameWindow{"PathOfExile.exe", 77, 1920, 1080, true};
  }
  // The offset counts from t0, not from the tick before, so a caller can repeat an instant or jump
  // ahead by years.
  std::vector<Fired> at(std::chrono::nanoseconds offset) {
    auto out = evaluate_rules(status, t0 + offset, platform, meter);
    EXPECT_EQ(meter.open, 0) << "every tick's capture cache is closed";
    return out;
  }
  // The offsets (tick index) at which the rule fired over `count` ticks.
  std::vector<int> fired_ticks(int count, std::chrono::milliseconds step) {
    std::vector<int> out;
    // Index 0 is the tick at t0 itself. A second call starts again at t0, so old runtime entries
    // have to be cleared before it.
    for (int i = 0; i < count; ++i) {
      if (!at(i * step).empty()) out.push_back(i);
    }
    return out;
  }
};

// The first firing is the first tick i with i + 1 >= debounce and i * step >= (debounce - 1) * 16
// ms. For debounce 3 every 10 ms, 32 ms are needed: tick 3 is at 30 ms, so tick 4 fires. A
// debounce of 0 acts like 1.
struct DebounceCase {
  std::uint32_t debounce;
  int step_ms;
  int first_fire;
};

TEST_F(Tick, DebounceNeedsTicksAndSixteenMillisecondsPerExtraTick) {
  const DebounceCase cases[] = {
      {0, 33, 0}, {1, 33, 0}, {1, 1, 0}, {2, 10, 2}, {2, 16, 1}, {3, 33, 2}, {3, 10, 4}, {3, 16, 2}, {5, 4, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "debounce " << c.debounce << " every " << c.step_ms << " ms");
    // The cases share the rule id, so without this the endless cooldown of the case before would
    // block the next one.
    status.rule_runtime.clear();
    status.rules = {rule("a", RuleMode::alert_only, c.debounce, UINT64_MAX)};
    meter.readings[Globe::life] = kHit;
    // Twenty ticks reach index 19, enough for the slowest case: debounce 5 every 4 ms needs 64 ms,
    // which is tick 16.
    auto ticks = fired_ticks(20, std::chrono::milliseconds(c.step_ms));
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), c.first_fire);
    EXPECT_EQ(ticks.size(), 1u) << "a cooldown of u64::max never ends";
  }
}

TEST_F(Tick, AnUnreadOrMissedTickStartsTheStreakAgain) {
  status.rules = {rule("a", RuleMode::alert_only, 3)};
  // With a debounce of 3 the streak runs 1, 2, 0, 1, 2, 0, 1, 2, 3, so only the last tick fires.
  // At 40 ms a tick the 32 ms are long over by then, so the count decides.
  const Reading script[] = {kHit, kHit, kUnread, kHit, kHit, kMiss, kHit, kHit, kHit};
  std::vector<int> fired;
  for (int i = 0; i < 9; ++i) {
    meter.readings[Globe::life] = script[i];
    if (!at(i * 40ms).empty()) fired.push_back(i);
    const RuleRuntime& rt = status.rule_runtime.at("a");
    if (script[i].verdict == Verdict::unread) {
      EXPECT_EQ(rt.streak, 0u);
      EXPECT_FALSE(rt.value);
      EXPECT_FALSE(rt.hit);
      EXPECT_EQ(rt.streak_since, t0 + 0ms) << "unread keeps the start of the last streak";
    }
    // Unlike an unread tick, a miss keeps its amount and moves the start of the streak to the tick
    // itself.
    if (script[i].verdict == Verdict::no) {
      EXPECT_EQ(rt.streak_since, t0 + i * 40ms);
      EXPECT_EQ(rt.value, 0.8);
    }
  }
  EXPECT_EQ(fired, std::vector<int>{8});
}

struct CooldownCase {
  std::uint64_t cooldown_ms;
  std::vector<int> fires;  // ticks 30 ms apart
};

TEST_F(Tick, CooldownCountsFromTheLastFiring) {
  // A cooldown is over once the elapsed time equals it: 60 ms frees tick 2, while 61 ms has to
  // wait for tick 3 at 90 ms. The last two values are too large for a signed 64-bit count of
  // nanoseconds and must act as endless, not wrap round to a short wait.
  const CooldownCase cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7}},
      {60, {0, 2, 4, 6}},
      {61, {0, 3, 6}},
      {100, {0, 4}},
      {UINT64_MAX, {0}},
      {std::uint64_t(std::numeric_limits<std::int64_t>::max()), {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cooldown_ms);
    status.rule_runtime.clear();
    status.rules = {rule("a", RuleMode::alert_only, 1, c.cooldown_ms)};
    meter.readings[Globe::life] = kHit;
    EXPECT_EQ(fired_ticks(8, 30ms), c.fires);
  }
}

TEST_F(Tick, HugeCooldownStillNeverEndsAfterAges) {
  status.rules = {rule("a", RuleMode::alert_only, 1, UINT64_MAX)};
  meter.readings[Globe::life] = kHit;
  EXPECT_EQ(at(0ms).size(), 1u);
  // 200 years still fit in 64-bit nanoseconds, whose limit is about 292 years, so the offset
  // itself does not overflow.
  EXPECT_TRUE(at(std::chrono::hours(24 * 365 * 200)).empty());
}

TEST_F(Tick, ThePressGapHoldsBackOtherPressingRules) {
  // All three rules watch the same globe. Their different thresholds let the test change the
  // reading of one rule alone through by_level further down.
  status.rules = {rule("a", RuleMode::auto_press, 1, 0, 0.5), rule("b", RuleMode::auto_press, 1, 0, 0.4),
                  rule("c", RuleMode::alert_only, 1, 0, 0.3)};
  // This code does not fit in one byte, so the later press check also shows that the key is passed
  // on at full width.
  status.rules[1].key = 0x232;
  meter.readings[Globe::life] = kHit;
  auto first = at(0ms);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].rule_id, "a");
  EXPECT_EQ(first[1].rule_id, "c") << "an alert-only rule is not held back by the gap";
  ASSERT_EQ(platform.presses.size(), 1u);
  EXPECT_EQ(platform.presses[0], (std::pair<std::uint64_t, std::uint16_t>{77, 0x31}));
  EXPECT_EQ(status.rule_runtime.at("b").streak, 1u) << "a held-back rule keeps its streak";
  EXPECT_FALSE(status.rule_runtime.at("b").last_fired);

  // Ticks 50 ms apart: the gap has passed at 150 ms. Rule a is first in list
  // order and takes the key again; b waits for the next gap.
  std::vector<std::string> order;
  for (int i = 1; i <= 6; ++i) {
    for (const Fired& f : at(i * 50ms)) {
      // Rule c has no cooldown and is not bound by the gap, so its alerts are left out of the list
      // of presses.
      if (f.mode != RuleMode::alert_only) order.push_back(f.rule_id + "@" + std::to_string(i * 50));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a@150", "a@300"}));

  // With `a` quiet, `b` presses 150 ms after the last press.
  meter.by_level[0.5] = kMiss;
  auto later = at(450ms);
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[0].rule_id, "b");
  EXPECT_EQ(later[0].key, 0x232);
  EXPECT_EQ(platform.presses.back(), (std::pair<std::uint64_t, std::uint16_t>{77, 0x232}));
  EXPECT_EQ(status.last_press, t0 + 450ms);
}

TEST_F(Tick, AnEndlessPressGapAllowsOnePressOnly) {
  status.press_gap = press_gap_of(UINT64_MAX);
  status.rules = {rule("a", RuleMode::both)};
  meter.readings[Globe::life] = kHit;
  EXPECT_EQ(at(0ms).size(), 1u);
  // A rule of mode both that is held back by the gap does not fire at all. It does not fall back
  // to a plain alert, as it does when keys are blocked.
  EXPECT_TRUE(at(std::chrono::hours(24 * 365 * 100)).empty());
  EXPECT_EQ(platform.presses.size(), 1u);
}

struct KeyCase {
  const char* name;
  bool keys_blocked;
  bool foreground;
  bool require_foreground;
  // For alert_only, both, auto_press: fired mode, or disabled for "not fired".
  RuleMode alert, both, press;
  WatchState watch;
};

TEST_F(Tick, KeysGoOnlyToTheGameInFront) {
  constexpr RuleMode none = RuleMode::disabled;
  constexpr RuleMode A = RuleMode::alert_only, B = RuleMode::both, P = RuleMode::auto_press;
  // The third row shows that blocked keys stand in for focus: the game is not in front although
  // that is required, yet alerts still fire. In the last row keys are not blocked, so the whole
  // tick waits for focus.
  const KeyCase cases[] = {
      {"game in front", false, true, true, A, B, P, WatchState::running},
      {"own typing under way", true, true, true, A, A, none, WatchState::running},
      {"own window in front", true, false, true, A, A, none, WatchState::running},
      {"other program, foreground not required", false, false, false, A, A, none, WatchState::running},
      {"other program, foreground required", false, false, true, none, none, none, WatchState::waiting_for_focus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status.rule_runtime.clear();
    // Each case runs at the same instant t0, and the check below expects no last press unless this
    // case made one.
    status.last_press.reset();
    platform.presses.clear();
    // With the usual gap, the press by "both" would hold back "press" in the same tick, and the
    // first case could not show two presses.
    status.press_gap = 0ns;
    status.keys_blocked = c.keys_blocked;
    status.require_foreground = c.require_foreground;
    platform.window->focused = c.foreground;
    status.rules = {rule("alert", RuleMode::alert_only), rule("both", RuleMode::both),
                    rule("press", RuleMode::auto_press)};
    meter.readings[Globe::life] = kHit;
    auto fired = at(0ms);
    EXPECT_EQ(status.watch_state, c.watch);
    std::map<std::string, RuleMode> modes;
    for (const Fired& f : fired) modes[f.rule_id] = f.mode;
    auto mode_of = [&](const char* id) { return modes.count(id) ? modes[id] : none; };
    EXPECT_EQ(mode_of("alert"), c.alert);
    EXPECT_EQ(mode_of("both"), c.both);
    EXPECT_EQ(mode_of("press"), c.press);
    const bool pressed = c.press == P;
    EXPECT_EQ(platform.presses.size(), std::size_t(pressed) + std::size_t(c.both == B));
    // A rule that could not press keeps no last firing, so its cooldown does not start for a key
    // that was not sent.
    EXPECT_EQ(status.rule_runtime.at("press").last_fired.has_value(), pressed);
    EXPECT_EQ(status.last_press.has_value(), pressed);
  }
}

TEST_F(Tick, DisarmedRulesReadButNeverFireThenFireWhenArmed) {
  status.armed = false;
  status.rules = {rule("a", RuleMode::both, 3, 0)};
  meter.readings[Globe::life] = kHit;
  // The streak grows while disarmed, so by the time the engine is armed the debounce of 3 is
  // already met and the first armed tick fires.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(at(i * 33ms).empty());
  EXPECT_EQ(status.watch_state, WatchState::disarmed);
  const RuleRuntime& rt = status.rule_runtime.at("a");
  EXPECT_EQ(rt.value, 0.2);
  EXPECT_TRUE(rt.hit);
  EXPECT_EQ(rt.streak, 5u);
  EXPECT_TRUE(platform.presses.empty());

  status.armed = true;
  auto fired = at(200ms);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], (Fired{"a", "Rule a", 0.2, 0x31, RuleMode::both, Sound::bell}));
  EXPECT_EQ(platform.presses.size(), 1u);
}

// The mode and the enabled flag differ: a rule of mode disabled is still measured, while one with
// enabled set to false is skipped.
TEST_F(Tick, ARuleModeDisabledIsReadButNeverFires) {
  status.rules = {rule("a", RuleMode::disabled)};
  meter.readings[Globe::life] = kHit;
  EXPECT_TRUE(at(0ms).empty());
  EXPECT_TRUE(status.rule_runtime.at("a").hit);
}

TEST_F(Tick, ADisabledRuleKeepsItsValueAndLosesItsStreak) {
  // A debounce of 5 keeps the rule from firing, so the two ticks only build a streak that
  // switching it off must reset.
  status.rules = {rule("a", RuleMode::alert_only, 5)};
  meter.readings[Globe::life] = kHit;
  at(0ms);
  at(20ms);
  status.rules[0].enabled = false;
  const int measured = meter.measured;
  at(40ms);
  const RuleRuntime& rt = status.rule_runtime.at("a");
  EXPECT_EQ(rt.streak, 0u);
  EXPECT_FALSE(rt.hit);
  EXPECT_EQ(rt.value, 0.2);
  EXPECT_EQ(meter.measured, measured) << "a disabled rule is not read";
}

TEST_F(Tick, LosingTheGameWindowClearsReadingsButKeepsTheLastFiring) {
  status.rules = {rule("a", RuleMode::alert_only, 1, 1000)};
  meter.readings[Globe::life] = kHit;
  ASSERT_EQ(at(0ms).size(), 1u);
  // Fills the fields that losing the window has to clear, so that the checks below do not pass on
  // defaults.
  status.amounts.life = Amount{10, 20};
  status.number_layout = NumberLayout::life_shield;
  status.numbers_seen_at = t0;
  status.candidate_since = t0;
  status.globes_missing_since = t0;
  status.skill_slots[3].state = SkillState::ready;
  status.skill_slots[3].reference = SlotPicture{};

  platform.window.reset();
  EXPECT_TRUE(at(100ms).empty());
  EXPECT_EQ(status.watch_state, WatchState::no_game);
  EXPECT_EQ(status.game_state, GameState::not_started);
  const RuleRuntime& rt = status.rule_runtime.at("a");
  EXPECT_FALSE(rt.value);
  EXPECT_FALSE(rt.hit);
  EXPECT_EQ(rt.streak, 0u);
  EXPECT_EQ(rt.last_fired, t0);
  EXPECT_EQ(status.amounts, Amounts{});
  EXPECT_FALSE(status.number_layout);
  EXPECT_FALSE(status.numbers_seen_at);
  EXPECT_FALSE(status.candidate_since);
  EXPECT_FALSE(status.globes_missing_since);
  EXPECT_EQ(status.skill_slots[3].state, SkillState::unknown);
  EXPECT_TRUE(status.skill_slots[3].reference) << "the ready look is kept";
  EXPECT_EQ(meter.ticks, 1) << "no capture cache without a window";

  // Disarmed wins over a missing window: the state changes from no_game although there is still no
  // window.
  status.armed = false;
  at(200ms);
  EXPECT_EQ(status.watch_state, WatchState::disarmed);

  // The game is back: the cooldown still counts from the firing at 0 ms.
  status.armed = true;
  platform.window = GameWindow{"PathOfExile.exe", 77, 1920, 1080, true};
  EXPECT_TRUE(at(900ms).empty());
  EXPECT_EQ(at(1000ms).size(), 1u);
}

struct GraceStep {
  int at_ms;
  Verdict life, mana;
  GameState expected;
};

TEST_F(Tick, GameStateFollowsTheGlobesWithAGraceOfHalfASecond) {
  status.hud = standard_layout();
  // The steps build on each other. The globes go missing at 100 ms, so 599 ms is 499 ms later and
  // still playing, and 600 ms is loading. One globe seen is enough for playing. The unread pair at
  // 1200 ms clears the start from 1100 ms; otherwise 1799 ms would already be loading.
  const GraceStep steps[] = {
      {0, Verdict::unread, Verdict::unread, GameState::playing},  // not_started becomes playing
      {100, Verdict::no, Verdict::unread, GameState::playing},
      {599, Verdict::no, Verdict::no, GameState::playing},
      {600, Verdict::no, Verdict::no, GameState::loading},
      {700, Verdict::unread, Verdict::unread, GameState::loading},  // covered: unchanged
      {800, Verdict::no, Verdict::yes, GameState::playing},
      {900, Verdict::no, Verdict::no, GameState::playing},
      {1000, Verdict::yes, Verdict::unread, GameState::playing},
      {1100, Verdict::no, Verdict::no, GameState::playing},
      {1200, Verdict::unread, Verdict::unread, GameState::playing},  // clears the missing start
      {1300, Verdict::no, Verdict::no, GameState::playing},
      {1799, Verdict::no, Verdict::no, GameState::playing},
      {1800, Verdict::no, Verdict::no, GameState::loading},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at_ms);
    meter.present[Globe::life] = s.life;
    meter.present[Globe::mana] = s.mana;
    at(std::chrono::milliseconds(s.at_ms));
    EXPECT_EQ(status.game_state, s.expected);
  }
}

// The grace protects only a game that was being played. From not_started there is nothing to
// protect, but the start of the absence is still recorded.
TEST_F(Tick, FromNotStartedMissingGlobesMeanLoadingAtOnce) {
  status.hud = standard_layout();
  meter.present = {{Globe::life, Verdict::no}, {Globe::mana, Verdict::no}};
  at(0ms);
  EXPECT_EQ(status.game_state, GameState::loading);
  EXPECT_EQ(status.globes_missing_since, t0);
}

TEST_F(Tick, ALoadingScreenEndsTheTickEarlyOnlyWithACurrentLayout) {
  status.rules = {rule("a", RuleMode::alert_only)};
  meter.readings[Globe::life] = kHit;
  meter.present = {{Globe::life, Verdict::no}, {Globe::mana, Verdict::no}};
  status.amounts.mana = Amount{1, 2};

  // No layout: the tick goes on.
  EXPECT_EQ(at(0ms).size(), 1u);
  EXPECT_EQ(status.game_state, GameState::loading);

  // A stale layout (other size or version) counts as none.
  for (HudLayout stale : {standard_layout(1280, 720), [] {
                            auto l = standard_layout();
                            l.version = 2;
                            return l;
                          }()}) {
    status.hud = stale;
    status.rule_runtime.clear();
    EXPECT_EQ(at(100ms).size(), 1u);
    EXPECT_FALSE(meter.bands.back()) << "no base band without a current layout";
  }

  status.hud = standard_layout();
  status.rule_runtime.clear();
  meter.readings[Globe::life] = kHit;
  at(200ms);
  EXPECT_FALSE(status.rule_runtime.count("a")) << "no rule is looked at on a loading screen";
  EXPECT_TRUE(meter.bands.back());

  // The early end adds no entry for a rule but resets one that exists: streak, value and hit go,
  // while both times stay, so a running cooldown survives a loading screen.
  status.rule_runtime["a"] = RuleRuntime{4, t0, t0, 0.3, true};
  status.amounts.mana = Amount{1, 2};
  status.skill_slots[0].state = SkillState::cooling;
  at(300ms);
  EXPECT_EQ(status.rule_runtime.at("a"), (RuleRuntime{0, t0, t0, std::nullopt, false}));
  EXPECT_EQ(status.amounts, Amounts{});
  EXPECT_EQ(status.skill_slots[0].state, SkillState::unknown);
}

TEST_F(Tick, GlobeCentresAreTestedForCoverAtTheLayoutOrBuiltInPoints) {
  // Without a layout the built-in centres on a 1920 x 1080 client.
  at(0ms);
  ASSERT_GE(platform.asked.size(), 2u);
  EXPECT_EQ(platform.asked[0], (std::pair<std::int32_t, std::int32_t>{124, 974}));   // 0.0646, 0.9019
  EXPECT_EQ(platform.asked[1], (std::pair<std::int32_t, std::int32_t>{1795, 974}));  // 0.9354

  // A covered centre counts as unread, without asking the meter.
  HudLayout l = standard_layout();
  l.life = {0.1, 0.5, 0.07};
  l.mana = {0.9, 0.5, 0.07};
  status.hud = l;
  platform.asked.clear();
  platform.covered = {PixelArea{0, 0, 1920, 1080}};
  meter.present = {{Globe::life, Verdict::no}, {Globe::mana, Verdict::no}};
  // Starts from playing because two unread globes leave that state alone, while two missing ones
  // would set globes_missing_since. The meter's two "no" verdicts would show there if it were
  // asked.
  status.game_state = GameState::playing;
  at(100ms);
  EXPECT_EQ(platform.asked[0], (std::pair<std::int32_t, std::int32_t>{192, 540}));
  EXPECT_EQ(status.game_state, GameState::playing) << "both unread: unchanged, not loading";
  EXPECT_FALSE(status.globes_missing_since);
}

TEST(TickBaseBand, HoldsGlobesRingAndSkillBar) {
  // Built-in geometry at 1080: the globes reach row 870 to 1079, the band
  // begins at the numbers strip (790) and holds the skill bar.
  EXPECT_EQ(tick_base_band(standard_layout(), 1920, 1080), (PixelArea{0, 790, 1920, 289}));

  // A large ring pushes the top up; at 1280 x 720 the strip starts at 526.
  HudLayout big = standard_layout(1280, 720);
  big.life = {0.3, 0.75, 0.2};
  big.es = RingGeom{0.3, 0.8, -90, 180, 0.9};
  // 324 + 396 = 720, so the band runs to the last row of the client and is cut there.
  EXPECT_EQ(tick_base_band(big, 1280, 720), (PixelArea{0, 324, 1280, 396}));

  // Too narrow for the skill bar: the band holds the globes and the strip only.
  HudLayout narrow = standard_layout(400, 1080);
  EXPECT_FALSE(skill_bar_box(400, 1080));
  // Same rows as at 1920 wide, because the vertical extent follows the client height and not the
  // width.
  const PixelArea band = tick_base_band(narrow, 400, 1080);
  EXPECT_EQ(band.y, 790u);
  EXPECT_EQ(band.y + band.height, 1079u);
}

TEST(RegionPixels, CutsAtTheEdgesAndIsNeverEmpty) {
  EXPECT_EQ(region_pixels({0, 0, 0, 0}, 1920, 1080), (PixelArea{0, 0, 1, 1}));
  // The region spans x from -192 to -96, wholly left of the client, so it shrinks to one column at
  // the edge. Its rows stay 540 to 648.
  EXPECT_EQ(region_pixels({-0.1, 0.5, 0.05, 0.1}, 1920, 1080), (PixelArea{0, 540, 1, 108}));
  EXPECT_EQ(region_pixels({0.5, 0.5, 1.0, 1.0}, 1920, 1080), (PixelArea{960, 540, 960, 540}));
  EXPECT_EQ(region_pixels({0.25, 0.25, 0.5, 0.5}, 0, 0), (PixelArea{0, 0, 1, 1}));
}

TEST_F(Tick, RegionsOtherWindowsCoverAreHandedOnAsHidden) {
  RuleConfig r = rule("a", RuleMode::alert_only);
  const RelativeRegion mine{0.5, 0.5, 0.1, 0.1};
  const RelativeRegion other{0.1, 0.1, 0.1, 0.1};
  AnyCondition any;
  GlobeCondition g1;
  g1.region = mine;
  GlobeCondition g2;
  g2.region = other;
  // The regions sit inside a nested condition, so the cover test has to walk into the group to
  // find them. One covered point hides the whole region, and the other region is not reported.
  any.any = {Condition(g1), Condition(g2)};
  r.condition = any;
  status.rules = {r};
  // Covers only the lower right corner point of `mine` (0.595 x, 0.595 y).
  platform.covered = {PixelArea{1140, 640, 10, 10}};
  at(0ms);
  ASSERT_EQ(meter.hidden_seen.size(), 1u);
  EXPECT_EQ(meter.hidden_seen[0], std::vector<RelativeRegion>{mine});
  EXPECT_FALSE(status.rule_runtime.at("a").value) << "the fake reads nothing for an any condition";
}

TEST_F(Tick, SkillConditionsReadTheSkillSlots) {
  RuleConfig r = rule("skill", RuleMode::alert_only);
  r.condition = SkillCondition{2};
  RuleConfig high = rule("high", RuleMode::alert_only);
  // Slots are counted from 0 to 7, so 8 names none. Such a rule gets no value and does not fire.
  high.condition = SkillCondition{8};
  status.rules = {r, high};
  status.skill_slots[2].state = SkillState::ready;
  status.skill_slots[2].ready_at = t0 - 100ms;

  auto fired = at(0ms);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].value, 1.0);
  EXPECT_FALSE(status.rule_runtime.at("high").value);
  EXPECT_EQ(meter.measured, 0) << "skill rules are not handed to the globe reading";

  // 0.9 s after the slot came back, the rule no longer hits.
  status.rules = {r};
  // The slot became ready at t0 - 100 ms, so this tick is exactly 900 ms later and still hits; 901
  // ms does not. The value stays 1.0 because the slot is still ready.
  at(800ms);
  EXPECT_TRUE(status.rule_runtime.at("skill").hit);
  at(801ms);
  EXPECT_FALSE(status.rule_runtime.at("skill").hit);
  EXPECT_EQ(status.rule_runtime.at("skill").value, 1.0);
}

// The skill bar is read only for a rule that watches a slot or a page that
// shows the bar (it asks for the pictures once a second); otherwise its
// squares are not captured and the slots say unknown.
TEST_F(Tick, TheSkillBarIsReadOnlyWhileARuleOrAPageWatchesIt) {
  status.hud = standard_layout();
  RuleConfig skill = rule("skill", RuleMode::alert_only);
  skill.condition = SkillCondition{2};
  // Counts the captures that match one of the eight slot squares, so a full read gives 8. It
  // empties the list as well, so a second call would give 0.
  auto squares_captured = [&] {
    int count = 0;
    for (const PixelArea& rect : meter.captures) {
      for (std::size_t i = 0; i < 8; ++i) count += skill_slot_square(i, 1920, 1080) == rect;
    }
    meter.captures.clear();
    return count;
  };
  struct Case {
    const char* what;
    bool skill_rule;
    bool rule_enabled;
    std::optional<std::chrono::milliseconds> asked_before;
    bool read;
  } cases[] = {
      {"globe rules only", false, true, std::nullopt, false},
      {"a skill rule", true, true, std::nullopt, true},
      {"a switched-off skill rule", true, false, std::nullopt, false},
      {"a page asked 1 s ago", false, true, 1000ms, true},
      {"a page asked 3 s ago", false, true, 3000ms, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    status.rules = {rule("a", RuleMode::alert_only)};
    if (c.skill_rule) {
      skill.enabled = c.rule_enabled;
      status.rules.push_back(skill);
    }
    status.skills_asked_at.reset();
    // All cases tick at t0 + 10 s, so the time of the request is counted back from there.
    if (c.asked_before) status.skills_asked_at = t0 + 10s - *c.asked_before;
    // Set anew for every case, since a tick that does not read the bar turns it into unknown.
    status.skill_slots[4].state = SkillState::ready;
    meter.captures.clear();
    at(10s);
    EXPECT_EQ(squares_captured(), c.read ? 8 : 0);
    if (!c.read) {
      EXPECT_EQ(status.skill_slots[4].state, SkillState::unknown);
    }
  }
}

TEST_F(Tick, StreaksAndHugeDebounceCountsSaturate) {
  status.rules = {rule("a", RuleMode::alert_only, UINT32_MAX)};
  // One below the maximum, so the next hit reaches it and the one after must stay there. A wrap to
  // 0 would drop the streak below the debounce count. The wait of (2^32 - 2) x 16 ms is about 795
  // days, hence the jump of 800.
  status.rule_runtime["a"] = RuleRuntime{UINT32_MAX - 1, t0 - 1h, std::nullopt, std::nullopt, false};
  meter.readings[Globe::life] = kHit;
  EXPECT_TRUE(at(0ms).empty()) << "(2^32 - 2) x 16 ms have not passed";
  EXPECT_EQ(status.rule_runtime.at("a").streak, UINT32_MAX);
  at(1ms);
  EXPECT_EQ(status.rule_runtime.at("a").streak, UINT32_MAX);
  EXPECT_EQ(at(std::chrono::hours(24 * 800)).size(), 1u);
}

TEST(ElapsedSince, AnEarlierInstantAfterNowCountsAsZero) {
  // The current instant comes first and the earlier one second. A start in the future gives zero,
  // not a negative time.
  EXPECT_EQ(elapsed_since(t0, t0 + 5s).count(), 0);
  EXPECT_EQ(elapsed_since(t0 + 5s, t0), 5s);
}

}  // namespace
}  // namespace brindlet
