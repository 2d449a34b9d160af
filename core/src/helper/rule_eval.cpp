#include "helper/rule_eval.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "screen/regions.h"

namespace brindlet {

namespace {

using namespace std::chrono_literals;

// The globes' centres without a layout, in client shares: where the game puts
// them on a 16:9 client at a HUD scale of 1.
constexpr double kBuiltinLifeX = 0.0646;
constexpr double kBuiltinManaX = 0.9354;
constexpr double kBuiltinGlobeY = 0.9019;

// Globes missing for this long while playing mean a loading screen; a shorter
// gap leaves the game state as it is, so that one odd picture does not stop
// the rules.
constexpr auto kLoadingAfter = 500ms;

// A debounce counts ticks, and the condition must also have held for 16 ms,
// about one frame at 60 frames a second, for each tick after the first: ticks
// faster than the game's frames do not shorten it.
constexpr std::int64_t kSettleMsPerTick = 16;

void forget_readings(EngineStatus& status) {
  for (auto& [id, runtime] : status.rule_runtime) {
    runtime.streak = 0;
    runtime.hit = false;
    runtime.value.reset();
  }
}

// now - earlier >= milliseconds, for any 64-bit count of milliseconds.
bool at_least_ms(Instant now, Instant earlier, std::uint64_t milliseconds) {
  const auto ns = elapsed_since(now, earlier).count();
  return static_cast<std::uint64_t>(ns / 1'000'000) >= milliseconds;
}

struct TickGuard {
  TickMeter& meter;
  ~TickGuard() { meter.end_tick(); }
};

}  // namespace

std::chrono::nanoseconds elapsed_since(Instant now, Instant earlier) {
  if (earlier >= now) return std::chrono::nanoseconds(0);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now - earlier);
}

bool skill_bar_wanted(const EngineStatus& status, Instant now) {
  for (const RuleConfig& rule : status.rules) {
    if (rule.enabled && std::holds_alternative<Condition::Skill>(rule.condition.node)) return true;
  }
  return status.skills_asked_at && elapsed_since(now, *status.skills_asked_at) < kSkillsAskedFor;
}

bool layout_is_current(const std::optional<HudLayout>& layout, std::uint32_t width, std::uint32_t height) {
  return layout && layout->version == kHudLayoutVersion && layout->client_width == width &&
         layout->client_height == height;
}

PixelArea region_pixels(const RelativeRegion& region, std::uint32_t width, std::uint32_t height) {
  return pixel_rect(region, width, height);
}

PixelArea tick_base_band(const HudLayout& layout, std::uint32_t width, std::uint32_t height) {
  const double aspect = double(layout.client_width) / double(std::max<std::uint32_t>(layout.client_height, 1));
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  double x1 = -x0, y1 = -x0;
  auto hold = [&](double cx, double cy, double half) {
    x0 = std::min(x0, cx - half / aspect);
    x1 = std::max(x1, cx + half / aspect);
    y0 = std::min(y0, cy - half);
    y1 = std::max(y1, cy + half);
  };
  // The rim boxes (1.1 globe radii, see rim_box) and the ring's box.
  hold(layout.life.cx, layout.life.cy, 1.1 * layout.life.r);
  hold(layout.mana.cx, layout.mana.cy, 1.1 * layout.mana.r);
  hold(layout.life.cx, layout.life.cy, ring_or_fallback(layout).r_out);
  const PixelArea globes = region_pixels({x0, y0, x1 - x0, y1 - y0}, width, height);

  const double s = double(height) / 1080.0;
  std::uint64_t top = std::min<std::uint64_t>(scaled_pixels(790.0 * s), globes.y);
  std::uint64_t bottom = std::max<std::uint64_t>(scaled_pixels(864.0 * s), std::uint64_t(globes.y) + globes.height);
  if (auto bar = skill_bar_box(width, height)) {
    top = std::min<std::uint64_t>(top, bar->y);
    bottom = std::max<std::uint64_t>(bottom, std::uint64_t(bar->y) + bar->height);
  }
  return PixelArea{0, static_cast<std::uint32_t>(top), width, static_cast<std::uint32_t>(bottom - top)};
}

