/*
 * Runs the sound thread's loop around a queue that knows when the current image ends. Each pass
 * waits for a message or for that end, takes in what came, then starts at most one due image. The
 * queue only computes with the times it is given.
 */
#include "helper/player.h"

namespace brindlet {

namespace {

constexpr auto kIdleWait = std::chrono::seconds(3600);

}  // namespace

std::chrono::nanoseconds wave_duration(std::size_t bytes) {
  if (bytes < kWaveHeaderBytes) return std::chrono::nanoseconds(0);
  // Two bytes a sample: 88244 bytes less the 44 of the header make 44100 samples, so 1 s. The test
  // above keeps the unsigned subtraction from wrapping.
  const double seconds = double(bytes - kWaveHeaderBytes) / 2.0 / double(kSampleRate);
  return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
}

void SoundQueue::receive(SoundMessage message, Instant now) {
  if (message.interrupt) {
    waiting_.clear();
    // Ending the current image's time now lets take_due() start the new one in the same pass.
    busy_until_ = now;
  }
  if (waiting_.size() >= kMaxWaiting) return;
  waiting_.push_back(std::move(message.wave));
}

WaveImage SoundQueue::take_due(Instant now) {
  if (now < busy_until_ || waiting_.empty()) return nullptr;
  auto wave = std::make_shared<const std::vector<std::uint8_t>>(std::move(waiting_.front()));
  waiting_.pop_front();
  busy_until_ = now + wave_duration(wave->size());
  playing_ = wave;
  return wave;
}

std::chrono::nanoseconds SoundQueue::wait_time(Instant now) const {
  if (waiting_.empty()) return kIdleWait;
  if (busy_until_ <= now) return std::chrono::nanoseconds(0);
  return busy_until_ - now;
}

void sound_player(Receiver<SoundMessage> receiver, SoundOutput& output, const std::function<Instant()>& clock) {
  SoundQueue queue(clock());
  for (;;) {
    const auto wait = queue.wait_time(clock());
    std::optional<SoundMessage> message = wait.count() == 0 ? receiver.try_recv() : receiver.recv_for(wait);
    if (message) {
      queue.receive(std::move(*message), clock());
    } else if (receiver.finished()) {
      return;
    }
    if (WaveImage wave = queue.take_due(clock())) output.play(std::move(wave));
  }
}

}  // namespace brindlet
