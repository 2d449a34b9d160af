// Path of Building exports: the XML the planner keeps in its Builds folder
// and a build code carries compressed, read into one followed build (the
// character's class and level, one stage per item set, the wanted gear per
// slot with its mod lines cleaned to read like a copied item's).
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.h"
#include "builds/builds.h"

namespace brindlet {

// What one export may put into a build, so that its record is never much
// larger than the document: an item named by many slots is copied into each
// of them.
// The item sets read; later ones are left out.
inline constexpr std::size_t kMostPobStages = 64;
// The mod lines kept of one item; later ones are left out.
inline constexpr std::size_t kMostGearMods = 32;
// The longest line kept as a mod line, base or unique name; real ones are
// under 200 bytes.
inline constexpr std::size_t kGearLineBytes = 256;
// The bytes builds.json writes for all the gear of one build; the gear past
// them is left out. With its stage names (each at most six bytes written per
// byte kept) and marks, and room for the build's own fields, the build stays
// within kBuildBytes: an export of the most gear is kept, never refused.
inline constexpr std::size_t kBuildGearBytes = 1u << 20;
static_assert(kBuildGearBytes + kMostPobStages * (6 * kGearLineBytes + 512) + (64u << 10) <= kBuildBytes);

// A build of source "path_of_building" named `collapse_whitespace(name)`
// (else its class, else empty), or the player's text of
// BuildImportError::unreadable (not well-formed, a document type
// declaration, no Build or Items element) or BuildImportError::no_gear (no
// item set). In each item set one gear per slot name: a later slot of the
// same name takes the earlier one's place. Pure: the caller gives the build
// its id.
Result<Build> read_pob_xml(std::string_view name, std::string_view xml);

}  // namespace brindlet
