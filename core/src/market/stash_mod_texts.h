// The mod texts a stash search's terms must tell apart: the trade site's
// stat texts in the form the stash search text compares them in.
#pragma once

#include <string>
#include <vector>

#include "trade/stat_list.h"

namespace brindlet {

// Each entry's text through `normalise_stash_text`, sorted, each once.
std::vector<std::string> known_mod_texts(const std::vector<MarketMod>& mods);

}  // namespace brindlet
