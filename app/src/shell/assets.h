// The pages and everything they load, built into the program: one Brotli
// stream per file of the pages folder, keyed by its "/"-rooted path, and the
// hashes of the scripts that the content-security policy lets run.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace brindlet {

struct EmbeddedAsset {
  std::string_view key;                   // "/js/kit.js"
  std::string_view content_type;          // the type the bytes announce (fonts, pictures); empty for text
  std::span<const unsigned char> packed;  // Brotli stream
  std::size_t size = 0;                   // bytes once decompressed
};

// A hash of a script written inside a page.
struct PageHash {
  std::string_view page;  // "/index.html"
  std::string_view hash;
};

// The table, in key order (generated at build time).
std::span<const EmbeddedAsset> embedded_assets();
// "'sha256-...'" of every script file, ordered by the hash text.
std::span<const std::string_view> embedded_script_hashes();
// The hashes of inline scripts, page by page.
std::span<const PageHash> embedded_page_hashes();

// The page origin of the windows.
inline constexpr std::string_view kPageScheme = "brindlet";
inline constexpr std::string_view kPageOrigin = "brindlet://localhost";

// True for an address of the page origin ("brindlet://localhost" and below).
bool is_own_page_uri(std::string_view uri);
// The address of a page of the page origin: "brindlet://localhost/<page>".
std::string page_uri(std::string_view page);

// The policy of every page before the script hashes are added.
inline constexpr std::string_view kSecurityPolicy =
    "default-src 'self'; connect-src 'self'; img-src 'self' data: blob: https://web.poecdn.com; "
    "style-src 'self' 'unsafe-inline'; script-src 'self'";

// The policy of everything else (pictures, styles, scripts, fonts, texts).
// It only matters when such a file is opened as a document: a picture inside
// a page ignores it, and so does a style or script the page loads. Opened,
// an SVG keeps its own inline styles and pictures but runs nothing, and the
// sandbox puts it in an origin of its own.
inline constexpr std::string_view kAssetPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; sandbox";

// The decompressed bytes of one record, or nothing (no such key, or a
// stream that does not decompress).
std::optional<std::string> asset_bytes(std::string_view key);

// The decompressed bytes of a record of any table, or nothing when its
// stream does not decompress to its size.
std::optional<std::string> unpacked_bytes(const EmbeddedAsset& asset);

// The policy for a page: kSecurityPolicy with the script hashes of every
// page and of `key` added to script-src.
std::string page_policy(std::string_view key);

// The content type of an answer: by the extension of the requested path for
// html, css, js, svg and txt; else the type the asset's bytes announce; else
// text/html, or application/octet-stream for a path without an extension
// that is not answered by a page.
std::string asset_content_type(std::string_view path, const EmbeddedAsset& asset);

struct ServedAsset {
  std::string key;  // the record that answered
  std::string bytes;
  std::string content_type;
  std::string policy;  // "Content-Security-Policy" value: page_policy for pages, else kAssetPolicy
};

// Answers a request path of the page origin: the asset, with the fallbacks
// "<path>.html", "<path>/index.html", then "/index.html". Fails with
// "asset not found: <path>" when none is there.
Result<ServedAsset> serve_asset(std::string_view request_path);

// True when serve_asset answers `request_path` with one of the pages: an
// HTML record served as text/html. Nothing is decompressed.
bool serves_page(std::string_view request_path);

}  // namespace brindlet
