/*
 * Tests how screen regions are chosen for globes and for trees of conditions. The DefaultRegion
 * tests pin the box arithmetic with literal numbers, both with and without a HUD layout. The
 * MeasuredRegions tests then use default_region itself for some expected values, so they check
 * selection and order rather than geometry. ConditionRegions runs on the same nested tree but
 * expects only regions set explicitly on a globe, with no defaults filled in.
 */
#include "screen/regions.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace brindlet {
namespace {

// Compares field by field with EXPECT_DOUBLE_EQ, which tolerates 4 ULPs, because computed boxes
// carry rounding error that an exact == would reject. A failure also names the field that differs.
void expect_region(const RelativeRegion& got, const RelativeRegion& want) {
  EXPECT_DOUBLE_EQ(got.x, want.x);
  EXPECT_DOUBLE_EQ(got.y, want.y);
  EXPECT_DOUBLE_EQ(got.width, want.width);
  EXPECT_DOUBLE_EQ(got.height, want.height);
}

Condition globe(Globe g, std::optional<RelativeRegion> region = std::nullopt) {
  Condition::Globe test;
  test.globe = g;
  // The threshold has no bearing on the regions expected here; a fixed value just completes the
  // condition.
  test.below = 0.5;
  test.region = region;
  return Condition(test);
}

Condition skill(std::uint64_t slot) { return Condition(Condition::Skill{slot}); }

// 2:1 client, so horizontal half sides are half the vertical ones.
HudLayout wide_layout() {
  HudLayout layout;
  layout.client_width = 2000;
  layout.client_height = 1000;
  layout.life = GlobeGeom{0.1, 0.9, 0.08};
  layout.mana = GlobeGeom{0.9, 0.85, 0.06};
  return layout;
}

struct BuiltInCase {
  Globe globe;
  RelativeRegion box;
};

TEST(DefaultRegion, WithoutLayoutGivesTheBuiltInBoxes) {
  const BuiltInCase cases[] = {
      {Globe::life, {0.022150375, 0.826434, 0.08489925, 0.150932}},
      {Globe::mana, {0.892950375, 0.826434, 0.08489925, 0.150932}},
      {Globe::energy_shield, {0.01015945, 0.8051168, 0.1088811, 0.1935664}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.globe));
    // Exact equality works here because no layout means no arithmetic: the expected result is the
    // stored constant itself.
    EXPECT_EQ(default_region(c.globe, std::nullopt), c.box);
  }
}

struct LayoutCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*adjust)(HudLayout&);
  Globe globe;
  RelativeRegion box;
};