// ---------------------------------------------------------------------------
// The steps of a tick, in the order they run.

namespace {

// What was read from the screen, forgotten: the amounts, the skill slots and
// the rules' readings.
void forget_screen(EngineStatus& status) {
  status.amounts = Amounts{};
  reset_skill_slots(status.skill_slots);
  forget_readings(status);
}

// 1. No game window: nothing to watch, and nothing read before holds.
void forget_game(EngineStatus& status) {
  status.watch_state = status.armed ? WatchState::no_game : WatchState::disarmed;
  status.game_state = GameState::not_started;
  status.globes_missing_since.reset();
  status.numbers_seen_at.reset();
  status.candidate_since.reset();
  status.number_layout.reset();
  forget_screen(status);
}

// 2. The watch state; true when the rules may fire. They need the game in
// front unless the player lets them run behind other windows; the program's
// own typing or one of its windows in front (keys_blocked) keeps them
// running, with their keys held back.
bool update_watch_state(EngineStatus& status, const GameWindow& window) {
  const bool running = status.armed && (status.keys_blocked || window.focused || !status.require_foreground);
  status.watch_state = !status.armed ? WatchState::disarmed
                       : running     ? WatchState::running
                                     : WatchState::waiting_for_focus;
  return running;
}

// Keys go only to the game window in front.
bool hold_keys(const EngineStatus& status, const GameWindow& window) { return status.keys_blocked || !window.focused; }

// A layout made for another client size is no layout for this tick.
const std::optional<HudLayout>& tick_layout(const EngineStatus& status, const GameWindow& window) {
  static const std::optional<HudLayout> kNoLayout;
  return layout_is_current(status.hud, window.width, window.height) ? status.hud : kNoLayout;
}

// What the steps after the second share.
struct Tick {
  EngineStatus& status;
  Instant now;
  TickPlatform& platform;
  TickMeter& meter;
  const GameWindow& window;
  const std::optional<HudLayout>& layout;  // none when the stored one is not for this client
  bool running;                            // the rules may fire
  bool keys_held;                          // but press no key
};

// 3. The band captured once for all the tick's readings; without a layout
// each reading captures its own box.
std::optional<PixelArea> capture_band(const Tick& tick) {
  if (!tick.layout) return std::nullopt;
  return tick_base_band(*tick.layout, tick.window.width, tick.window.height);
}

// Whether a globe shows: unread when another window covers its centre.
Verdict presence(const std::optional<HudLayout>& layout, Globe globe, const GameWindow& window, TickPlatform& platform,
                 TickMeter& meter) {
  double cx = globe == Globe::life ? kBuiltinLifeX : kBuiltinManaX;
  double cy = kBuiltinGlobeY;
  if (layout) {
    const GlobeGeom& g = globe == Globe::life ? layout->life : layout->mana;
    cx = g.cx;
    cy = g.cy;
  }
  if (!point_shows_game(platform, window, cx * window.width, cy * window.height)) return Verdict::unread;
  return meter.globe_present(globe, layout);
}

// Either globe showing is enough; an unread one leaves it to the other.
Verdict combine(Verdict life, Verdict mana) {
  if (life != Verdict::unread && mana != Verdict::unread) {
    return life == Verdict::yes || mana == Verdict::yes ? Verdict::yes : Verdict::no;
  }
  if (life != Verdict::unread) return life;
  return mana;
}

// 4. Whether the globes show: life, then mana.
Verdict globes_seen(const Tick& tick) {
  const Verdict life = presence(tick.layout, Globe::life, tick.window, tick.platform, tick.meter);
  const Verdict mana = presence(tick.layout, Globe::mana, tick.window, tick.platform, tick.meter);
  return combine(life, mana);
}

// 5. The game state from the globes: playing while they show; loading once
// they have been missing for kLoadingAfter while playing, at once otherwise.
// Globes that other windows cover start that wait anew and keep the state,
// but a game first seen so counts as playing.
void update_game_state(EngineStatus& status, Verdict seen, Instant now) {
  switch (seen) {
    case Verdict::yes:
      status.globes_missing_since.reset();
      status.game_state = GameState::playing;
      break;
    case Verdict::no:
      if (!status.globes_missing_since) status.globes_missing_since = now;
      if (status.game_state != GameState::playing ||
          elapsed_since(now, *status.globes_missing_since) >= kLoadingAfter) {
        status.game_state = GameState::loading;
      }
      break;
    case Verdict::unread:
      status.globes_missing_since.reset();
      if (status.game_state == GameState::not_started) status.game_state = GameState::playing;
      break;
  }
}

// 6. Whether the tick ends early: under a layout, globes that are gone or a
// loading screen leave nothing to read. Without a layout the built-in boxes
// prove less, and the rules are still read.
bool nothing_to_read(const Tick& tick, Verdict seen) {
  return tick.layout && (seen == Verdict::no || tick.status.game_state == GameState::loading);
}

// 7. The numbers over the globes, read afresh, and the steady amounts the
// globe readings get: only a number read alike in this tick and the one
// before (see steady_amounts).
Amounts read_amounts(const Tick& tick) {
  const Amounts before = tick.status.amounts;
  tick.status.amounts = Amounts{};
  if (tick.layout) read_numbers(tick.status, tick.now, tick.window, tick.platform, tick.meter);
  return steady_amounts(tick.status.amounts, before);
}

// 8. The skill bar, under a layout and when it shows in full; a bar partly
// covered is forgotten rather than misread. Nobody watching it, it is not
// read: its slots say unknown, as without a layout.
void read_skills(const Tick& tick) {
  if (!tick.layout) return;
  if (!skill_bar_wanted(tick.status, tick.now)) {
    reset_skill_slots(tick.status.skill_slots);
    return;
  }
  const auto bar = skill_bar_box(tick.window.width, tick.window.height);
  if (!bar) return;
  const double w = tick.window.width, h = tick.window.height;
  const RelativeRegion shares{bar->x / w, bar->y / h, bar->width / w, bar->height / h};
  if (fully_visible(tick.platform, tick.window, shares)) {
    read_skill_bar(tick.status.skill_slots, tick.now, tick.window, tick.meter);
  } else {
    reset_skill_slots(tick.status.skill_slots);
  }
}

// 9. One rule, in the steps below.

// 9a. The reading of the rule's condition: a skill test from the slots, any
// other from the picture. The rule's own regions that other windows cover
// are handed to the meter, which leaves them unread.
Reading rule_reading(const RuleConfig& rule, const Tick& tick, const Amounts& steady) {
  std::vector<RelativeRegion> hidden;
  for (const RelativeRegion& region : condition_regions(rule.condition)) {
    if (!fully_visible(tick.platform, tick.window, region)) hidden.push_back(region);
  }
  if (const auto* skill = std::get_if<Condition::Skill>(&rule.condition.node)) {
    return skill_reading(tick.status.skill_slots, skill->slot, tick.now);
  }
  return tick.meter.measure_globe(rule.condition, tick.layout, steady, hidden);
}

// 9b. Keeps the reading in the rule's runtime; true when the condition held.
// An unread condition breaks the streak and leaves no value; one that does
// not hold breaks the streak, the next one counting from now.
bool record_reading(RuleRuntime& runtime, const Reading& reading, Instant now) {
  if (reading.verdict == Verdict::unread || !reading.value) {
    runtime.streak = 0;
    runtime.hit = false;
    runtime.value.reset();
    return false;
  }
  runtime.value = reading.value;
  runtime.hit = reading.verdict == Verdict::yes;
  if (!runtime.hit) {
    runtime.streak = 0;
    runtime.streak_since = now;
    return false;
  }
  if (runtime.streak < std::numeric_limits<std::uint32_t>::max()) ++runtime.streak;
  if (runtime.streak == 1) runtime.streak_since = now;
  return true;
}

// 9c. Whether a condition that holds has held long enough to fire: for
// debounce_ticks ticks in a row (at least 1) and kSettleMsPerTick for each
// after the first, and the cooldown has passed since the rule last fired.
bool ready_to_fire(const RuleConfig& rule, const RuleRuntime& runtime, Instant now) {
  const std::uint32_t debounce = std::max<std::uint32_t>(rule.debounce_ticks, 1);
  if (runtime.streak < debounce) return false;
  const auto settle = std::chrono::milliseconds(std::int64_t(debounce - 1) * kSettleMsPerTick);
  if (elapsed_since(now, runtime.streak_since.value_or(now)) < settle) return false;
  if (runtime.last_fired && !at_least_ms(now, *runtime.last_fired, rule.cooldown_ms)) return false;
  return true;
}

// 9d. Presses the key of a rule that presses keys; the mode the rule fires
// in, or none when it does not fire this tick. With the keys held a `both`
// rule fires as an alert and an auto_press rule not at all; a press too soon
// after the program's last one (press_gap) waits for a later tick.
std::optional<RuleMode> press_key(const RuleConfig& rule, const Tick& tick) {
  const RuleMode mode = rule.mode;
  if (mode != RuleMode::auto_press && mode != RuleMode::both) return mode;
  if (tick.keys_held) {
    if (mode == RuleMode::auto_press) return std::nullopt;
    return RuleMode::alert_only;
  }
  EngineStatus& status = tick.status;
  if (status.last_press && elapsed_since(tick.now, *status.last_press) < status.press_gap) return std::nullopt;
  tick.platform.press_key_in_game(tick.window.window, rule.key);
  status.last_press = tick.now;
  return mode;
}

// One rule's turn in the tick: what it fired, if it did. A switched-off rule
// loses its streak and is not read.
std::optional<Fired> run_rule(const RuleConfig& rule, const Tick& tick, const Amounts& steady) {
  RuleRuntime& runtime = tick.status.rule_runtime[rule.id];
  if (!rule.enabled) {
    runtime.streak = 0;
    runtime.hit = false;
    return std::nullopt;
  }
  if (!record_reading(runtime, rule_reading(rule, tick, steady), tick.now)) return std::nullopt;
  if (!tick.running || rule.mode == RuleMode::disabled) return std::nullopt;
  if (!ready_to_fire(rule, runtime, tick.now)) return std::nullopt;
  const std::optional<RuleMode> mode = press_key(rule, tick);
  if (!mode) return std::nullopt;
  runtime.last_fired = tick.now;
  return Fired{rule.id, rule.name, *runtime.value, rule.key, *mode, rule.sound};
}

}  // namespace

