// Small helpers for ASCII texts: headers, settings lines, key names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlet {

inline constexpr std::string_view kAsciiSpace = " \t\r\n\f\v";

// The text without the characters of `space` at either end.
std::string_view trim_ascii(std::string_view text, std::string_view space = kAsciiSpace);

// ASCII letters in lower case; every other byte, UTF-8 included, as it is.
// Names of headers, schemes, keys and programs compare this way, whatever
// the locale.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lowered(std::string_view text);
// Equal but for the case of ASCII letters.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

// An optional "+" then one or more ASCII digits, fitting in 64 bits.
std::optional<std::uint64_t> parse_plus_digits(std::string_view text);

}  // namespace brindlet
