// What a desktop gives the application: connections to its window system,
// an output for the sounds and the gamepads. The system's entry point builds
// the parts and hands them in, so that the application itself names no
// system; tests hand in recording fakes.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/gamepads.h"
#include "platform/platform.h"
#include "platform/sound_output.h"

namespace brindlet {

// Opens a connection of its own to the desktop; nullptr when there is none.
// A connection must bear calls from several threads at once: the commands'
// one serves every thread of the task pool.
using PlatformOpener = std::function<std::unique_ptr<Platform>()>;
// Makes an output for the sound thread, on that thread.
using SoundOpener = std::function<std::unique_ptr<SoundOutput>()>;

// One connection for several threads, opened when it is first asked for (a
// run whose pages never look at the game opens none) and closed with its
// holder.
class SharedPlatform {
 public:
  explicit SharedPlatform(PlatformOpener open) : open_(std::move(open)) {}
  SharedPlatform(const SharedPlatform&) = delete;
  SharedPlatform& operator=(const SharedPlatform&) = delete;

  // The connection; nullptr without a desktop. Any thread may ask, the
  // first ones at the same time.
  Platform* get();

 private:
  PlatformOpener open_;
  std::once_flag opened_;
  std::unique_ptr<Platform> platform_;
};

class DesktopParts {
 public:
  // An empty `open_platform` means no desktop, an empty `open_sound` silence,
  // null `gamepads` no pads connected.
  DesktopParts(PlatformOpener open_platform, SoundOpener open_sound, std::unique_ptr<Gamepads> gamepads);
  DesktopParts(const DesktopParts&) = delete;
  DesktopParts& operator=(const DesktopParts&) = delete;

  // A new connection for one user, the engine: its ticks then never wait
  // for a command's capture. nullptr without a desktop.
  std::unique_ptr<Platform> open_platform() const;
  // The maker of the sound output, never empty. A copy, so that the sound
  // thread, which ends on its own, does not reach into the parts.
  SoundOpener sound_opener() const;
  Gamepads& gamepads() { return *gamepads_; }
  // The connection every command shares, apart from the engine's. The parts
  // outlive the application and so every thread that runs commands.
  SharedPlatform& command_platform() { return command_platform_; }

 private:
  PlatformOpener open_platform_;
  SoundOpener open_sound_;
  std::unique_ptr<Gamepads> gamepads_;
  SharedPlatform command_platform_;
};

}  // namespace brindlet
