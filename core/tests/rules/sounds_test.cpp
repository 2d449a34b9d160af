/*
 * Checks that the synthesised sounds become exact 16-bit mono wave images and reach a channel's
 * receiver. Raw samples from sound_samples are compared with a second writing of the tone formula,
 * tone_at, and the images from sound_wave are compared with those raw samples after scaling,
 * fading and truncation. The helpers read an image back by byte offset, so they depend on the
 * header size and the sample format.
 */
#include "rules/sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace brindlet {
namespace {

// The memcpy reads two bytes that need not be aligned for an int16. It takes them in the host's
// byte order, so this helper expects a little-endian machine, while u32_at assembles its value
// byte by byte and does not.
std::int16_t sample_at(const std::vector<std::uint8_t>& wave, std::size_t i) {
  std::int16_t v;
  std::memcpy(&v, &wave[kWaveHeaderBytes + 2 * i], 2);
  return v;
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& wave, std::size_t at) {
  return std::uint32_t(wave[at]) | std::uint32_t(wave[at + 1]) << 8 | std::uint32_t(wave[at + 2]) << 16 |
         std::uint32_t(wave[at + 3]) << 24;
}

// The largest absolute sample before the last 40 ms fade.
int peak_before_fade(const std::vector<std::uint8_t>& wave) {
  // The subtraction is unsigned, so the wave must hold at least a header; the empty image of
  // volume 0 must not come here.
  const std::size_t n = (wave.size() - kWaveHeaderBytes) / 2;
  int peak = 0;
  // 1764 samples are 40 ms at 44100 Hz. Adding on the left instead of subtracting from n avoids
  // wrapping, so a sound no longer than the fade gives 0.
  for (std::size_t i = 0; i + 1764 < n; ++i) peak = std::max(peak, std::abs(int(sample_at(wave, i))));
  return peak;
}

TEST(SoundWave, ChimeAtFullVolumeHasTheExactHeader) {
  const auto wave = sound_wave(Sound::chime, 100);
  ASSERT_EQ(wave.size(), 66194u);
  const std::uint8_t header[44] = {
      'R', 'I', 'F', 'F', 0x8a, 0x02, 0x01, 0x00,  // 66186
      'W', 'A', 'V', 'E', 'f',  'm',  't',  ' ',  16,   0,    0,    0,
      1,   0,   1,   0,   0x44, 0xac, 0,    0,    0x88, 0x58, 0x01, 0,     // 44100, 88200
      2,   0,   16,  0,   'd',  'a',  't',  'a',  0x66, 0x02, 0x01, 0x00,  // 66150
  };
  EXPECT_EQ(std::vector<std::uint8_t>(wave.begin(), wave.begin() + 44), std::vector<std::uint8_t>(header, header + 44));
  EXPECT_EQ(u32_at(wave, 4), 66186u);
  EXPECT_EQ(u32_at(wave, 40), 66150u);
  EXPECT_EQ(peak_before_fade(wave), 27851);
}

// The two sizes belong together: bytes is 44 + 2 x samples, for the chime 44 + 66150 = 66194.
struct LengthCase {
  Sound sound;
  std::size_t samples;
  std::size_t bytes;
};

TEST(SoundWave, EveryPresetHasItsLengthAndFadesOut) {
  const LengthCase cases[] = {
      {Sound::chime, 33075, 66194}, {Sound::bell, 41895, 83834}, {Sound::drop, 19845, 39734},
      {Sound::harp, 37485, 75014},  {Sound::coin, 24255, 48554}, {Sound::heart, 24255, 48554},
      {Sound::start, 17640, 35324}, {Sound::stop, 17640, 35324},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(enum_name(c.sound)));
    EXPECT_EQ(sound_sample_count(c.sound), c.samples);
    const auto wave = sound_wave(c.sound, 100);
    ASSERT_EQ(wave.size(), c.bytes);
    EXPECT_EQ(u32_at(wave, 4), c.bytes - 8);
    EXPECT_EQ(u32_at(wave, 40), c.bytes - 44);
    EXPECT_EQ(peak_before_fade(wave), 27851) << "the loudest sample reaches 0.85 of full scale";
    EXPECT_EQ(sample_at(wave, 0), 0) << "the attack starts from silence";
    EXPECT_LE(std::abs(int(sample_at(wave, c.samples - 1))), 16) << "1/1764 of the loudest sample";
    // The fade-out: the last samples are scaled by (n - i) / 1764.
    const auto raw = sound_samples(c.sound);
    double peak = 0;
    for (double s : raw) peak = std::max(peak, std::abs(s));
    // At 882 samples from the end the fade factor is 882 / 1764 = 0.5. Truncation moves a sample
    // by less than 1, which the tolerance below allows.
    const std::size_t i = c.samples - 882;
    const double expected = 0.5 * raw[i] * (0.85 / peak * 32767.0);
    EXPECT_NEAR(sample_at(wave, i), expected, 1.0);
  }
}

