// The program's identity, set by the build.
#pragma once

#include <string_view>

namespace brindlet {

// The texts that change with a release, defined in the source the build
// writes from shell/version.cpp.in: a new version then recompiles that one
// file instead of every file that includes this header. All of them are
// constant-initialised, so static initialisers elsewhere may read them.
extern const std::string_view kAppVersion;
// The maker's public site, "https://host"; only the user agent names it.
extern const std::string_view kMakerUrl;
// The account's services, "https://host" each, and the program's client
// identifier at the sign-in service (16 ASCII letters and digits).
extern const std::string_view kSignInUrl;
extern const std::string_view kClientId;
extern const std::string_view kServiceUrl;
// The HTTP user agent, "Brindlet/<version> (+<maker's web address>)".
extern const std::string_view kUserAgent;

// The identifier stays a compile-time constant: it names the data folder,
// the autostart entry and the icon (kIconName is made from it at compile
// time), so changing it renames the program; a release leaves it alone.
inline constexpr std::string_view kAppIdentifier = BRINDLET_IDENTIFIER;
inline constexpr std::string_view kProductName = "Brindlet";
// The program's file and Debian package name: the package installs
// /usr/bin/brindlet. The windows carry it, with the product name as their
// class, whatever name the program was started by, so that the desktop ties
// them to the installed menu entry (its StartupWMClass).
inline constexpr std::string_view kProgramName = "brindlet";

}  // namespace brindlet
