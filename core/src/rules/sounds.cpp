/*
 * Builds a sound in stages: the preset supplies tones, each tone is a sum of decaying sine
 * partials added into one buffer, and the buffer is scaled by its own peak and the volume, then
 * packed as 16-bit samples behind a WAVE header. Synthesis reads constant tables and keeps no
 * state between calls.
 */
#include "rules/sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace brindlet {

namespace {

constexpr Partial kSetA[] = {{1, 1.0}, {2, 0.22}, {3, 0.08}};
constexpr Partial kSetB[] = {{1, 1.0}, {2, 0.5}, {2.76, 0.4}, {5.4, 0.2}};
constexpr Partial kSetC[] = {{1, 1.0}, {2, 0.5}, {3, 0.33}, {4, 0.2}, {5, 0.12}};
constexpr Partial kSetD[] = {{1, 1.0}, {3, 0.25}, {5, 0.1}};
constexpr Partial kSetE[] = {{1, 1.0}, {2, 0.8}, {3, 0.5}, {4, 0.25}};

constexpr PresetTone kChime[] = {{0, 659.3, 659.3, 0.16, kSetA}, {0.13, 987.8, 987.8, 0.22, kSetA}};
constexpr PresetTone kBell[] = {{0, 523.3, 523.3, 0.28, kSetB}};
constexpr PresetTone kDrop[] = {{0, 420, 1050, 0.05, kSetA}, {0.15, 560, 1400, 0.07, kSetA}};
constexpr PresetTone kHarp[] = {{0, 523.3, 523.3, 0.16, kSetC},
                                {0.07, 659.3, 659.3, 0.16, kSetC},
                                {0.14, 784, 784, 0.16, kSetC},
                                {0.21, 1046.5, 1046.5, 0.2, kSetC}};
constexpr PresetTone kCoin[] = {{0, 987.8, 987.8, 0.05, kSetD}, {0.075, 1318.5, 1318.5, 0.14, kSetD}};
constexpr PresetTone kHeart[] = {{0, 130, 82, 0.07, kSetE}, {0.2, 115, 72, 0.09, kSetE}};
constexpr PresetTone kStart[] = {{0, 523.3, 523.3, 0.07, kSetA}, {0.09, 784, 784, 0.1, kSetA}};
constexpr PresetTone kStop[] = {{0, 784, 784, 0.07, kSetA}, {0.09, 523.3, 523.3, 0.1, kSetA}};

// Rows follow the order of the Sound enum, since the enum value is the index; a new sound needs
// its row at the same position.
constexpr std::array<SoundPreset, 8> kPresets{{
    {0.75, kChime},
    {0.95, kBell},
    {0.45, kDrop},
    {0.85, kHarp},
    {0.55, kCoin},
    {0.55, kHeart},
    {0.4, kStart},
    {0.4, kStop},
}};

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

const SoundPreset& sound_preset(Sound sound) { return kPresets[static_cast<std::size_t>(sound)]; }

std::size_t sound_sample_count(Sound sound) {
  return static_cast<std::size_t>(sound_preset(sound).duration * double(kSampleRate));
}

std::vector<double> sound_samples(Sound sound) {
  const SoundPreset& preset = sound_preset(sound);
  const std::size_t n = sound_sample_count(sound);
  std::vector<double> samples(n, 0.0);
  const double rate = kSampleRate;
  for (const PresetTone& tone : preset.tones) {
    const std::size_t s0 = static_cast<std::size_t>(tone.start * rate);
    for (std::size_t i = s0; i < n; ++i) {
      const double tau = double(i) / rate - tone.start;
      // The phase is the integral of the gliding frequency to_hz + (from_hz - to_hz) * exp(-tau /
      // 0.05), so the pitch moves without a jump in the wave. With equal ends the second term is
      // zero and a steady tone remains.
      const double phase = 2.0 * std::numbers::pi *
                           (tone.to_hz * tau + 0.05 * (tone.from_hz - tone.to_hz) * (1.0 - std::exp(-tau / 0.05)));
      double value = 0.0;
      for (const Partial& p : tone.partials) {
        // Higher partials die faster: one at ratio 4 decays at twice the rate of one at ratio 1.
        value += p.amplitude * std::exp(-tau * std::sqrt(p.ratio) / tone.decay) * std::sin(p.ratio * phase);
      }
      const double attack = std::min(tau / 0.004, 1.0);
      samples[i] += attack * value;
    }
  }
  return samples;
}

std::vector<std::uint8_t> sound_wave(Sound sound, std::uint8_t volume) {
  if (volume == 0) return {};
  const std::vector<double> samples = sound_samples(sound);
  const std::size_t n = samples.size();
  // Starts just above zero so that the division below has a nonzero divisor even for silent
  // samples.
  double peak = 2.2250738585072014e-308;
  for (double s : samples) peak = std::max(peak, std::abs(s));
  const double v = double(std::min<std::uint8_t>(volume, 100)) / 100.0;
  // Before the fade, the loudest sample comes to 85% of full scale times the square of the volume:
  // volume 50 gives 0.85 * 0.25 * 32767, about 6963.
  const double gain = 0.85 * v * v / peak * 32767.0;

  std::vector<std::uint8_t> out;
  out.reserve(kWaveHeaderBytes + 2 * n);
  const auto data_bytes = static_cast<std::uint32_t>(2 * n);
  put_tag(out, "RIFF");
  // This size leaves out the 8 bytes of the RIFF tag and the size itself: 44 - 8 = 36.
  put_u32(out, 36 + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, 1);
  put_u32(out, kSampleRate);
  put_u32(out, kSampleRate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  put_tag(out, "data");
  put_u32(out, data_bytes);
  for (std::size_t i = 0; i < n; ++i) {
    // Fades the last 40 ms, 1764 samples, linearly; the final one has n - i = 1 and keeps 1/1764
    // of its height, so a tone still ringing does not end in a click.
    const double fade = std::min(double(n - i) / double(kSampleRate) / 0.04, 1.0);
    const double value = std::clamp(fade * samples[i] * gain, -32768.0, 32767.0);
    put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
  }
  return out;
}

void synth_sound(const Sender<SoundMessage>& sender, Sound sound, std::uint8_t volume, bool interrupt) {
  // Returns before sending, so at volume 0 an interrupt request is not sent either.
  if (volume == 0) return;
  (void)sender.send(SoundMessage{sound_wave(sound, volume), interrupt});
}

}  // namespace brindlet