std::vector<Fired> evaluate_rules(EngineStatus& status, Instant now, TickPlatform& platform, TickMeter& meter) {
  std::vector<Fired> fired;

  // 1. The game window.
  const std::optional<GameWindow> found = platform.find_game_window();
  if (!found) {
    forget_game(status);
    return fired;
  }
  const GameWindow& window = *found;

  // 2. The watch state, and the layout that fits this client.
  const bool running = update_watch_state(status, window);
  const Tick tick{
      status, now, platform, meter, window, tick_layout(status, window), running, hold_keys(status, window)};

  // 3. The capture band; from here on the tick ends at every return.
  meter.begin_tick(window, capture_band(tick));
  TickGuard guard{meter};

  // 4, 5. Globes present and the game state.
  const Verdict seen = globes_seen(tick);
  update_game_state(status, seen, now);

  // 6. Early end on a loading screen.
  if (nothing_to_read(tick, seen)) {
    forget_screen(status);
    return fired;
  }

  // 7, 8. Numbers and skill bar.
  const Amounts steady = read_amounts(tick);
  read_skills(tick);

  // 9. Rules, in list order.
  for (const RuleConfig& rule : status.rules) {
    if (std::optional<Fired> f = run_rule(rule, tick, steady)) fired.push_back(std::move(*f));
  }
  return fired;
}

}  // namespace brindlet
