// The desktop's parts as the application takes them: the commands' shared
// connection is opened once whatever the number of threads asking, apart
// from the engine's; missing parts stand in as none.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "support/fake_platform.h"

namespace brindlet {
namespace {

// Eight threads call get() with nothing ordering them. The opener has to run once and every thread
// has to receive the same object; a second opening would show as a count of 2.
TEST(SharedPlatform, OpensOnceForAllThreadsAndOnlyWhenAsked) {
  std::atomic<int> opened = 0;
  SharedPlatform shared([&]() -> std::unique_ptr<Platform> {
    ++opened;
    return std::make_unique<testing::FakePlatform>();
  });
  EXPECT_EQ(opened.load(), 0);
  std::vector<Platform*> seen(8, nullptr);
  std::vector<std::thread> askers;
  // Each thread writes its own element of a vector that no longer grows, so no lock is needed. The
  // index is captured by value because the loop goes on changing it.
  for (std::size_t i = 0; i < seen.size(); ++i) askers.emplace_back([&, i] { seen[i] = shared.get(); });
  for (std::thread& asker : askers) asker.join();
  EXPECT_EQ(opened.load(), 1);
  ASSERT_NE(seen[0], nullptr);
  for (Platform* one : seen) EXPECT_EQ(one, seen[0]);
  EXPECT_EQ(shared.get(), seen[0]);
  EXPECT_EQ(opened.load(), 1);
}

// A null result is remembered like a real one: the second get() does not run the opener again. An
// empty opener also gives null instead of being called.
TEST(SharedPlatform, WithoutADesktopGivesNoneAndAsksOnce) {
  int asked = 0;
  SharedPlatform refused([&]() -> std::unique_ptr<Platform> {
    ++asked;
    return nullptr;
  });
  EXPECT_EQ(refused.get(), nullptr);
  EXPECT_EQ(refused.get(), nullptr);
  EXPECT_EQ(asked, 1);
  SharedPlatform none(PlatformOpener{});
  EXPECT_EQ(none.get(), nullptr);
}

TEST(DesktopParts, TheEngineGetsAConnectionApartFromTheCommands) {
  // These pointers only observe; the engine's platform is owned by the test and the commands' one
  // by parts. Both are alive when compared, so different addresses mean different objects.
  std::vector<testing::FakePlatform*> made;
  DesktopParts parts(
      [&]() -> std::unique_ptr<Platform> {
        auto platform = std::make_unique<testing::FakePlatform>();
        made.push_back(platform.get());
        return platform;
      },
      {}, nullptr);
  std::unique_ptr<Platform> engine = parts.open_platform();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(engine.get(), made[0]);
  Platform* commands = parts.command_platform().get();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(commands, made[1]);
  EXPECT_NE(commands, engine.get());
}

// Counts into an int that the test owns, so the int must outlive the output.
class CountingOutput : public SoundOutput {
 public:
  explicit CountingOutput(int& plays) : plays_(plays) {}
  void play(WaveImage) override { ++plays_; }

 private:
  int& plays_;
};

// A missing platform is a null pointer, but missing sound is still an output whose play() can be
// called, so callers need no check there.
TEST(DesktopParts, MissingPartsStandInAsNone) {
  DesktopParts none({}, {}, nullptr);
  EXPECT_EQ(none.open_platform(), nullptr);
  EXPECT_EQ(none.command_platform().get(), nullptr);
  for (std::size_t slot = 0; slot < kGamepadSlots; ++slot) EXPECT_FALSE(none.gamepads().poll(slot)) << slot;
  SoundOpener silent = none.sound_opener();
  ASSERT_TRUE(silent);
  std::unique_ptr<SoundOutput> output = silent();
  ASSERT_NE(output, nullptr);
  output->play(std::make_shared<const std::vector<std::uint8_t>>(44, 0));

  // A given output is the one the opener makes.
  int plays = 0;
  DesktopParts with_sound(
      {}, [&] { return std::make_unique<CountingOutput>(plays); }, nullptr);
  // The output is a temporary, destroyed at the end of this statement; the count stays readable
  // because it lives in the test.
  with_sound.sound_opener()()->play(nullptr);
  EXPECT_EQ(plays, 1);
}

}  // namespace
}  // namespace brindlet
