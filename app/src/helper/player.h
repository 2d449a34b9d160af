// The "sound" thread: plays the WAVE images sent on the sound channel one
// after another. At most two wait behind the one playing; a fourth is lost.
// An interrupting image empties the queue and starts at once, cutting off
// whatever plays.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "base/channel.h"
#include "base/mutex.h"
#include "platform/sound_output.h"
#include "rules/sounds.h"
#include "screen/tick_inputs.h"

namespace brindlet {

// The queue of the sound thread, without the waiting.
class SoundQueue {
 public:
  static constexpr std::size_t kMaxWaiting = 2;

  explicit SoundQueue(Instant start) : busy_until_(start) {}

  // A message came in at `now`.
  void receive(SoundMessage message, Instant now);
  // The image to start at `now`, if one waits and the last one is over; it
  // becomes the one playing.
  WaveImage take_due(Instant now);
  // How long to wait for the next message.
  std::chrono::nanoseconds wait_time(Instant now) const;

  std::size_t waiting() const { return waiting_.size(); }
  Instant busy_until() const { return busy_until_; }
  const WaveImage& playing() const { return playing_; }

 private:
  std::deque<std::vector<std::uint8_t>> waiting_;
  Instant busy_until_;
  WaveImage playing_;
};

// How long an image plays: (length - 44) / 2 / 44100 seconds.
std::chrono::nanoseconds wave_duration(std::size_t bytes);

// The body of the "sound" thread; returns when every sender is gone.
void sound_player(
    Receiver<SoundMessage> receiver, SoundOutput& output,
    const std::function<Instant()>& clock = [] { return std::chrono::steady_clock::now(); });

// An output for tests: keeps every image it was asked to play.
class RecordingSoundOutput : public SoundOutput {
 public:
  void play(WaveImage wave) override {
    LockGuard guard(lock_);
    played_.push_back(std::move(wave));
  }
  std::vector<WaveImage> played() const {
    LockGuard guard(lock_);
    return played_;
  }

 private:
  mutable Mutex lock_;
  std::vector<WaveImage> played_ GUARDED_BY(lock_);
};

}  // namespace brindlet
