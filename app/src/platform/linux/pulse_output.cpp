/*
 * Hands WAVE images from any calling thread to one playing thread, which writes them to a
 * PulseAudio stream slice by slice. A single slot, guarded by the lock, holds the next image, so a
 * newer one replaces one still waiting. The playing thread checks the slot between slices and
 * abandons the current image when another arrives. The stream itself has no lock: the playing
 * thread alone uses it until the destructor has joined that thread.
 */
#include "platform/linux/pulse_output.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstring>

#include "rules/sounds.h"

namespace brindlet {

namespace {

constexpr char kAppName[] = "Brindlet";
constexpr char kStreamName[] = "Alert";
// Written in slices of 10 ms, so a new image waits at most that long.
constexpr double kSliceSeconds = 0.010;
// The server keeps about 60 ms queued, which a flush throws away.
constexpr double kBufferSeconds = 0.060;

// Little-endian; the caller checks the size. Bytes are widened before shifting, as a plain int
// could overflow at << 24. Bytes 44 AC 00 00 give 44100.
std::uint32_t read_u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t read_u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

std::optional<WaveFormat> canonical_wave_format(const std::vector<std::uint8_t>& wave) {
  if (wave.size() < kWaveHeaderBytes) return std::nullopt;
  // With "data" required at 36, an image with extra chunks before its samples is refused.
  if (std::memcmp(wave.data(), "RIFF", 4) != 0 || std::memcmp(wave.data() + 8, "WAVE", 4) != 0 ||
      std::memcmp(wave.data() + 12, "fmt ", 4) != 0 || std::memcmp(wave.data() + 36, "data", 4) != 0) {
    return std::nullopt;
  }
  if (read_u32(wave, 16) != 16 || read_u16(wave, 20) != 1 || read_u16(wave, 34) != 16) return std::nullopt;
  WaveFormat format{read_u32(wave, 24), read_u16(wave, 22)};
  if (format.rate == 0 || format.channels == 0 || format.channels > 2) return std::nullopt;
  return format;
}

PulseOutput::PulseOutput(std::string server) : server_(std::move(server)), thread_([this] { run(); }) {}

PulseOutput::~PulseOutput() {
  {
    LockGuard guard(lock_);
    // Set under the lock, so the playing thread cannot miss the wake between testing the flag and
    // waiting.
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  disconnect();
}

void PulseOutput::play(WaveImage wave) {
  {
    LockGuard guard(lock_);
    if (next_) ++dropped_;  // replaced before the playing thread took it
    next_ = std::move(wave);
  }
  wake_.notify_all();
}

std::uint64_t PulseOutput::dropped() const {
  LockGuard guard(lock_);
  return dropped_;
}

// Takes the lock itself, so it must not be called with the lock held.
void PulseOutput::drop() {
  LockGuard guard(lock_);
  ++dropped_;
}

bool PulseOutput::connect(const WaveFormat& format) {
  if (stream_ && stream_format_.rate == format.rate && stream_format_.channels == format.channels) return true;
  disconnect();
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = format.rate;
  spec.channels = static_cast<std::uint8_t>(format.channels);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // Whole frames times frame size: 48000 Hz stereo gives 2880 * 4 = 11520 bytes.
  attr.tlength = static_cast<std::uint32_t>(kBufferSeconds * format.rate) * 2u * format.channels;
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  int error = 0;
  stream_ = pa_simple_new(server_.empty() ? nullptr : server_.c_str(), kAppName, PA_STREAM_PLAYBACK, nullptr,
                          kStreamName, &spec, nullptr, &attr, &error);
  if (!stream_) return false;
  stream_format_ = format;
  return true;
}

void PulseOutput::disconnect() {
  if (stream_) pa_simple_free(stream_);
  stream_ = nullptr;
}

void PulseOutput::run() {
  for (;;) {
    WaveImage wave;
    {
      UniqueLock guard(lock_);
      while (!stopping_ && !next_) guard.wait(wake_);
      if (stopping_) return;
      wave = std::move(next_);
    }
    const auto format = canonical_wave_format(*wave);
    if (!format || !connect(*format)) {  // nothing to play, or no server
      drop();
      continue;
    }

    int error = 0;
    if (pa_simple_flush(stream_, &error) < 0) {
      disconnect();
      drop();
      continue;
    }
    const std::size_t frame = 2u * format->channels;
    // At least one frame: below 100 Hz the product rounds to 0, and the loop would never advance.
    const std::size_t slice = std::max<std::size_t>(frame, std::size_t(kSliceSeconds * format->rate) * frame);
    const std::uint8_t* data = wave->data() + kWaveHeaderBytes;
    // Cuts a trailing partial frame: 1003 bytes of stereo become 1000.
    std::size_t left = (wave->size() - kWaveHeaderBytes) / frame * frame;
    while (left > 0) {
      {
        LockGuard guard(lock_);
        // Not counted as dropped; the outer loop then stops or flushes for the new image.
        if (stopping_ || next_) break;
      }
      const std::size_t n = std::min(slice, left);
      if (pa_simple_write(stream_, data, n, &error) < 0) {
        disconnect();
        drop();
        break;
      }
      data += n;
      left -= n;
    }
  }
}

}  // namespace brindlet
