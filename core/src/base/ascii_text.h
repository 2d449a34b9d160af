// Small helpers for ASCII texts: headers, settings lines, key names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brindlet {

inline constexpr std::string_view kAsciiSpace = " \t\r\n\f\v";

// The text without the characters of `space` at either end.
std::string_view trim_ascii(std::string_view text, std::string_view space = kAsciiSpace);

// An optional "+" then one or more ASCII digits, fitting in 64 bits.
std::optional<std::uint64_t> parse_plus_digits(std::string_view text);

}  // namespace brindlet
