/*
 * Keeps the stored HUD layout in step with the game picture, one tick at a time. run() reads the
 * settings once, then picks the work that is due: a ring search, a whole-window detection when the
 * layout is not current, or a check of the globes' rims. check() compares two small crops with the
 * stored rim prints and calls redetect() when they do not serve. redetect() holds each detection
 * in candidate_ and acts only when the next one agrees with it. Changed layouts leave through
 * publish_hud, and later ticks read the settings afresh.
 */
#include "helper/hud_upkeep.h"

#include <algorithm>
#include <cmath>

#include "helper/desktop_tick.h"
#include "helper/rule_eval.h"
#include "screen/hud_detect.h"
#include "screen/meter.h"
#include "screen/rims.h"

namespace brindlet {

namespace {

using namespace std::chrono_literals;

constexpr double kClose = 1.5;
constexpr std::size_t kMostRims = 4;

std::optional<Frame> capture(Platform& platform, const GameWindow& window, const PixelRect& rect) {
  const CaptureRect area{static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y), rect.width, rect.height};
  auto captured = platform.capture_client_area(window.window, area);
  if (!captured) return std::nullopt;
  return frame_of(std::move(*captured));
}

std::optional<Frame> whole_client(Platform& platform, const GameWindow& window) {
  return capture(platform, window, PixelRect{0, 0, window.width, window.height});
}

// Centres and radii are fractions: x scales with the width, y and the radius with the height. On
// 1920 x 1080 a cx difference of 0.0005 is 0.96 pixels and close, while 0.001 is 1.92 and not.
bool geom_close(const GlobeGeom& a, const GlobeGeom& b, double width, double height) {
  return std::hypot((a.cx - b.cx) * width, (a.cy - b.cy) * height) < kClose && std::abs(a.r - b.r) * height < kClose;
}

// An empty list passes too, so check() tests for emptiness separately.
bool all_rims_full(const std::vector<RimPrint>& rims) {
  return std::all_of(rims.begin(), rims.end(), [](const RimPrint& p) { return p.size() == kRimSampleBytes; });
}

// Compares position by position: the same prints in another order can disagree, and two empty
// lists agree.
bool rims_agree(const std::vector<RimPrint>& a, const std::vector<RimPrint>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (rim_differs(a[i], b[i])) return false;
  }
  return true;
}

// Moves the entry at `index` to the front; true when that changed the list.
bool to_front(std::vector<RimPrint>& rims, std::size_t index) {
  if (index == 0 || index >= rims.size()) return false;
  // The other entries keep their order: index 2 of A, B, C, D gives C, A, B, D.
  std::rotate(rims.begin(), rims.begin() + static_cast<std::ptrdiff_t>(index),
              rims.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  return true;
}

bool due(Instant now, Instant at) { return now >= at; }

}  // namespace

bool globes_close(const HudLayout& a, const HudLayout& b, std::uint32_t width, std::uint32_t height) {
  return geom_close(a.life, b.life, width, height) && geom_close(a.mana, b.mana, width, height);
}

bool globes_mirror(const HudLayout& layout, std::uint32_t width) {
  // Mirrored centres add up to 1. On a width of 1920, 0.0805 and 0.92 miss that by 0.96 pixels and
  // still pass.
  return std::abs(layout.life.cx + layout.mana.cx - 1.0) * width < kClose;
}

void HudUpkeep::run(const AutoHelper& helper, Platform& platform, const GameWindow& window, Instant now) {
  struct Seen {
    bool current = false;
    bool ring = false;
    bool auto_detect = false;
  };
  // Only three flags are copied out, so the slow captures and detections below run outside this
  // access to the settings.
  const Seen seen = helper.shared.settings.app_settings.with([&](const AppConfig& config) {
    return Seen{layout_is_current(config.hud, window.width, window.height), config.hud && config.hud->es.has_value(),
                config.auto_detect_hud};
  });
  const bool in_front = window.focused;
  if (seen.current && !seen.ring && seen.auto_detect && in_front && due(now, ring_at_)) {
    // The next time is set before the attempt, so a failed search also waits 5 s instead of
    // running on every tick.
    ring_at_ = now + 5s;
    search_ring(helper, platform, window);
  }
  if (!seen.current) {
    if (seen.auto_detect && in_front && due(now, detect_at_)) {
      detect_at_ = now + 3s;
      detect_for_size(helper, platform, window);
    }
    // The rim check must not run here: its crops are placed by a layout that does not fit this
    // window.
    return;
  }
  if (in_front && due(now, check_at_)) {
    check_at_ = now + 3s;
    check(helper, platform, window, seen.auto_detect);
  }
}

void HudUpkeep::detect_for_size(const AutoHelper& helper, Platform& platform, const GameWindow& window) {
  auto picture = whole_client(platform, window);
  if (!picture) return;
  auto detected = detect_hud_layout(*picture);
  if (!detected) return;
  // One detection is enough to publish here, but its rims are not kept. With empty lists, check()
  // sends an exact, large layout to redetect(), which adds rims once two detections agree.
  detected->life_rims.clear();
  detected->mana_rims.clear();
  (void)publish_hud(helper, std::move(*detected));
}

