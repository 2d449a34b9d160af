// Path of Building exports: the XML the planner keeps in its Builds folder
// and a build code carries compressed, read into one followed build (the
// character's class and level, one stage per item set, the wanted gear per
// slot with its mod lines cleaned to read like a copied item's).
#pragma once

#include <string_view>

#include "base/result.h"
#include "builds/builds.h"

namespace brindlet {

// A build of source "path_of_building" named `collapse_whitespace(name)`
// (else its class, else empty), or the player's text of
// BuildImportError::unreadable (not well-formed, a document type
// declaration, no Build or Items element) or BuildImportError::no_gear (no
// item set). Pure: the caller gives the build its id.
Result<Build> read_pob_xml(std::string_view name, std::string_view xml);

}  // namespace brindlet
