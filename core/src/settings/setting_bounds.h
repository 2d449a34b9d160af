// The settings that have bounds, each with its default, its bounds and what
// the program does with a value outside them. The settings record takes its
// defaults from here, the loader's repair and the check of a save their
// bounds (settings.h binds each row to its place in the record), and the
// pages theirs through js/bounds.js, which the build writes from these rows
// (tools/settings_bounds.cpp): a bound changed here changes everywhere.
#pragma once

#include <cstdint>
#include <string_view>

namespace brindlet {

// What the program does with a value outside its bounds.
enum class OutOfBounds : std::uint8_t {
  // A save is refused with the setting's message; a load brings the value
  // within the bounds.
  refused,
  // A save and a load bring the value within the bounds; a value that is no
  // number takes the upper one.
  clamped,
  // The program takes any value: the bounds are those the pages offer.
  offered,
};

template <class T>
struct BoundedSetting {
  using Value = T;
  // The setting's place in config.json, a nested record's key after its
  // record's ("overlay.size"); the pages know the bounds by it.
  std::string_view key;
  T fallback;  // the default
  T low;
  T high;
  OutOfBounds out_of_bounds;
  // For a refused value: what the player is told, "{0}" standing for the
  // lowest value and "{1}" for the highest (the pages translate the message
  // by this text).
  std::string_view refusal = {};
};

inline constexpr BoundedSetting<std::uint32_t> kCapturesPerSecondSetting{
    "captures_per_second", 30, 5, 120, OutOfBounds::refused, "Screen checks per second must be {0} to {1}."};
inline constexpr BoundedSetting<std::uint64_t> kPressGapSetting{"global_min_press_gap_ms", 150, 0, 5000,
                                                                OutOfBounds::offered};
inline constexpr BoundedSetting<std::uint8_t> kVolumeSetting{"volume", 60, 0, 100, OutOfBounds::clamped};
inline constexpr BoundedSetting<double> kOverlayXSetting{"overlay.x", 0.27, 0, 1, OutOfBounds::clamped};
inline constexpr BoundedSetting<double> kOverlayYSetting{"overlay.y", 0.79, 0, 1, OutOfBounds::clamped};
inline constexpr BoundedSetting<double> kOverlaySizeSetting{"overlay.size", 1.0, 0.6, 2, OutOfBounds::clamped};
inline constexpr BoundedSetting<double> kOverlayOpacitySetting{"overlay.opacity", 1.0, 0.2, 1, OutOfBounds::clamped};

}  // namespace brindlet
