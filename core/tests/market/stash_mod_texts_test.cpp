// The stat texts a stash search's terms are told apart from.
#include "market/stash_mod_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlet {
namespace {

MarketMod mod(std::string id, std::string text) {
  MarketMod entry;
  entry.id = std::move(id);
  entry.text = std::move(text);
  return entry;
}

// Six entries give four texts. Ids play no part, so the two life texts become one. Lower-casing,
// dropping "(Local)" and the quotes, and keeping just the first line do the rest; the two physical
// damage texts meet only once "(Local)" is gone.
TEST(KnownModTexts, ComparedFormSortedOnce) {
  const std::vector<MarketMod> mods = {
      mod("explicit.a", "+# to maximum Life"),
      mod("implicit.a", "+# to maximum Life"),
      mod("explicit.b", "Adds # to # Physical Damage (Local)"),
      mod("explicit.c", "Adds # to # Physical Damage"),
      mod("explicit.d", "Grants \"Skill\" Level #\nSecond line"),
      mod("explicit.e", "#% increased Armour"),
  };
  // The order is by character code: '#' before '+' before letters.
  EXPECT_EQ(known_mod_texts(mods), (std::vector<std::string>{"#% increased armour", "+# to maximum life",
                                                             "adds # to # physical damage", "grants skill level #"}));
  EXPECT_TRUE(known_mod_texts({}).empty());
}

}  // namespace
}  // namespace brindlet
