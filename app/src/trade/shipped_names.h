// The names data built into the program, so that a first check of a foreign
// item needs no download: the community names data's English stats file and
// the items and stats files of each game language it has ("<code>/items",
// "<code>/stats"), one Brotli stream per file, compressed at build time
// from data/names/ by tools/embed_assets.cpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "item/language.h"
#include "shell/assets.h"

namespace brindlet {

// The table, keyed "<code>/<file>.ndjson", in key order (generated).
std::span<const EmbeddedAsset> embedded_names_data();

// The names data of a language from the shipped files; only that
// language's files (and the English stats) are unpacked, and only for the
// call. None when the language is not shipped or its rows give nothing.
std::optional<Names> shipped_names(std::string_view language);

}  // namespace brindlet
