// Keeping the HUD layout right while the game runs, on painted pictures of
// the game handed out by a scripted desktop.
#include <gtest/gtest.h>

#include "helper/hud_upkeep.h"
#include "screen/hud_detect.h"
#include "support/fake_platform.h"
#include "support/hud_painter.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;

constexpr WindowHandle kGame = 77;

// Each test paints a picture with show() and then calls run() at instants it picks, so the
// three-second waits pass without sleeping. show() has to come first, because window() takes the
// client size from picture_.
class Upkeep : public ::testing::Test {
 protected:
  Upkeep() : shared_(std::make_shared<Shared>(folder_.path() / "config.json", default_config())) {}

  // The game shows this picture; every capture is cut from it.
  void show(Frame picture) {
    picture_ = std::move(picture);
    // The handler reads picture_ at the moment of each capture, so it cuts from whatever the
    // latest show() stored.
    platform_.pictures[kGame] = [this](CaptureRect r) -> std::optional<CapturedFrame> {
      // Counted before the bounds check, so a request reaching outside the picture still counts as
      // a capture.
      ++captures_;
      // Negative origins are turned away here, before the casts to unsigned below would make huge
      // offsets of them.
      if (r.x < 0 || r.y < 0 || r.x + r.width > picture_.width || r.y + r.height > picture_.height) return std::nullopt;
      Frame cut = crop_frame(picture_, PixelRect{std::uint32_t(r.x), std::uint32_t(r.y), r.width, r.height});
      return CapturedFrame{std::move(cut.pixels), cut.stride, cut.width, cut.height, nullptr};
    };
  }
  GameWindow window(bool in_front = true) const {
    return GameWindow{"PathOfExile_x64", kGame, picture_.width, picture_.height, in_front};
  }
  void run(HudUpkeep& upkeep, Instant at, bool in_front = true) {
    // The AutoHelper is new for each run; what lasts between runs sits in the HudUpkeep and the
    // fixture's members.
    upkeep.run(AutoHelper{*shared_, events_, &platform_}, platform_, window(in_front), at);
  }
  std::optional<HudLayout> stored() { return shared_->settings.app_settings.copy().hud; }
  std::size_t published() const {
    std::size_t n = 0;
    for (auto& e : events_.events()) n += e.name == "hud";
    return n;
  }

  testing::TempFolder folder_;
  std::shared_ptr<Shared> shared_;
  RecordingEventSender events_;
  testing::FakePlatform platform_;
  Frame picture_;
  int captures_ = 0;
  const Instant start_ = std::chrono::steady_clock::now();
};

TEST_F(Upkeep, NoLayoutForTheSizeIsDetectedEveryThreeSecondsWhileTheGameIsInFront) {
  show(testing::draw_hud(1920, 1080, testing::HudPicture{}));
  HudUpkeep upkeep(start_);
  run(upkeep, start_, false);  // not in front: nothing
  EXPECT_EQ(captures_, 0);
  shared_->settings.app_settings.with([](AppConfig& c) { c.auto_detect_hud = false; });
  run(upkeep, start_);  // detection off: nothing
  EXPECT_EQ(captures_, 0);
  shared_->settings.app_settings.with([](AppConfig& c) { c.auto_detect_hud = true; });

  // Globes not full: the detection fails quietly and waits 3 s.
  show(testing::draw_hud(1920, 1080, testing::HudPicture{.life_level = 0.5}));
  // Neither run above used up the turn, so a detection is due at start_ itself. The 3 s count from
  // this attempt: 2.9 s is too early, exactly 3 s is enough.
  run(upkeep, start_);
  EXPECT_EQ(captures_, 1);
  EXPECT_FALSE(stored());
  run(upkeep, start_ + 2900ms);
  EXPECT_EQ(captures_, 1);

  show(testing::draw_hud(1920, 1080, testing::HudPicture{}));
  run(upkeep, start_ + 3s);
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->client_width, 1920u);
  // Rims stay out of a first layout although the detector does find them on this same picture, as
  // the rim test below asserts.
  EXPECT_TRUE(stored()->life_rims.empty());
  EXPECT_TRUE(stored()->mana_rims.empty());
  EXPECT_EQ(shared_->helper.engine_status.copy().hud, stored());
  EXPECT_EQ(published(), 1u);
}

