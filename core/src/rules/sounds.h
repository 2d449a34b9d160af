// The alert sounds: each is synthesised on demand from a small table of tones
// into a 16-bit mono PCM WAVE image at 44100 Hz, scaled to the player's
// volume, and sent to the sound thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/channel.h"
#include "rules/rules.h"

namespace brindlet {

inline constexpr std::uint32_t kSampleRate = 44100;
inline constexpr std::size_t kWaveHeaderBytes = 44;

struct Partial {
  double ratio;  // to the tone's frequency
  double amplitude;
};

struct PresetTone {
  double start;    // seconds from the start of the sound
  double from_hz;  // glides from here ...
  double to_hz;    // ... towards here with a 0.05 s time constant
  double decay;    // seconds
  std::span<const Partial> partials;
};

struct SoundPreset {
  double duration;  // seconds
  std::span<const PresetTone> tones;
};

// The preset of a sound (its row in the sound table).
const SoundPreset& sound_preset(Sound sound);

// Number of samples of a sound: duration x 44100, truncated.
std::size_t sound_sample_count(Sound sound);

// The unscaled samples of a sound: every tone rings from its start to the end.
std::vector<double> sound_samples(Sound sound);

// The WAVE image of a sound at a volume (0 to 100; above plays as 100).
// Empty at volume 0.
std::vector<std::uint8_t> sound_wave(Sound sound, std::uint8_t volume);

// What the sound channel carries.
struct SoundMessage {
  std::vector<std::uint8_t> wave;
  bool interrupt = false;  // empty the queue and start at once
};

// Synthesises the sound on the calling thread and sends it; nothing at
// volume 0. A send to a finished sound thread is dropped.
void synth_sound(const Sender<SoundMessage>& sender, Sound sound, std::uint8_t volume, bool interrupt);

}  // namespace brindlet
