/*
 * Decides which hosts build links may name and where their downloads go: a fixed set of public
 * sites, or a set in which every download address is one given origin. The host in a link and the
 * address asked can differ, as with pob.cool and its api host. The environment is looked up on
 * each call.
 */
#include "builds/build_sites.h"

namespace brindlet {

BuildSiteTable real_build_sites() {
  BuildSiteTable table;
  table.codes.sharing = {"pobb.in", "https://pobb.in"};
  table.codes.service = {"pob.cool", "https://api.pob.cool"};
  table.codes.economy = {"poe.ninja", "https://poe.ninja"};
  table.codes.database = {"poe2db.tw", "https://poe2db.tw"};
  table.codes.first_paste = {"rentry.co", "https://rentry.co"};
  table.codes.second_paste = {"pastebin.com", "https://pastebin.com"};
  table.codes.guide = {"maxroll.gg", "https://maxroll.gg"};
  // One host fills both roles here: its links are refused, yet its builds page can still be
  // opened.
  table.refused_host = "mobalytics.gg";
  table.guide_host = "mobalytics.gg";
  return table;
}

BuildSiteTable stand_in_build_sites(std::string_view origin) {
  const std::string address(origin);
  BuildSiteTable table;
  table.codes.sharing = {"share.test", address};
  table.codes.service = {"codes.test", address};
  table.codes.economy = {"ninja.test", address};
  table.codes.database = {"db.test", address};
  table.codes.first_paste = {"paste1.test", address};
  table.codes.second_paste = {"paste2.test", address};
  table.codes.guide = {"guide.test", address};
  table.refused_host = "refused.test";
  table.guide_host = "guides.test";
  return table;
}

BuildSiteTable build_site_table(const EnvLookup& env) {
  std::optional<std::string> origin = env(kBuildSitesVariable);
  if (!origin || origin->empty()) return real_build_sites();
  while (origin->ends_with('/')) origin->pop_back();
  return stand_in_build_sites(*origin);
}

}  // namespace brindlet
