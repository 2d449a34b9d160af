// Where the sound thread's WAVE images are played: the desktop's audio
// server, or a recording in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace brindlet {

using WaveImage = std::shared_ptr<const std::vector<std::uint8_t>>;

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts the image at once, stopping any sound still playing, and returns
  // without waiting for it. The output keeps the image as long as it needs it.
  virtual void play(WaveImage wave) = 0;
};

}  // namespace brindlet
