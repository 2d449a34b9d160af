// Base64 text of bytes: the standard alphabet with "=" padding, and the
// URL-safe form without padding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brindlet {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The URL-safe alphabet ("-" and "_" for "+" and "/"), with no "=" padding:
// 32 bytes give 43 characters.
std::string base64url_encode(std::span<const std::uint8_t> bytes);

// The bytes of Base64 text in the same alphabet, padding required; nothing
// for any other text (a stray character, a wrong length or padding, bits
// left over in the last group).
std::optional<std::string> base64_decode(std::string_view text);

// The bytes of URL-safe Base64 text without padding; nothing for text with
// "=", a character outside that alphabet, a length no bytes give, or bits
// left over in the last character.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace brindlet
