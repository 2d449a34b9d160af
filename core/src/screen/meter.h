// Reading the globes from captured pictures: the fill share of the life and
// mana globes, the lit share of the energy-shield ring, the rim fingerprints
// that tell whether something covers a globe, and the reading of a rule's
// globe condition with the numbers shown over the globes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "rules/meter_settings.h"
#include "rules/rules.h"
#include "screen/frame.h"
#include "screen/hud_layout.h"
#include "screen/readings.h"
#include "screen/rims.h"

namespace brindlet {

// Colour bands used when neither the condition nor a HUD layout gives one.
inline constexpr HsvRange kLifeBand{335, 20, 0.45f, 1, 0.22f, 1};
inline constexpr HsvRange kManaBand{195, 250, 0.40f, 1, 0.22f, 1};
inline constexpr HsvRange kShieldBand{170, 215, 0.10f, 0.55f, 0.55f, 1};

HsvRange builtin_band(Globe globe);

// The standard tuning, used by the presence check and HUD detection.
inline const MeterTuning kDefaultTuning{};

// The fill share 0 to 1 of a life or mana globe whose box the frame shows,
// following filled rows upward in a central strip.
double measure_fill(const Frame& frame, const HsvRange& band, const MeterTuning& tuning);

// How the energy-shield ring is read on the frame of its box; by default as
// the game draws it.
struct RingParams {
  double inner_ratio = kFittedRing.inner_ratio;
  double start_deg = kFittedRing.start_deg;
  double sweep_deg = kFittedRing.sweep_deg;
  double full_share = kFittedRing.full_lit;

  bool operator==(const RingParams&) const = default;
};

// The layout's ring (full share at least 0.05), else kFittedRing or
// kCircleRing chosen by `exact`; without a layout kFittedRing.
RingParams ring_params(const std::optional<HudLayout>& layout);

// The lit share 0 to 1 of the ring on the frame of its box.
double ring_fill(const Frame& frame, const HsvRange& band, const RingParams& ring);

// The rim fingerprint of a circle in pixels of the frame: 480 bytes, or
// empty when r is below 50.
RimPrint rim_fingerprint(const Frame& frame, double cx, double cy, double r);

// Whether two fingerprints disagree (the stored one first).
inline bool rim_differs(const RimPrint& stored, const RimPrint& current) { return rim_samples_differ(stored, current); }

// The box around a globe in which its rim is read (the energy shield uses
// the life globe's).
RelativeRegion rim_box(const HudLayout& layout, Globe globe);

// Whether the globe's rim on `crop` still agrees with one of the layout's
// fingerprints of that globe, and the position of the first that agreed: true
// and 0 when the comparison cannot be made, false and the list's length when
// none agreed. `rect` is the crop's rectangle at the layout's client size.
std::pair<bool, std::size_t> rim_matches_any(const HudLayout& layout, Globe globe, const Frame& crop,
                                             const PixelRect& rect);

// What the readings need besides the condition and the layout.
struct MeterContext {
  std::span<const RelativeRegion> hidden;  // the rule's own regions that other windows cover
  CaptureCache& cache;
  CaptureSource& source;
  std::uint32_t client_width = 0;  // the game window's client size now
  std::uint32_t client_height = 0;
  // Whether the life and the mana rim were found covered in this tick, for
  // the readings after the first (the shield ring tells by the life rim);
  // null: each reading looks itself.
  std::array<std::optional<bool>, 2>* rims_seen = nullptr;
};

// The reading of a condition: globe tests on the picture and the numbers,
// all and any over their members, skill tests unread.
Reading measure_globe(const Condition& condition, const std::optional<HudLayout>& layout, const Amounts& amounts,
                      MeterContext& context);

// Whether the globe shows where the layout (or the built-in box) puts it;
// unread when the picture cannot be had.
Verdict globe_present(Globe globe, const std::optional<HudLayout>& layout, MeterContext& context);

}  // namespace brindlet
