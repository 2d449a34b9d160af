#include "screen/rims.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brindlet {
namespace {

// Contrast in every window: the brightness changes from position to position.
RimPrint patterned(int shift = 0) {
  RimPrint s(kRimSampleBytes);
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::size_t pos = i / 4 + shift;
    s[i] = static_cast<std::uint8_t>(20 + (pos % 3) * 40 + (i % 4) * 5 + (pos % 7) * 3);
  }
  return s;
}

RimPrint flat(std::uint8_t v = 100) { return RimPrint(kRimSampleBytes, v); }

// A flat reference with contrast at the given positions only, and a candidate
// showing the opposite pattern there: each position gives one counted
// mismatch (the scan jumps past its nine windows).
struct Pair {
  RimPrint reference = flat();
  RimPrint candidate = flat();
};

Pair opposite_at(std::initializer_list<std::size_t> positions) {
  Pair p;
  for (std::size_t pos : positions) {
    const std::uint8_t ref[] = {0, 255, 0, 255};
    for (std::size_t j = 0; j < 4; ++j) {
      p.reference[4 * pos + j] = ref[j];
      p.candidate[4 * pos + j] = static_cast<std::uint8_t>(255 - ref[j]);
    }
  }
  return p;
}

TEST(RimSamplesDiffer, SamePatternDoesNotDiffer) {
  RimPrint ref = patterned();
  EXPECT_FALSE(rim_samples_differ(ref, ref));
  RimPrint brighter = ref;
  for (auto& b : brighter) b = static_cast<std::uint8_t>((b - 20) * 2 + 10);  // stays within 0..255
  EXPECT_FALSE(rim_samples_differ(ref, brighter));
}

TEST(RimSamplesDiffer, NegativeAndFlatCandidatesDiffer) {
  RimPrint ref = patterned();
  RimPrint negative = ref;
  for (auto& b : negative) b = static_cast<std::uint8_t>(255 - b);
  EXPECT_TRUE(rim_samples_differ(ref, negative));
  EXPECT_TRUE(rim_samples_differ(ref, flat()));
  EXPECT_TRUE(rim_samples_differ(ref, patterned(1)));
}

TEST(RimSamplesDiffer, OnlyTheReferenceIsTestedForContrast) {
  EXPECT_FALSE(rim_samples_differ(flat(), patterned()));
  EXPECT_TRUE(rim_samples_differ(patterned(), flat()));
}

TEST(RimSamplesDiffer, NeedsThreeMismatchingWindows) {
  Pair two = opposite_at({20, 60});
  EXPECT_FALSE(rim_samples_differ(two.reference, two.candidate));
  Pair three = opposite_at({20, 60, 100});
  EXPECT_TRUE(rim_samples_differ(three.reference, three.candidate));
  // Contrast in neighbouring positions still counts once per nine windows.
  Pair close = opposite_at({20, 21, 22});
  EXPECT_FALSE(rim_samples_differ(close.reference, close.candidate));
}

TEST(RimSamplesDiffer, WindowsWrapAroundTheRing) {
  // Position 119 lies in windows 115 to 119 and 0 to 3; position 0 in 116
  // to 119 and 0 to 4.
  Pair p = opposite_at({0, 50, 90});
  EXPECT_TRUE(rim_samples_differ(p.reference, p.candidate));
  Pair q = opposite_at({119, 50, 90});
  EXPECT_TRUE(rim_samples_differ(q.reference, q.candidate));
}

TEST(RimSamplesDiffer, AFirstMismatchNearZeroIsNotCountedAgainAtTheEnd) {
  // Position 2 mismatches in windows 118, 119 and 0 to 6. The scan meets it
  // at window 0, stops before window 112, so the windows 118 and 119 do not
  // count it a second time.
  Pair p = opposite_at({2, 60});
  EXPECT_FALSE(rim_samples_differ(p.reference, p.candidate));
}

TEST(RimSamplesDiffer, WrongLengthsNeverDiffer) {
  for (std::size_t n : {0u, 10u, 479u, 481u}) {
    SCOPED_TRACE(n);
    RimPrint odd(n, 0);
    EXPECT_FALSE(rim_samples_differ(patterned(), odd));
    EXPECT_FALSE(rim_samples_differ(odd, patterned()));
  }
}

TEST(MergeRimSamples, NewPicturesGoFirstAndTheOldestFallOff) {
  std::vector<RimPrint> refs = {patterned(0), patterned(1), patterned(2)};
  RimPrint n1 = flat(10), n2 = flat(20), n3 = flat(30);  // differ from every reference
  auto got = merge_rim_samples({n1, n2, n3}, refs, 4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], n1);
  EXPECT_EQ(got[1], n2);
  EXPECT_EQ(got[2], n3);
  EXPECT_EQ(got[3], refs[0]);
}

TEST(MergeRimSamples, KnownPicturesAreDropped) {
  std::vector<RimPrint> refs = {patterned(0)};
  RimPrint copy = patterned(0);
  RimPrint brighter = copy;
  for (auto& b : brighter) b = static_cast<std::uint8_t>(b + 30);
  auto got = merge_rim_samples({copy, brighter, flat()}, refs, 4);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], flat());
  EXPECT_EQ(got[1], refs[0]);
}

TEST(MergeRimSamples, AFlatReferenceLetsNoCandidateThrough) {
  auto got = merge_rim_samples({patterned(0), patterned(1)}, {flat(), patterned(2)}, 4);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], flat());
  EXPECT_EQ(got[1], patterned(2));
}

TEST(MergeRimSamples, EmptyListsAndLimits) {
  std::vector<RimPrint> five = {flat(1), flat(2), flat(3), flat(4), flat(5)};
  EXPECT_EQ(merge_rim_samples(five, {}, 4), std::vector<RimPrint>(five.begin(), five.begin() + 4));
  EXPECT_EQ(merge_rim_samples({}, five, 3), std::vector<RimPrint>(five.begin(), five.begin() + 3));
  EXPECT_TRUE(merge_rim_samples(five, five, 0).empty());
  // Alike candidates are not compared with one another.
  EXPECT_EQ(merge_rim_samples({flat(1), flat(1)}, {}, 4).size(), 2u);
}

TEST(MergeRimSamples, SamplesOfOtherLengthsAreLeftOut) {
  RimPrint short_one(479, 5), long_one(481, 5);
  // The odd reference would swallow the flat candidate if it were compared.
  RimPrint flat_ref_short(479, 100);
  auto got = merge_rim_samples({short_one, flat(7), long_one}, {long_one, flat_ref_short, patterned()}, 4);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], flat(7));
  EXPECT_EQ(got[1], patterned());
}

}  // namespace
}  // namespace brindlet
