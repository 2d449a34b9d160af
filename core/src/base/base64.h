// Base64 text of bytes: the standard alphabet with "=" padding.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brindlet {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace brindlet