// Boxes are centre minus half side, then full side. For life, c = 0.0776 is the half height and d
// = 0.0388 the half width, so x = 0.1 - 0.0388 = 0.0612, y = 0.9 - 0.0776 = 0.8224, and the size
// is 0.0776 by 0.1552.
TEST(DefaultRegion, WithLayoutSquareAroundTheGlobe) {
  const LayoutCase cases[] = {
      // c = 0.97 * 0.08 = 0.0776, d = c / 2.
      {"life", [](HudLayout&) {}, Globe::life, {0.0612, 0.8224, 0.0776, 0.1552}},
      // c = 0.97 * 0.06 = 0.0582, d = c / 2.
      {"mana", [](HudLayout&) {}, Globe::mana, {0.8709, 0.7918, 0.0582, 0.1164}},
      // Ring radius 0.12 around the life centre.
      {"shield with ring",
       [](HudLayout& l) {
         l.es = RingGeom{0.12, 0.9, -89.0, 178.0, 0.85};
       },
       Globe::energy_shield,
       {0.04, 0.78, 0.12, 0.24}},
      // c = 1.244 * 0.08 = 0.09952.
      {"shield exact without ring",
       [](HudLayout& l) { l.exact = true; },
       Globe::energy_shield,
       {0.05024, 0.80048, 0.09952, 0.19904}},
      // c = 1.36 * 0.08 = 0.1088.
      {"shield inexact without ring", [](HudLayout&) {}, Globe::energy_shield, {0.0456, 0.7912, 0.1088, 0.2176}},
      // The ring wins over the fallback proportions whatever `exact` says.
      {"shield exact with ring",
       [](HudLayout& l) {
         l.exact = true;
         l.es = RingGeom{0.12, 0.9, -89.0, 178.0, 0.85};
       },
       Globe::energy_shield,
       {0.04, 0.78, 0.12, 0.24}},
      // A square client: no horizontal conversion.
      {"square client",
       [](HudLayout& l) {
         l.client_width = 800;
         l.client_height = 800;
       },
       Globe::life,
       {0.0224, 0.8224, 0.1552, 0.1552}},
      // A client height of 0 counts as 1: aspect 4 / 1.
      {"zero height",
       [](HudLayout& l) {
         // The half width becomes 0.0776 / 4 = 0.0194, giving x = 0.1 - 0.0194 = 0.0806.
         l.client_width = 4;
         l.client_height = 0;
       },
       Globe::life,
       {0.0806, 0.8224, 0.0388, 0.1552}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh layout, so one adjustment cannot leak into the next.
    HudLayout layout = wide_layout();
    c.adjust(layout);
    expect_region(default_region(c.globe, layout), c.box);
  }
}

// Ties the constants to the formula: 0.97 * 0.0778 = 0.075466 is the half height, and times 1080 /
// 1920 it gives the half width 0.042449625, so life x = 0.0646 - 0.042449625 = 0.022150375. Energy
// shield is left out because its built-in box corresponds to the exact factor 1.244, while this
// layout leaves `exact` unset and would use 1.36.
TEST(DefaultRegion, UsualSixteenByNineLayoutMatchesBuiltInGlobeBoxes) {
  HudLayout layout;
  layout.client_width = 1920;
  layout.client_height = 1080;
  layout.life = GlobeGeom{0.0646, 0.9019, 0.0778};
  layout.mana = GlobeGeom{0.9354, 0.9019, 0.0778};
  expect_region(default_region(Globe::life, layout), kLifeBox);
  expect_region(default_region(Globe::mana, layout), kManaBox);
}

TEST(MeasuredRegions, GlobeGivesItsOwnRegionElseTheDefault) {
  const RelativeRegion drawn{0.4, 0.5, 0.1, 0.2};
  const std::optional<HudLayout> layout = wide_layout();
  EXPECT_EQ(measured_regions(globe(Globe::mana, drawn), layout), std::vector<RelativeRegion>{drawn});
  // A region set on the globe wins whether or not a layout is present.
  EXPECT_EQ(measured_regions(globe(Globe::mana, drawn), std::nullopt), std::vector<RelativeRegion>{drawn});
  EXPECT_EQ(measured_regions(globe(Globe::mana), std::nullopt), std::vector<RelativeRegion>{kManaBox});
  EXPECT_EQ(measured_regions(globe(Globe::energy_shield), layout),
            std::vector<RelativeRegion>{default_region(Globe::energy_shield, layout)});
}

TEST(MeasuredRegions, SkillAndEmptyListsReadNothing) {
  EXPECT_TRUE(measured_regions(skill(0), std::nullopt).empty());
  // A list made up only of skills yields nothing, just like an empty one.
  EXPECT_TRUE(measured_regions(Condition(Condition::All{{skill(1), skill(2)}}), wide_layout()).empty());
  EXPECT_TRUE(measured_regions(Condition(Condition::Any{}), std::nullopt).empty());
  EXPECT_TRUE(condition_regions(skill(0)).empty());
}

// all[ mana, any[ life(A), skill, shield ], life(B) ]
Condition nested_tree(const RelativeRegion& a, const RelativeRegion& b) {
  return Condition(Condition::All{{
      globe(Globe::mana),
      Condition(Condition::Any{{globe(Globe::life, a), skill(3), globe(Globe::energy_shield)}}),
      globe(Globe::life, b),
  }});
}

TEST(MeasuredRegions, AllAndAnyListMembersDepthFirst) {
  const RelativeRegion a{0.1, 0.2, 0.3, 0.4};
  const RelativeRegion b{0.5, 0.6, 0.05, 0.06};
  // Five leaves give four entries: the skill adds nothing and leaves no gap, and the nested list's
  // members come before b.
  const std::vector<RelativeRegion> without_layout{kManaBox, a, kEnergyShieldBox, b};
  EXPECT_EQ(measured_regions(nested_tree(a, b), std::nullopt), without_layout);

  const std::optional<HudLayout> layout = wide_layout();
  const std::vector<RelativeRegion> with_layout{default_region(Globe::mana, layout), a,
                                                default_region(Globe::energy_shield, layout), b};
  EXPECT_EQ(measured_regions(nested_tree(a, b), layout), with_layout);
}

TEST(ConditionRegions, OnlyDrawnRegionsInOrder) {
  const RelativeRegion a{0.1, 0.2, 0.3, 0.4};
  const RelativeRegion b{0.5, 0.6, 0.05, 0.06};
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(condition_regions(nested_tree(a, b)), (std::vector<RelativeRegion>{a, b}));
  EXPECT_EQ(condition_regions(globe(Globe::life, b)), std::vector<RelativeRegion>{b});
  EXPECT_TRUE(condition_regions(globe(Globe::life)).empty());
}

}  // namespace
}  // namespace brindlet
