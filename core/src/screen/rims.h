// Rim samples of the globes: brightness around the ring just outside a
// globe, 120 positions of 4 bytes. Comparing a stored sample with a fresh one
// tells whether the HUD still shows where it was; merging keeps a short list
// of distinct samples per globe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/hud_layout.h"

namespace brindlet {

// Length of a usable rim sample.
inline constexpr std::size_t kRimSampleBytes = 480;

// Whether the candidate differs from the reference: at least 3 windows of 9
// positions in which the reference has contrast and the two correlate at
// most 0.4. Never when either is not 480 bytes long.
bool rim_samples_differ(const RimPrint& reference, const RimPrint& candidate);

// The candidates that differ from every usable reference sample, then the
// usable reference samples, cut after `limit`. Samples that are not 480
// bytes long are left out.
std::vector<RimPrint> merge_rim_samples(const std::vector<RimPrint>& candidates,
                                        const std::vector<RimPrint>& reference, std::size_t limit);

}  // namespace brindlet
