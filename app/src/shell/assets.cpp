/*
 * Finds built-in files by request path, unpacks them and adds the content type and policy they are
 * served with. serve_asset and serves_page share lookup_path and candidate_keys, so both try the
 * same records in the same order.
 */
#include "shell/assets.h"

#include "base/ascii_text.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

namespace brindlet {

namespace {

const EmbeddedAsset* find_asset(std::string_view key) {
  auto assets = embedded_assets();
  // The binary search relies on the table's key order. It stops at the first key not less than the
  // wanted one, which may be a different key, hence the equality test.
  auto it = std::lower_bound(assets.begin(), assets.end(), key,
                             [](const EmbeddedAsset& a, std::string_view k) { return a.key < k; });
  if (it == assets.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  std::size_t size = out.size();
  // An empty file still has a one-byte stream; an empty output buffer needs a valid pointer.
  uint8_t spare = 0;
  uint8_t* target = out.empty() ? &spare : reinterpret_cast<uint8_t*>(out.data());
  // `size` goes in as the buffer's capacity and comes back as the bytes written. A longer stream
  // fails for lack of room, and a shorter one fails the size comparison.
  if (BrotliDecoderDecompress(asset.packed.size(), asset.packed.data(), &size, target) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != asset.size) {
    return std::nullopt;
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded; a "%" that starts no escape stays as it is.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" becomes "A", while a closing "%4" stays as
    // written.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, a slash. Output is not scanned again, so "%2541" ends as
        // "%41".
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string lower_extension(std::string_view path) {
  auto slash = path.rfind('/');
  // Only the last path segment counts: "a.b/readme" has no extension, and "kit.min.JS" gives "js".
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  return ascii_lowered(name.substr(dot + 1));
}

// The request path as serve_asset looks it up: decoded, without the slashes
// around it, the main page for nothing.
std::string lookup_path(std::string_view request_path) {
  std::string_view raw = request_path;
  // The closing slash goes before decoding and the leading one after it. "/" becomes empty and
  // then "index.html", "%2Fabout" becomes "about", but "about%2F" keeps its slash.
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decoded(raw);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return path;
}

// The keys that may answer `path`, in the order they are tried.
std::array<std::string, 4> candidate_keys(const std::string& path) {
  // For "about" these are "/about", "/about.html", "/about/index.html" and "/index.html". The last
  // makes the main page answer paths that match nothing else.
  return {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
}

}  // namespace

bool is_own_page_uri(std::string_view uri) {
  if (!uri.starts_with(kPageOrigin)) return false;
  std::string_view rest = uri.substr(kPageOrigin.size());
  return rest.empty() || rest.front() == '/';
}

std::string page_uri(std::string_view page) { return std::string(kPageOrigin) + "/" + std::string(page); }

std::string asset_content_type(std::string_view path, const EmbeddedAsset& asset) {
  // The requested path decides, not the record found: "missing.js" answered by "/index.html" is
  // still text/javascript.
  std::string ext = lower_extension(path);
  if (ext == "html") return "text/html";
  if (ext == "css") return "text/css";
  if (ext == "js") return "text/javascript";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "txt") return "text/plain";
  if (!asset.content_type.empty()) return std::string(asset.content_type);
  // A page found through a fallback is still a page.
  if (ext.empty() && !asset.key.ends_with(".html")) return "application/octet-stream";
  return "text/html";
}

std::optional<std::string> asset_bytes(std::string_view key) {
  const EmbeddedAsset* asset = find_asset(key);
  if (!asset) return std::nullopt;
  return decompress(*asset);
}

std::optional<std::string> unpacked_bytes(const EmbeddedAsset& asset) { return decompress(asset); }

std::string page_policy(std::string_view key) {
  std::string policy(kSecurityPolicy);
  // Appending works because script-src is the last directive of kSecurityPolicy; a directive
  // placed after it would receive the hashes instead.
  for (auto hash : embedded_script_hashes()) (policy += ' ') += hash;
  for (const auto& own : embedded_page_hashes()) {
    if (own.page == key) (policy += ' ') += own.hash;
  }
  return policy;
}

Result<ServedAsset> serve_asset(std::string_view request_path) {
  std::string path = lookup_path(request_path);
  for (const auto& key : candidate_keys(path)) {
    const EmbeddedAsset* asset = find_asset(key);
    if (!asset) continue;
    auto bytes = decompress(*asset);
    // A record that does not unpack is passed over, and the next candidate gets its turn.
    if (!bytes) continue;
    ServedAsset served;
    // The record's key, not the request: "about" may be answered by "/about.html", and page_policy
    // needs that key to find the page's inline script hashes.
    served.key = key;
    served.bytes = std::move(*bytes);
    served.content_type = asset_content_type(path, *asset);
    // The page policy lets the pages' scripts run; anything else served as a document runs none.
    served.policy = key.ends_with(".html") ? page_policy(key) : std::string(kAssetPolicy);
    return served;
  }
  return fail("asset not found: " + path);
}

bool serves_page(std::string_view request_path) {
  std::string path = lookup_path(request_path);
  for (const auto& key : candidate_keys(path)) {
    const EmbeddedAsset* asset = find_asset(key);
    // The first existing record settles it. Both tests are needed, since "missing.js" can fall
    // back to an HTML record without being served as a page.
    if (asset) return key.ends_with(".html") && asset_content_type(path, *asset) == "text/html";
  }
  return false;
}

}  // namespace brindlet
