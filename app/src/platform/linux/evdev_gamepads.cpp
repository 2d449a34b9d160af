/*
 * Counts gamepad events by draining non-blocking evdev files. A poll opens a device for an empty
 * slot, keeps it open between calls and closes it when a read fails, after which a later poll
 * looks for a device again.
 */
#include "platform/linux/evdev_gamepads.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace brindlet {

namespace {

constexpr std::size_t kBitsPerLong = sizeof(unsigned long) * 8;

bool bit_set(const std::vector<unsigned long>& bits, unsigned bit) {
  // With 64-bit longs, bit 300 is bit 44 of word 4.
  return (bits[bit / kBitsPerLong] >> (bit % kBitsPerLong)) & 1ul;
}

}  // namespace

bool is_gamepad_device(int fd) {
  // The added one makes room for bit KEY_MAX itself.
  std::vector<unsigned long> keys(KEY_MAX / kBitsPerLong + 1, 0);
  if (ioctl(fd, EVIOCGBIT(EV_KEY, static_cast<unsigned>(keys.size() * sizeof(unsigned long))), keys.data()) < 0) {
    return false;
  }
  // One button in this range is enough; ordinary keyboard keys and mouse buttons have codes
  // outside it.
  for (unsigned code = BTN_JOYSTICK; code <= BTN_THUMBR; ++code) {
    if (bit_set(keys, code)) return true;
  }
  return false;
}

EvdevGamepads::EvdevGamepads(std::filesystem::path folder) : folder_(std::move(folder)) {}

EvdevGamepads::~EvdevGamepads() {
  for (auto& pad : pads_) close_pad(pad);
}

void EvdevGamepads::close_pad(Pad& pad) {
  if (pad.fd >= 0) ::close(pad.fd);
  pad = Pad{};
}

bool EvdevGamepads::open_free_pad(Pad& pad) {
  std::error_code error;
  std::vector<std::string> devices;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("event")) devices.push_back(entry.path().string());
  }
  // Directory order is unspecified, so sorting makes the choice repeatable; as text, "event10"
  // comes before "event2".
  std::sort(devices.begin(), devices.end());
  for (const auto& device : devices) {
    // A device held by another slot is skipped, so no pad fills two slots.
    bool taken = std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.fd >= 0 && p.device == device; });
    if (taken) continue;
    int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (!is_gamepad_device(fd)) {
      ::close(fd);
      continue;
    }
    pad = Pad{fd, device, 0};
    return true;
  }
  return false;
}

std::optional<std::uint32_t> EvdevGamepads::poll(std::size_t slot) {
  if (slot >= pads_.size()) return std::nullopt;
  Pad& pad = pads_[slot];
  if (pad.fd < 0 && !open_free_pad(pad)) return std::nullopt;
  input_event events[64];
  for (;;) {
    ssize_t got = ::read(pad.fd, events, sizeof events);
    if (got > 0) {
      // A read returns whole events, up to 64 at a time.
      pad.events += static_cast<std::uint32_t>(static_cast<std::size_t>(got) / sizeof(input_event));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // The queue is empty, the normal way out: the count so far is returned and the device stays
    // open.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return pad.events;
    close_pad(pad);  // unplugged or unreadable
    return std::nullopt;
  }
}

}  // namespace brindlet
