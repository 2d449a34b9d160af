/*
 * Checks the order in which sounds play, first on SoundQueue with made-up instants and then
 * through sound_player on a real thread with an output that records. Alerts play one after another
 * with at most two waiting, and a further one is lost. A cue throws out those waiting and starts
 * at once, even over a playing image. take_due() hands out an image once the one before has run
 * its length, and busy_until() moves on by the new length. The thread ends when its last sender is
 * gone.
 */
#include "helper/player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace brindlet {
namespace {

using namespace std::chrono_literals;

const Instant t0 = Instant{} + 1h;

// A WAVE image of the given length in seconds whose samples all carry `tag`.
std::vector<std::uint8_t> image(double seconds, std::uint8_t tag) {
  // A real sound supplies the header. Cutting back to the header first matters, since resize()
  // fills only the bytes it adds and the old samples would stay.
  std::vector<std::uint8_t> wave = sound_wave(Sound::start, 100);
  wave.resize(kWaveHeaderBytes);
  // Two bytes per sample at 44100 samples a second: 0.5 s adds 44100 bytes.
  wave.resize(kWaveHeaderBytes + 2 * std::size_t(seconds * 44100), tag);
  return wave;
}

SoundMessage alert(double seconds, std::uint8_t tag) { return {image(seconds, tag), false}; }
SoundMessage cue(double seconds, std::uint8_t tag) { return {image(seconds, tag), true}; }

// The last byte belongs to a sample, so it is the tag as long as the image has any length.
std::uint8_t tag_of(const WaveImage& wave) { return wave->back(); }

TEST(WaveDuration, FollowsTheSampleCount) {
  // 66194 less the 44 header bytes is 66150 bytes or 33075 samples, which is 0.75 s.
  EXPECT_EQ(wave_duration(66194), std::chrono::nanoseconds(750'000'000));
  EXPECT_EQ(wave_duration(44 + 2 * 44100), 1s);
  EXPECT_EQ(wave_duration(44).count(), 0);
  EXPECT_EQ(wave_duration(10).count(), 0) << "an image shorter than its header plays for no time";
}

TEST(SoundQueue, AlertsPlayInTurnWithTwoWaitingAtMost) {
  SoundQueue q(t0);
  EXPECT_EQ(q.wait_time(t0), 3600s) << "nothing waits: wait up to an hour";
  q.receive(alert(1.0, 1), t0);
  WaveImage first = q.take_due(t0);
  ASSERT_TRUE(first);
  EXPECT_EQ(tag_of(first), 1);
  EXPECT_EQ(q.busy_until(), t0 + 1s);

  q.receive(alert(0.5, 2), t0 + 100ms);
  q.receive(alert(0.5, 3), t0 + 200ms);
  q.receive(alert(0.5, 4), t0 + 300ms);  // two wait already: lost
  EXPECT_EQ(q.waiting(), 2u);
  EXPECT_FALSE(q.take_due(t0 + 999ms)) << "the first still plays";
  // The first image ends at 1000 ms, so 600 ms remain.
  EXPECT_EQ(q.wait_time(t0 + 400ms), 600ms);

  WaveImage second = q.take_due(t0 + 1s);
  ASSERT_TRUE(second);
  EXPECT_EQ(tag_of(second), 2);
  EXPECT_EQ(q.playing(), second) << "the image is kept while it plays";
  EXPECT_FALSE(q.take_due(t0 + 1400ms));
  WaveImage third = q.take_due(t0 + 1600ms);
  ASSERT_TRUE(third);
  EXPECT_EQ(tag_of(third), 3);
  // Counted from when the third was actually taken, 1600 ms plus its 500 ms, and not from 1500 ms
  // when the second ended.
  EXPECT_EQ(q.busy_until(), t0 + 2100ms);
  EXPECT_FALSE(q.take_due(t0 + 5s)) << "the fourth was lost";
  EXPECT_EQ(q.wait_time(t0 + 5s), 3600s);
}

TEST(SoundQueue, ACueEmptiesTheQueueAndStartsAtOnce) {
  SoundQueue q(t0);
  q.receive(alert(2.0, 1), t0);
  ASSERT_TRUE(q.take_due(t0));
  q.receive(alert(1.0, 2), t0);
  q.receive(alert(1.0, 3), t0);
  q.receive(cue(0.4, 9), t0 + 500ms);
  // Only the cue is left; both waiting alerts are gone.
  EXPECT_EQ(q.waiting(), 1u);
  EXPECT_EQ(q.wait_time(t0 + 500ms).count(), 0);
  WaveImage stop = q.take_due(t0 + 500ms);
  ASSERT_TRUE(stop);
  EXPECT_EQ(tag_of(stop), 9);
  // The cue's own end, 500 + 400 ms, replaces the 2 s of the alert it cut off.
  EXPECT_EQ(q.busy_until(), t0 + 900ms);
  EXPECT_FALSE(q.take_due(t0 + 10s));

  // An alert after a cue queues behind it.
  q.receive(cue(0.4, 10), t0 + 11s);
  q.receive(alert(0.4, 11), t0 + 11s);
  EXPECT_EQ(tag_of(q.take_due(t0 + 11s)), 10);
  EXPECT_FALSE(q.take_due(t0 + 11s));
  EXPECT_EQ(tag_of(q.take_due(t0 + 11400ms)), 11);
}

TEST(SoundQueue, TheBusyInstantStartsAtTheThreadsStart) {
  SoundQueue q(t0 + 1s);  // a clock read later than the message's instant
  // The message is older than the queue's start, so it waits until that start and is not played at
  // once.
  q.receive(alert(0.1, 1), t0);
  EXPECT_FALSE(q.take_due(t0));
  EXPECT_TRUE(q.take_due(t0 + 1s));
}

// Waits until the output has played `count` images, at most 10 s.
bool wait_for(const RecordingSoundOutput& output, std::size_t count) {
  for (int i = 0; i < 1000 && output.played().size() < count; ++i) std::this_thread::sleep_for(10ms);
  return output.played().size() >= count;
}

// Tags become int so that a failed comparison prints numbers, not characters.
std::vector<int> tags(const RecordingSoundOutput& output) {
  std::vector<int> out;
  for (const auto& w : output.played()) out.push_back(tag_of(w));
  return out;
}

TEST(SoundPlayer, PlaysThreeAlertsInOrderAndLosesTheFourth) {
  auto [sender, receiver] = make_channel<SoundMessage>();
  RecordingSoundOutput output;
  // The thread owns the receiver; mutable lets the lambda move it on into sound_player.
  std::thread player([&, r = std::move(receiver)]() mutable { sound_player(std::move(r), output); });
  for (std::uint8_t tag = 1; tag <= 4; ++tag) sender.send(alert(0.3, tag));
  ASSERT_TRUE(wait_for(output, 3));
  std::this_thread::sleep_for(500ms);  // longer than one image: the fourth would have started
  EXPECT_EQ(tags(output), (std::vector<int>{1, 2, 3}));
  { auto done = std::move(sender); }
  player.join();
}

TEST(SoundPlayer, ACueCutsInAndTheThreadEndsWithItsSenders) {
  auto [sender, receiver] = make_channel<SoundMessage>();
  RecordingSoundOutput output;
  std::thread player([&, r = std::move(receiver)]() mutable { sound_player(std::move(r), output); });
  // Thirty seconds is beyond the ten that wait_for() allows, so a second image can appear in time
  // only if the cue cuts in.
  sender.send(alert(30.0, 1));
  sender.send(alert(1.0, 2));
  sender.send(alert(1.0, 3));
  // The thread must outlast the first sender and end only when this copy is gone too.
  Sender<SoundMessage> second = sender;  // any sender may send
  second.send(cue(0.4, 9));
  ASSERT_TRUE(wait_for(output, 2));
  EXPECT_EQ(tags(output), (std::vector<int>{1, 9}));
  { auto done = std::move(sender); }
  { auto done = std::move(second); }
  player.join();  // returns although the first image is "playing" for 30 s
  EXPECT_EQ(tags(output), (std::vector<int>{1, 9}));
}

TEST(SoundPlayer, PlaysSynthesisedSoundsAtTheirVolume) {
  auto [sender, receiver] = make_channel<SoundMessage>();
  RecordingSoundOutput output;
  std::thread player([&, r = std::move(receiver)]() mutable { sound_player(std::move(r), output); });
  synth_sound(sender, Sound::coin, 0, true);  // silent: nothing sent
  synth_sound(sender, Sound::coin, 40, true);
  ASSERT_TRUE(wait_for(output, 1));
  EXPECT_EQ(*output.played()[0], sound_wave(Sound::coin, 40));
  { auto done = std::move(sender); }
  player.join();
  // Checked after the join, when nothing more can arrive: the silent sound left no image.
  EXPECT_EQ(output.played().size(), 1u);
}

}  // namespace
}  // namespace brindlet
