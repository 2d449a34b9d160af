#include "screen/rims.h"

#include <algorithm>
#include <cmath>

namespace brindlet {

namespace {

// Two samples are compared window by window: a window is the bytes of nine
// neighbouring directions centred on one, so that a thing over a stretch of
// the rim changes the windows it lies in and leaves the others alike.
constexpr std::size_t kWindowDirections = 9;
constexpr std::size_t kWindowLead = kWindowDirections / 2;  // directions before the centre
constexpr std::size_t kWindow = kWindowDirections * kRimRadii;

// A reference window needs a sum of squared deviations above 576, that is 36
// bytes spread by more than 4 brightness levels: a flatter stretch of rim has
// no pattern, and its correlation with anything is noise.
constexpr double kMinContrast = 576.0;
// A correlation of at most 0.4 is another picture; the same rim drawn
// brighter or darker keeps its correlation.
constexpr double kMismatchCorrelation = 0.4;
// A sample differs only with three separate mismatching windows, so that one
// or two small things over the rim (the pointer, a passing effect) do not
// make the globe look covered.
constexpr int kMismatchesToDiffer = 3;
// After the first mismatch the scan goes on only while its windows share no
// direction with that one's, going round the ring: 112 windows from it.
constexpr std::size_t kScanAfterFirstMismatch = kRimDirections - (kWindowDirections - 1);

// Copies the window centred on direction h of both samples, going round past
// direction 0 when it has to.
void load_window(const RimPrint& ref, const RimPrint& cand, std::size_t h, double (&b)[kWindow], double (&a)[kWindow]) {
  const std::size_t first = (kRimRadii * h + kRimSampleBytes - kRimRadii * kWindowLead) % kRimSampleBytes;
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
}

// Whether the reference window has contrast and the candidate's does not
// follow it: their correlation is at most kMismatchCorrelation.
bool contrast_without_correlation(const double (&b)[kWindow], const double (&a)[kWindow]) {
  double mb = 0.0, ma = 0.0;
  for (std::size_t j = 0; j < kWindow; ++j) {
    mb += b[j] / static_cast<double>(kWindow);
    ma += a[j] / static_cast<double>(kWindow);
  }
  double sbb = 0.0, saa = 0.0, sab = 0.0;
  for (std::size_t j = 0; j < kWindow; ++j) {
    double db = b[j] - mb;
    double da = a[j] - ma;
    sbb += db * db;
    saa += da * da;
    sab += db * da;
  }
  return sbb > kMinContrast && kMismatchCorrelation * std::sqrt(saa * sbb) >= sab;
}

bool window_mismatches(const RimPrint& ref, const RimPrint& cand, std::size_t h) {
  double b[kWindow];
  double a[kWindow];
  load_window(ref, cand, h, b, a);
  return contrast_without_correlation(b, a);
}

}  // namespace

bool rim_samples_differ(const RimPrint& reference, const RimPrint& candidate) {
  if (reference.size() != kRimSampleBytes || candidate.size() != kRimSampleBytes) return false;
  int mismatches = 0;
  std::size_t end = kRimDirections;
  std::size_t h = 0;
  while (h < end) {
    if (window_mismatches(reference, candidate, h)) {
      if (mismatches == 0) end = std::min<std::size_t>(h + kScanAfterFirstMismatch, kRimDirections);
      if (++mismatches >= kMismatchesToDiffer) return true;
      // The next window counted shares no direction with this one.
      h += kWindowDirections;
    } else {
      h += 1;
    }
  }
  return false;
}

std::vector<RimPrint> merge_rim_samples(const std::vector<RimPrint>& candidates, const std::vector<RimPrint>& reference,
                                        std::size_t limit) {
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
