// Plays WAVE images through the PulseAudio server of the session. Playback
// runs on a thread of its own, so `play` never blocks; a new image flushes
// what is still buffered of the old one and starts at once. An image that
// cannot be played is dropped and counted: without a server the program goes
// on silently.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "platform/sound_output.h"

struct pa_simple;

namespace brindlet {

// The sample format of a canonical 16-bit PCM WAVE image (44-byte header).
struct WaveFormat {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
};

// The format of an image with the canonical header; none for anything else.
std::optional<WaveFormat> canonical_wave_format(const std::vector<std::uint8_t>& wave);

class PulseOutput : public SoundOutput {
 public:
  // `server` as libpulse takes it; empty for the session's default.
  explicit PulseOutput(std::string server = {});
  ~PulseOutput() override;
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  void play(WaveImage wave) override;

  // Images dropped so far: not a canonical WAVE image, no server took them
  // (none reachable, or it went away while they played), or a newer image
  // came before they began. One cut off by a newer image is not dropped.
  std::uint64_t dropped() const;

 private:
  void drop();
  void run();
  bool connect(const WaveFormat& format);
  void disconnect();

  const std::string server_;
  mutable Mutex lock_;
  std::condition_variable wake_;
  WaveImage next_ GUARDED_BY(lock_);
  bool stopping_ GUARDED_BY(lock_) = false;
  std::uint64_t dropped_ GUARDED_BY(lock_) = 0;

  // Owned by the playing thread.
  pa_simple* stream_ = nullptr;
  WaveFormat stream_format_;

  std::thread thread_;
};

}  // namespace brindlet
