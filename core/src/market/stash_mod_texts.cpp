/*
 * Reduces the mod list to its distinct normalised texts.
 */
#include "market/stash_mod_texts.h"

#include <algorithm>

#include "overlay/stash_text.h"

namespace brindlet {

std::vector<std::string> known_mod_texts(const std::vector<MarketMod>& mods) {
  std::vector<std::string> texts;
  texts.reserve(mods.size());
  for (const MarketMod& mod : mods) texts.push_back(normalise_stash_text(mod.text));
  std::sort(texts.begin(), texts.end());
  // unique drops only neighbouring duplicates, so the sort must come first.
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

}  // namespace brindlet
