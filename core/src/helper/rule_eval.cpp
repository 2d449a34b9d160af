#include "helper/rule_eval.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "screen/regions.h"

namespace brindlet {

namespace {

using namespace std::chrono_literals;

void forget_readings(EngineStatus& status) {
  for (auto& [id, runtime] : status.rule_runtime) {
    runtime.streak = 0;
    runtime.hit = false;
    runtime.value.reset();
  }
}

// Whether a globe shows: unread when another window covers its centre.
Verdict presence(const std::optional<HudLayout>& layout, Globe globe, const GameWindow& window,
                 TickPlatform& platform, TickMeter& meter) {
  double cx = globe == Globe::life ? 0.0646 : 0.9354;
  double cy = 0.9019;
  if (layout) {
    const GlobeGeom& g = globe == Globe::life ? layout->life : layout->mana;
    cx = g.cx;
    cy = g.cy;
  }
  if (!point_shows_game(platform, window, cx * window.width, cy * window.height)) return Verdict::unread;
  return meter.globe_present(globe, layout);
}

Verdict combine(Verdict life, Verdict mana) {
  if (life != Verdict::unread && mana != Verdict::unread) {
    return life == Verdict::yes || mana == Verdict::yes ? Verdict::yes : Verdict::no;
  }
  if (life != Verdict::unread) return life;
  return mana;
}

void update_game_state(EngineStatus& status, Verdict seen, Instant now) {
  switch (seen) {
    case Verdict::yes:
      status.globes_missing_since.reset();
      status.game_state = GameState::playing;
      break;
    case Verdict::no:
      if (!status.globes_missing_since) status.globes_missing_since = now;
      if (status.game_state != GameState::playing || elapsed_since(now, *status.globes_missing_since) >= 500ms) {
        status.game_state = GameState::loading;
      }
      break;
    case Verdict::unread:
      status.globes_missing_since.reset();
      if (status.game_state == GameState::not_started) status.game_state = GameState::playing;
      break;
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
  hold(layout.life.cx, layout.life.cy, 1.1 * layout.life.r);
  hold(layout.mana.cx, layout.mana.cy, 1.1 * layout.mana.r);
  const double ring = layout.es ? layout.es->r_out : (layout.exact ? 1.244 : 1.36) * layout.life.r;
  hold(layout.life.cx, layout.life.cy, ring);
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

std::vector<Fired> evaluate_rules(EngineStatus& status, Instant now, TickPlatform& platform, TickMeter& meter) {
  std::vector<Fired> fired;

  // 1. The game window.
  const std::optional<GameWindow> found = platform.find_game_window();
  if (!found) {
    status.watch_state = status.armed ? WatchState::no_game : WatchState::disarmed;
    status.game_state = GameState::not_started;
    status.globes_missing_since.reset();
    status.numbers_seen_at.reset();
    status.candidate_since.reset();
    status.number_layout.reset();
    status.amounts = Amounts{};
    reset_skill_slots(status.skill_slots);
    forget_readings(status);
    return fired;
  }
  const GameWindow& window = *found;

  // 2. The watch state.
  const bool running =
      status.armed && (status.keys_blocked || window.focused || !status.require_foreground);
  status.watch_state = !status.armed ? WatchState::disarmed
                       : running     ? WatchState::running
                                     : WatchState::waiting_for_focus;
  // Keys go only to the game window in front.
  const bool keys_held = status.keys_blocked || !window.focused;

  // A layout made for another client size is no layout for this tick.
  static const std::optional<HudLayout> kNoLayout;
  const std::optional<HudLayout>& layout =
      layout_is_current(status.hud, window.width, window.height) ? status.hud : kNoLayout;

  // 3. The capture band.
  std::optional<PixelArea> band;
  if (layout) band = tick_base_band(*layout, window.width, window.height);
  meter.begin_tick(window, band);
  TickGuard guard{meter};

  // 4, 5. Globes present and the game state.
  const Verdict life = presence(layout, Globe::life, window, platform, meter);
  const Verdict mana = presence(layout, Globe::mana, window, platform, meter);
  const Verdict seen = combine(life, mana);
  update_game_state(status, seen, now);

  // 6. Early end on a loading screen.
  if (layout && (seen == Verdict::no || status.game_state == GameState::loading)) {
    status.amounts = Amounts{};
    reset_skill_slots(status.skill_slots);
    forget_readings(status);
    return fired;
  }

  // 7. Numbers.
  const Amounts before = status.amounts;
  status.amounts = Amounts{};
  if (layout) read_numbers(status, now, window, platform, meter);
  const Amounts steady = steady_amounts(status.amounts, before);

  // 8. Skill bar.
  if (layout) {
    if (auto bar = skill_bar_box(window.width, window.height)) {
      const double w = window.width, h = window.height;
      const RelativeRegion shares{bar->x / w, bar->y / h, bar->width / w, bar->height / h};
      if (fully_visible(platform, window, shares)) {
        read_skill_bar(status.skill_slots, now, window, meter);
      } else {
        reset_skill_slots(status.skill_slots);
      }
    }
  }

  // 9. Rules, in list order.
  for (const RuleConfig& rule : status.rules) {
    RuleRuntime& runtime = status.rule_runtime[rule.id];
    if (!rule.enabled) {
      runtime.streak = 0;
      runtime.hit = false;
      continue;
    }

    std::vector<RelativeRegion> hidden;
    for (const RelativeRegion& region : condition_regions(rule.condition)) {
      if (!fully_visible(platform, window, region)) hidden.push_back(region);
    }

    Reading reading;
    if (const auto* skill = std::get_if<Condition::Skill>(&rule.condition.node)) {
      reading = skill_reading(status.skill_slots, skill->slot, now);
    } else {
      reading = meter.measure_globe(rule.condition, layout, steady, hidden);
    }

    if (reading.verdict == Verdict::unread || !reading.value) {
      runtime.streak = 0;
      runtime.hit = false;
      runtime.value.reset();
      continue;
    }
    runtime.value = reading.value;
    runtime.hit = reading.verdict == Verdict::yes;
    if (!runtime.hit) {
      runtime.streak = 0;
      runtime.streak_since = now;
      continue;
    }
    if (runtime.streak < std::numeric_limits<std::uint32_t>::max()) ++runtime.streak;
    if (runtime.streak == 1) runtime.streak_since = now;

    if (!running || rule.mode == RuleMode::disabled) continue;
    const std::uint32_t debounce = std::max<std::uint32_t>(rule.debounce_ticks, 1);
    if (runtime.streak < debounce) continue;
    const auto settle = std::chrono::milliseconds(std::int64_t(debounce - 1) * 16);
    if (elapsed_since(now, runtime.streak_since.value_or(now)) < settle) continue;
    if (runtime.last_fired && !at_least_ms(now, *runtime.last_fired, rule.cooldown_ms)) continue;

    RuleMode mode = rule.mode;
    if (mode == RuleMode::auto_press || mode == RuleMode::both) {
      if (keys_held) {
        if (mode == RuleMode::auto_press) continue;
        mode = RuleMode::alert_only;
      } else {
        if (status.last_press && elapsed_since(now, *status.last_press) < status.press_gap) continue;
        platform.press_key_in_game(window.window, rule.key);
        status.last_press = now;
      }
    }

    runtime.last_fired = now;
    fired.push_back(Fired{rule.id, rule.name, *runtime.value, rule.key, mode, rule.sound});
  }
  return fired;
}

}  // namespace brindlet
