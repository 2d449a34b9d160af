// Build codes (a Path of Building export, zlib-compressed and written in
// base64) and links to the sites that keep them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "builds/builds.h"

namespace brindlet {

// The errors of every build import; the pages translate them by their exact
// English display text.
enum class BuildImportError : std::uint8_t { unreadable, incomplete, no_gear };

// "This file can't be read. ...", "This code isn't complete. ..." or
// "This build has no gear in it.".
std::string_view build_import_error_text(BuildImportError error);

// The error as a sentence for the player.
Error build_import_failure(BuildImportError error);

// The most a code may inflate to: a small code must not make the program
// hold an unbounded text.
inline constexpr std::size_t kBuildDocumentCap = 8'388'608;

// How a zlib stream ended when inflated under a cap.
enum class InflateEnd : std::uint8_t {
  whole,  // the stream ended within the cap, its Adler-32 checksum right
  cut,    // the stream holds more than the cap
  bad,    // a bad header, corrupt data, a wrong checksum or a missing end
};

struct Inflated {
  InflateEnd end = InflateEnd::bad;
  std::size_t size = 0;  // output bytes inflated, never more than the cap
  std::string bytes;     // the output when `whole`, else empty
};

// Inflates a zlib stream in chunks. The output buffer is sized once, for a
// stream found whole, so it never grows past the cap.
Inflated inflate_zlib_capped(std::string_view stream, std::size_t cap);

// The export's XML text of a pasted or downloaded build code: white space
// anywhere removed, either base64 alphabet with or without "=" padding (the
// unused low bits must be zero), a zlib stream of at most kBuildDocumentCap
// bytes of valid UTF-8. Any fault is `incomplete`.
Result<std::string> decode_build_document(std::string_view text);

// The build of a pasted or downloaded build code: its document read by
// read_pob_xml with no name, as a build of source "code" (named after its
// class, or empty). An export without an item set is `no_gear`; every other
// fault is `incomplete`.
Result<Build> decode_build_code(std::string_view text);

// Whether a pasted text is taken as a link rather than a code: trimmed, at
// most 299 bytes, holding a "." and a "/".
bool is_build_link_text(std::string_view text);

// One supported site: the host a link names, and the start of the address
// the bare code is downloaded from ("https://" and a host).
struct BuildSite {
  std::string host;
  std::string address;
};

// The sites a link may name, by role. The hosts are the caller's
// configuration.
struct BuildSites {
  BuildSite sharing;       // "/pob/" id
  BuildSite service;       // links on its host or "api." + host; `address` is the API host's
  BuildSite economy;       // path "poe2/pob/...": "/poe2/pob/raw/" id
  BuildSite database;      // path holding "pob/": "/pob/" id "/raw"
  BuildSite first_paste;   // "/paste/" id "/raw"
  BuildSite second_paste;  // "/raw/" id
  BuildSite guide;         // path "poe2/pob/...": "/poe2/api/pob/" id
};

// The download address of a link to one of the sites, or nothing when the
// link is not one of theirs or names no code id.
std::optional<std::string> normalise_build_link(std::string_view text, const BuildSites& sites);

}  // namespace brindlet