TEST_F(Upkeep, ARingIsLookedForWhileTheLayoutHasNone) {
  show(testing::draw_hud(1920, 1080, testing::HudPicture{}));
  auto plain = detect_hud_layout(picture_);
  ASSERT_TRUE(plain);
  ASSERT_FALSE(plain->es);
  shared_->settings.app_settings.with([&](AppConfig& c) { c.hud = *plain; });
  show(testing::draw_hud(1920, 1080, testing::HudPicture{.shield_lit = 178}));
  HudUpkeep upkeep(start_);
  run(upkeep, start_);
  ASSERT_TRUE(stored());
  EXPECT_TRUE(stored()->es);
  // Only the ring is new: the life globe keeps the stored values.
  EXPECT_EQ(stored()->life, plain->life);
}

TEST_F(Upkeep, TheCheckLearnsRimsOnlyFromTwoAgreeingDetections) {
  show(testing::draw_hud(1920, 1080, testing::HudPicture{}));
  auto found = detect_hud_layout(picture_);
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->exact);
  ASSERT_FALSE(found->life_rims.empty());
  // Stored globes match the picture exactly but lack rims and ring, so a change in the rims can
  // only come from the check.
  HudLayout bare = *found;
  bare.life_rims.clear();
  bare.mana_rims.clear();
  bare.es.reset();
  shared_->settings.app_settings.with([&](AppConfig& c) {
    c.hud = bare;
    c.auto_detect_hud = false;  // the check runs anyway; no ring search
  });
  HudUpkeep upkeep(start_);
  run(upkeep, start_);  // the first re-detection never publishes
  EXPECT_EQ(published(), 0u);
  run(upkeep, start_ + 1s);  // not due
  EXPECT_EQ(published(), 0u);
  // The second detection agrees with the first, so the rims are stored now, while the globe itself
  // stays as it was.
  run(upkeep, start_ + 3s);
  ASSERT_EQ(published(), 1u);
  EXPECT_EQ(stored()->life_rims, found->life_rims);
  EXPECT_EQ(stored()->mana_rims, found->mana_rims);
  EXPECT_EQ(stored()->life, bare.life);

  // With the prints, later checks only crop the globes: nothing changes.
  const int before = captures_;
  run(upkeep, start_ + 6s);
  // Two captures, one for each globe, and no new event.
  EXPECT_EQ(captures_, before + 2);
  EXPECT_EQ(published(), 1u);
}

TEST(UpkeepGeometry, CloseMeansUnderOnePointFivePixels) {
  HudLayout a;
  a.life = {0.1, 0.9, 0.08};
  a.mana = {0.9, 0.9, 0.08};
  HudLayout b = a;
  // Centres across are fractions of the client width, so 1.49 / 1920 is a shift of 1.49 pixels,
  // just under the limit.
  b.life.cx += 1.49 / 1920;
  EXPECT_TRUE(globes_close(a, b, 1920, 1080));
  // Starts again from a's centre; added to the first shift it would come to 3 pixels and no longer
  // test the limit.
  b.life.cx = a.life.cx + 1.51 / 1920;
  EXPECT_FALSE(globes_close(a, b, 1920, 1080));
  b = a;
  // The radius is a fraction of the height, hence 1080: 1.6 pixels is too far.
  b.mana.r += 1.6 / 1080;
  EXPECT_FALSE(globes_close(a, b, 1920, 1080));
  EXPECT_TRUE(globes_mirror(a, 1920));
  // The mirror of 0.1 is 0.9, pixel 1728 of 1920; this puts the mana centre at 1730.
  a.mana.cx = 0.9 + 2.0 / 1920;
  EXPECT_FALSE(globes_mirror(a, 1920));
}

}  // namespace
}  // namespace brindlet
