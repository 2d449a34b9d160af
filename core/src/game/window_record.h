// Windows as plain values: the game window as a lookup found it, and a
// window's rectangles in physical pixels.
#pragma once

#include <cstdint>
#include <string>

namespace brindlet {

using WindowHandle = std::uint64_t;  // the native window id; 0 is none

struct GameWindow {
  std::string process_name;  // owner's executable name, ".exe"/".EXE" cut; empty when unknown
  WindowHandle window = 0;
  std::uint32_t width = 1;  // client area, always at least 1
  std::uint32_t height = 1;
  bool focused = false;   // the foreground window at the moment of the lookup
  std::uint32_t pid = 0;  // the owner's process, from the window; 0 when the window names none

  bool operator==(const GameWindow&) const = default;
};

// A rectangle of a window in physical pixels, by its edges.
struct PixelEdges {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const PixelEdges&) const = default;
};

}  // namespace brindlet
