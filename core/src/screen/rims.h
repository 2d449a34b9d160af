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

// The shape of a rim sample, fixed by the stored format: layouts keep their
// samples in the settings file as hexadecimal text of exactly these bytes,
// direction by direction, and a sample of any other length is never compared.
// Changing either count makes every stored sample useless.
inline constexpr std::size_t kRimDirections = 120;  // one every 3 degrees, clockwise from the right
inline constexpr std::size_t kRimRadii = 4;         // bytes per direction, from the globe's edge outward

// Length of a usable rim sample.
inline constexpr std::size_t kRimSampleBytes = kRimDirections * kRimRadii;
static_assert(kRimSampleBytes == 480);

// Whether the candidate differs from the reference: at least 3 windows of 9
// positions in which the reference has contrast and the two correlate at
// most 0.4. Never when either is not 480 bytes long.
bool rim_samples_differ(const RimPrint& reference, const RimPrint& candidate);

// The candidates that differ from every usable reference sample, then the
// usable reference samples, cut after `limit`. Samples that are not 480
// bytes long are left out.
std::vector<RimPrint> merge_rim_samples(const std::vector<RimPrint>& candidates, const std::vector<RimPrint>& reference,
                                        std::size_t limit);

}  // namespace brindlet
