// The sites whose build links the program reads, and the two build-guide
// sites it knows besides: the one whose pages apps may not read (its links
// are refused at once) and the one whose builds page `builds_site` opens.
#pragma once

#include <string>

#include "builds/build_code.h"
#include "platform/environment.h"

namespace brindlet {

// Another set of build sites (a local stand-in) for every build link.
inline constexpr const char* kBuildSitesVariable = "BRINDLET_BUILD_SITES";

struct BuildSiteTable {
  BuildSites codes;          // the sites a link to a build code may name
  std::string refused_host;  // a link holding this host and "/" makes no request
  std::string guide_host;    // `builds_site` opens "https://" + this + "/poe-2/builds"
};

// The real sites.
BuildSiteTable real_build_sites();

// Every role on a ".test" host of its own, every download address starting
// with `origin` ("http://127.0.0.1:PORT").
BuildSiteTable stand_in_build_sites(std::string_view origin);

// The stand-ins at the address kBuildSitesVariable holds (trailing slashes
// dropped) when it is set and not empty, else the real sites. Once it is
// set, no link leads to a real site, even when its value is no address.
BuildSiteTable build_site_table(const EnvLookup& env);

}  // namespace brindlet