void HudUpkeep::search_ring(const AutoHelper& helper, Platform& platform, const GameWindow& window) {
  std::optional<HudLayout> stored = helper.shared.settings.app_settings.with([](const AppConfig& c) { return c.hud; });
  auto picture = whole_client(platform, window);
  if (!picture || !stored) return;
  if (auto ring = find_ring(*picture, *stored)) {
    stored->es = ring->first;
    stored->es_color = ring->second;
    (void)publish_hud(helper, std::move(stored));
  }
}

void HudUpkeep::check(const AutoHelper& helper, Platform& platform, const GameWindow& window, bool auto_detect) {
  std::optional<HudLayout> stored = helper.shared.settings.app_settings.with([](const AppConfig& c) { return c.hud; });
  if (!stored) return;
  // The radius in pixels: 0.1 of a height of 1080 is 108 and large, 0.1 of 480 is 48 and not.
  // Small or inexact layouts go straight to the crop test.
  const bool large = stored->life.r * window.height >= 50.0;
  if (stored->exact && large) {
    const bool crops_usable = globes_mirror(*stored, window.width) && !stored->life_rims.empty() &&
                              !stored->mana_rims.empty() && all_rims_full(stored->life_rims) &&
                              all_rims_full(stored->mana_rims);
    if (!crops_usable) {
      redetect(helper, platform, window, *stored, auto_detect);
      return;
    }
  }

  // The crop test.
  std::array<std::size_t, 2> matched{};
  const std::array<Globe, 2> globes{Globe::life, Globe::mana};
  std::array<Frame, 2> crops;
  std::array<PixelRect, 2> rects;
  for (std::size_t i = 0; i < 2; ++i) {
    rects[i] = pixel_rect(rim_box(*stored, globes[i]), window.width, window.height);
    auto crop = capture(platform, window, rects[i]);
    // A failed capture says nothing about the globes, so the check ends without a new detection.
    if (!crop) return;
    crops[i] = std::move(*crop);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    auto [match, index] = rim_matches_any(*stored, globes[i], crops[i], rects[i]);
    if (!match) {
      redetect(helper, platform, window, *stored, auto_detect);
      return;
    }
    matched[i] = index;
  }
  // Two separate statements, so the mana list is reordered even when the life list has already
  // moved. Nothing is published while both matches are at the front.
  const bool life_moved = to_front(stored->life_rims, matched[0]);
  const bool mana_moved = to_front(stored->mana_rims, matched[1]);
  if (life_moved || mana_moved) (void)publish_hud(helper, std::move(stored));
}

void HudUpkeep::redetect(const AutoHelper& helper, Platform& platform, const GameWindow& window,
                         const HudLayout& stored, bool auto_detect) {
  auto picture = whole_client(platform, window);
  if (!picture) {
    // Forgetting the candidate keeps a detection from before this failure from confirming one made
    // after it.
    candidate_.reset();
    return;
  }
  auto detected = detect_hud_layout(*picture);
  if (!detected) {
    candidate_.reset();
    return;
  }
  // The new detection becomes the candidate whatever follows, so after a disagreement the next one
  // is compared with the newer of the two. The first detection is only remembered.
  std::optional<HudLayout> old = std::exchange(candidate_, *detected);
  if (!old) return;
  const HudLayout& fresh = *detected;
  const bool agree = old->exact == fresh.exact && globes_close(*old, fresh, old->client_width, old->client_height) &&
                     rims_agree(old->life_rims, fresh.life_rims) && rims_agree(old->mana_rims, fresh.mana_rims);
  if (!agree) return;
  if (!fresh.exact || !globes_mirror(fresh, fresh.client_width)) return;

  if (globes_close(stored, fresh, stored.client_width, stored.client_height)) {
    // The globes have not moved: the stored positions stay and only the rim prints are merged, so
    // small differences between detections do not make the layout drift.
    HudLayout merged = stored;
    merged.life_rims = merge_rim_samples(fresh.life_rims, stored.life_rims, kMostRims);
    merged.mana_rims = merge_rim_samples(fresh.mana_rims, stored.mana_rims, kMostRims);
    if (!(merged == stored)) (void)publish_hud(helper, std::move(merged));
  } else if (auto_detect) {
    (void)publish_hud(helper, fresh);
  } else if (!stored.life_rims.empty() || !stored.mana_rims.empty()) {
    // The globes moved but automatic detection is off, so the stored positions stay and only the
    // rims that no longer fit are dropped. Once both lists are empty, later rounds publish
    // nothing.
    HudLayout cleared = stored;
    cleared.life_rims.clear();
    cleared.mana_rims.clear();
    (void)publish_hud(helper, std::move(cleared));
  }
}

}  // namespace brindlet
