/*
 * Opens window system connections on request and fills in for absent parts: no sound opener means
 * silent output, no gamepads means none connected, and no platform opener means nullptr.
 */
#include "platform/desktop.h"

namespace brindlet {

namespace {

class NoGamepads : public Gamepads {
 public:
  std::optional<std::uint32_t> poll(std::size_t) override { return std::nullopt; }
};

class SilentOutput : public SoundOutput {
 public:
  void play(WaveImage) override {}
};

}  // namespace

Platform* SharedPlatform::get() {
  // Simultaneous first callers wait for the one opening. A null result is kept and not tried
  // again.
  std::call_once(opened_, [this] {
    if (open_) platform_ = open_();
  });
  return platform_.get();
}

DesktopParts::DesktopParts(PlatformOpener open_platform, SoundOpener open_sound, std::unique_ptr<Gamepads> gamepads)
    : open_platform_(open_platform),
      open_sound_(std::move(open_sound)),
      gamepads_(gamepads ? std::move(gamepads) : std::make_unique<NoGamepads>()),
      command_platform_(std::move(open_platform)) {
  if (!open_sound_) open_sound_ = [] { return std::make_unique<SilentOutput>(); };
}

std::unique_ptr<Platform> DesktopParts::open_platform() const { return open_platform_ ? open_platform_() : nullptr; }

SoundOpener DesktopParts::sound_opener() const { return open_sound_; }

}  // namespace brindlet