TEST(SoundWave, VolumeFollowsTheSquareAndStopsAtAHundred) {
  EXPECT_TRUE(sound_wave(Sound::chime, 0).empty());
  // Full volume peaks at 0.85 x 32767 = 27851.95. Volume 50 leaves a quarter of that, 6962.99, cut
  // to 6962; volume 1 leaves a ten-thousandth, 2.79, cut to 2.
  EXPECT_EQ(peak_before_fade(sound_wave(Sound::chime, 50)), 6962);
  EXPECT_EQ(peak_before_fade(sound_wave(Sound::chime, 1)), 2);
  EXPECT_EQ(peak_before_fade(sound_wave(Sound::chime, 10)), 278);
  EXPECT_EQ(peak_before_fade(sound_wave(Sound::chime, 99)), 27297);
  const auto full = sound_wave(Sound::bell, 100);
  EXPECT_EQ(sound_wave(Sound::bell, 101), full);
  EXPECT_EQ(sound_wave(Sound::bell, 200), full);
  EXPECT_EQ(sound_wave(Sound::bell, 255), full);
  EXPECT_NE(sound_wave(Sound::bell, 99), full);
}

// The tone formula written out for one tone at one sample.
double tone_at(std::size_t i, double start, double from, double to, double decay,
               std::initializer_list<std::pair<double, double>> partials) {
  const double tau = double(i) / 44100.0 - start;
  // The phase is the integral of a frequency that starts at from and approaches to with a time
  // constant of 50 ms. Multiplying the momentary frequency by tau instead would give a different
  // glide. With from equal to to, the second term vanishes and the tone is steady.
  const double phase = 2 * std::numbers::pi * (to * tau + 0.05 * (from - to) * (1 - std::exp(-tau / 0.05)));
  double v = 0;
  // A partial at ratio r fades sqrt(r) times as fast, so the one at ratio 4 decays twice as
  // quickly as the fundamental.
  for (auto [r, a] : partials) v += a * std::exp(-tau * std::sqrt(r) / decay) * std::sin(r * phase);
  return std::min(tau / 0.004, 1.0) * v;
}

TEST(SoundSamples, FollowTheToneFormula) {
  const std::initializer_list<std::pair<double, double>> a = {{1, 1.0}, {2, 0.22}, {3, 0.08}};
  const auto chime = sound_samples(Sound::chime);
  EXPECT_DOUBLE_EQ(chime[100], tone_at(100, 0, 659.3, 659.3, 0.16, a)) << "inside the attack";
  EXPECT_DOUBLE_EQ(chime[1000], tone_at(1000, 0, 659.3, 659.3, 0.16, a));
  EXPECT_EQ(chime[5733 - 1], tone_at(5732, 0, 659.3, 659.3, 0.16, a)) << "the second tone starts at 5733";
  EXPECT_NEAR(chime[6000], tone_at(6000, 0, 659.3, 659.3, 0.16, a) + tone_at(6000, 0.13, 987.8, 987.8, 0.22, a), 1e-12);

  const auto drop = sound_samples(Sound::drop);
  EXPECT_DOUBLE_EQ(drop[500], tone_at(500, 0, 420, 1050, 0.05, a)) << "a gliding tone";
  EXPECT_NEAR(drop[19844], tone_at(19844, 0, 420, 1050, 0.05, a) + tone_at(19844, 0.15, 560, 1400, 0.07, a), 1e-12);

  const auto heart = sound_samples(Sound::heart);
  EXPECT_DOUBLE_EQ(heart[3000], tone_at(3000, 0, 130, 82, 0.07, {{1, 1.0}, {2, 0.8}, {3, 0.5}, {4, 0.25}}));

  // The scaled sample is truncated toward zero.
  const auto wave = sound_wave(Sound::chime, 100);
  double peak = 0;
  for (double s : chime) peak = std::max(peak, std::abs(s));
  const double gain = 0.85 / peak * 32767;
  // The indices must stay below 33075 - 1764 = 31311, where the fade begins, because the expected
  // value has no fade factor.
  for (std::size_t i : {100u, 1000u, 6000u, 20000u}) {
    EXPECT_EQ(sample_at(wave, i), static_cast<std::int16_t>(chime[i] * gain)) << i;
  }
}

TEST(SynthSound, SendsTheImageWithItsFlagAndNothingAtVolumeZero) {
  auto [sender, receiver] = make_channel<SoundMessage>();
  synth_sound(sender, Sound::harp, 70, true);
  synth_sound(sender, Sound::coin, 0, false);
  synth_sound(sender, Sound::stop, 30, false);
  auto first = receiver.try_recv();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->interrupt);
  EXPECT_EQ(first->wave, sound_wave(Sound::harp, 70));
  auto second = receiver.try_recv();
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->interrupt);
  EXPECT_EQ(second->wave.size(), 35324u);
  EXPECT_FALSE(receiver.try_recv()) << "volume 0 sends nothing";

  { auto gone = std::move(receiver); }
  // The receiver was moved into a scope that has just ended, so this send meets a closed channel
  // and must simply return.
  synth_sound(sender, Sound::chime, 100, false);  // dropped without a word
}

}  // namespace
}  // namespace brindlet
