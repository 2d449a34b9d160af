// Small rules every way of adding a build shares: how build and stage names
// are tidied, the empty build made from the player's own setup, and which
// guide links are kept.
#pragma once

#include <string>
#include <string_view>

#include "builds/builds.h"

namespace brindlet {

// The longest build or stage name, in characters.
inline constexpr std::size_t kBuildNameChars = 60;

// Words joined by single spaces, cut to 60 characters, then trailing spaces
// and hyphens removed; may be empty.
std::string collapse_whitespace(std::string_view text);

// A build of source "setup" named `collapse_whitespace(name)`, with no
// stages and nothing worn; the store gives it its id.
Build new_build(std::string_view name);

// Whether a link may be opened as a guide: it begins with "https://" or
// "http://" and holds no white space anywhere.
bool is_http_link(std::string_view text);

}  // namespace brindlet
