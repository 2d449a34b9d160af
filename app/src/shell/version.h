// The program's identity, set by the build.
#pragma once

#include <string_view>

namespace brindlet {

inline constexpr std::string_view kAppVersion = BRINDLET_VERSION;
inline constexpr std::string_view kMakerUrl = BRINDLET_MAKER_URL;
inline constexpr std::string_view kAppIdentifier = BRINDLET_IDENTIFIER;
inline constexpr std::string_view kProductName = "Brindlet";

}  // namespace brindlet
