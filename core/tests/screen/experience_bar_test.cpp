/*
 * Checks the experience table, the placement of the bar's box in the client, and the reading of
 * the filled share from a picture of that box. The reader gets only the box's pixels, so the
 * client height goes along with them to tell it which rows to look at. Pictures come from a
 * painter in the test support code, except where single rows are painted by hand.
 */
#include "screen/experience_bar.h"

#include <gtest/gtest.h>

#include "game/experience.h"
#include "support/experience_bar_picture.h"

namespace brindlet {
namespace {

using testing::bar_box_picture;
using testing::BarPicture;

TEST(ExperienceTable, HoldsTheGamesHundredLevels) {
  EXPECT_EQ(kExperienceTable.front(), 0u);
  EXPECT_EQ(kExperienceTable[1], 525u);
  EXPECT_EQ(kExperienceTable[2], 1760u);
  EXPECT_EQ(kExperienceTable[3], 3781u);
  EXPECT_EQ(kExperienceTable[4], 7184u);
  EXPECT_EQ(kExperienceTable.back(), 4250334444u);
  for (std::size_t i = 1; i < kExperienceTable.size(); ++i) EXPECT_LT(kExperienceTable[i - 1], kExperienceTable[i]);
}

TEST(ExperienceTable, TotalsLieBetweenTheLevels) {
  EXPECT_EQ(total_experience(1, 0.0), 0.0);
  // Level n starts at table entry n - 1, so half of level 2 is 525 + 617.5 = 1142.5. Level 100 has
  // no next entry to measure towards and gives nothing.
  EXPECT_EQ(total_experience(2, 0.5), 525.0 + 0.5 * (1760 - 525));
  EXPECT_EQ(total_experience(99, 1.0), 4250334444.0);
  EXPECT_FALSE(total_experience(0, 0.5));
  EXPECT_FALSE(total_experience(100, 0.0));
}

TEST(ExperienceBarBox, IsCentredAtTheBottomAndScalesWithTheHeight) {
  // The box is 771 x 24 at 1080 lines and grows with the height: at 1440 lines it is 1028 x 32.
  // Its left edge is rounded down, as (1920 - 771) / 2 = 574.5 becomes 574.
  struct Case {
    std::uint32_t width, height;
    std::optional<PixelRect> box;
  } cases[] = {
      {1920, 1080, PixelRect{574, 1056, 771, 24}},
      {2560, 1440, PixelRect{766, 1408, 1028, 32}},
      {771, 1080, std::nullopt},  // not wider than the box
      {1920, 10, std::nullopt},   // no height left
  };
  for (const auto& c : cases) EXPECT_EQ(experience_bar_box(c.width, c.height), c.box) << c.width << "x" << c.height;
}

TEST(ExperienceBar, ReadsTheFilledShare) {
  // An empty share means the reader refuses the picture as no bar at all, which differs from 0.0,
  // a bar recognised as empty.
  struct Case {
    const char* what;
    BarPicture bar;
    std::uint32_t client_height;
    std::optional<double> share;  // read within 0.01
  } cases[] = {
      {"empty bar", {0.0}, 1080, 0.0},
      {"three quarters with separators", {0.75}, 1080, 0.75},
      {"three quarters, no separators", {0.75, false}, 1080, 0.75},
      {"full bar", {1.0}, 1080, 1.0},
      {"a tenth at 1440 lines", {0.1}, 1440, 0.1},
      {"a gap inside a segment", {0.75, true, 110, 70, 0.3}, 1080, std::nullopt},
      {"no grey frame line", {0.5, true, 20, 20}, 1080, std::nullopt},
      {"frame too dark", {0.5, true, 45, 20}, 1080, std::nullopt},
      {"line below not darker", {0.5, true, 110, 100}, 1080, std::nullopt},
  };
  for (const auto& c : cases) {
    // Multiplying before dividing keeps the integer width exact: 1080 x 16 / 9 = 1920.
    auto box = experience_bar_box(c.client_height * 16 / 9, c.client_height);
    ASSERT_TRUE(box);
    auto read = read_experience_bar(bar_box_picture(box->width, box->height, c.client_height, c.bar), c.client_height);
    ASSERT_EQ(read.has_value(), c.share.has_value()) << c.what;
    if (read) {
      EXPECT_NEAR(*read, *c.share, 0.01) << c.what;
    }
  }
}

TEST(ExperienceBar, RowsAtTenEightyLinesAreFourteenSevenAndTen) {
  // Only those rows carry the picture: the fill on row 14, the frame on 7, the line below on 10.
  Frame f = Frame::blank(771, 24);
  for (std::uint32_t x = 0; x < 771; ++x) {
    testing::paint(f, x, 7, 110, 110, 110);
    testing::paint(f, x, 10, 70, 70, 70);
    if (x < 385) testing::paint(f, x, 14, 210, 170, 60);
  }
  auto read = read_experience_bar(f, 1080);
  ASSERT_TRUE(read);
  // Columns 0 to 384 are filled, so the share is the exact count of filled columns over the width.
  EXPECT_DOUBLE_EQ(*read, 385.0 / 771.0);
}

TEST(ExperienceBar, RefusesBoxesUnderAHundredPixelsWide) {
  EXPECT_FALSE(read_experience_bar(bar_box_picture(99, 24, 1080, {0.5}), 1080));
  EXPECT_TRUE(read_experience_bar(bar_box_picture(100, 24, 1080, {0.5}), 1080));
}

}  // namespace
}  // namespace brindlet
