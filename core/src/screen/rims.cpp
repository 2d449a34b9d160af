#include "screen/rims.h"

#include <algorithm>
#include <cmath>

namespace brindlet {

namespace {

constexpr std::size_t kWindow = 36;

bool window_mismatches(const RimPrint& ref, const RimPrint& cand, std::size_t h) {
  double b[kWindow];
  double a[kWindow];
  const std::size_t first = (4 * h + kRimSampleBytes - 16) % kRimSampleBytes;
  if (first + kWindow <= kRimSampleBytes) {
    for (std::size_t j = 0; j < kWindow; ++j) {
      b[j] = ref[first + j];
      a[j] = cand[first + j];
    }
  } else {
    for (std::size_t j = 0; j < kWindow; ++j) {
      std::size_t at = (first + j) % kRimSampleBytes;
      b[j] = ref[at];
      a[j] = cand[at];
    }
  }
  double mb = 0.0, ma = 0.0;
  for (std::size_t j = 0; j < kWindow; ++j) {
    mb += b[j] / 36.0;
    ma += a[j] / 36.0;
  }
  double sbb = 0.0, saa = 0.0, sab = 0.0;
  for (std::size_t j = 0; j < kWindow; ++j) {
    double db = b[j] - mb;
    double da = a[j] - ma;
    sbb += db * db;
    saa += da * da;
    sab += db * da;
  }
  return sbb > 576.0 && 0.4 * std::sqrt(saa * sbb) >= sab;
}

}  // namespace

bool rim_samples_differ(const RimPrint& reference, const RimPrint& candidate) {
  if (reference.size() != kRimSampleBytes || candidate.size() != kRimSampleBytes) return false;
  int mismatches = 0;
  std::size_t end = 120;
  std::size_t h = 0;
  while (h < end) {
    if (window_mismatches(reference, candidate, h)) {
      if (mismatches == 0) end = std::min<std::size_t>(h + 112, 120);
      if (++mismatches >= 3) return true;
      h += 9;
    } else {
      h += 1;
    }
  }
  return false;
}

std::vector<RimPrint> merge_rim_samples(const std::vector<RimPrint>& candidates,
                                        const std::vector<RimPrint>& reference, std::size_t limit) {
  std::vector<RimPrint> out;
  if (limit == 0) return out;
  for (const auto& cand : candidates) {
    if (cand.size() != kRimSampleBytes) continue;
    bool seen = false;
    for (const auto& ref : reference) {
      if (ref.size() != kRimSampleBytes) continue;
      if (!rim_samples_differ(ref, cand)) {
        seen = true;
        break;
      }
    }
    if (seen) continue;
    out.push_back(cand);
    if (out.size() == limit) return out;
  }
  for (const auto& ref : reference) {
    if (ref.size() != kRimSampleBytes) continue;
    out.push_back(ref);
    if (out.size() == limit) return out;
  }
  return out;
}

}  // namespace brindlet
