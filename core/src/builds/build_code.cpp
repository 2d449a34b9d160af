#include "builds/build_code.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "base/base64.h"
#include "base/unicode_text.h"
#include "builds/pob_xml.h"

namespace brindlet {

std::string_view build_import_error_text(BuildImportError error) {
  switch (error) {
    case BuildImportError::unreadable:
      return "This file can't be read. Save it again in Path of Building.";
    case BuildImportError::incomplete:
      return "This code isn't complete. Copy all of it from Path of Building and paste it again.";
    case BuildImportError::no_gear:
      return "This build has no gear in it.";
  }
  return "This file can't be read. Save it again in Path of Building.";
}

Error build_import_failure(BuildImportError error) { return fail(std::string(build_import_error_text(error))); }

namespace {

constexpr std::size_t kInflateChunk = 64 * 1024;

// One zlib inflater, ended on every path.
class Inflater {
 public:
  explicit Inflater(std::string_view stream) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z_.avail_in = static_cast<uInt>(stream.size());
    ready_ = inflateInit(&z_) == Z_OK;
  }
  ~Inflater() {
    if (ready_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ready() const { return ready_; }

  // One step into `out`; the bytes written go to `written`. Z_STREAM_END
  // only once the checksum is verified.
  int step(unsigned char* out, std::size_t room, std::size_t& written) {
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(room);
    const int status = inflate(&z_, Z_NO_FLUSH);
    written = room - z_.avail_out;
    return status;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
};

// The first pass: how much the stream inflates to, up to the cap, and how
// it ends; nothing of the output is kept.
Inflated measure(std::string_view stream, std::size_t cap) {
  Inflated result;
  // The zlib lengths are 32 bits; a stream this long is never a code.
  if (stream.size() > 0xFFFFFFFFu) return result;
  Inflater z(stream);
  if (!z.ready()) return result;
  std::vector<unsigned char> chunk(kInflateChunk);
  for (;;) {
    // One byte past the cap tells a stream that goes on from one that ends there.
    const std::size_t room = std::min(chunk.size(), cap - result.size + 1);
    std::size_t written = 0;
    const int status = z.step(chunk.data(), room, written);
    if (result.size + written > cap) {
      result.size = cap;
      result.end = InflateEnd::cut;
      return result;
    }
    result.size += written;
    if (status == Z_STREAM_END) {
      result.end = InflateEnd::whole;
      return result;
    }
    // Z_BUF_ERROR with room left: the input ran out before the end marker.
    if (status != Z_OK) return result;
  }
}

}  // namespace

Inflated inflate_zlib_capped(std::string_view stream, std::size_t cap) {
  Inflated result = measure(stream, cap);
  if (result.end != InflateEnd::whole) return result;
  // The second pass writes into a buffer of the exact size.
  result.bytes.resize(result.size);
  Inflater z(stream);
  std::size_t done = 0;
  while (z.ready()) {
    const std::size_t room = std::min(kInflateChunk, result.size - done);
    std::size_t written = 0;
    const int status = z.step(reinterpret_cast<unsigned char*>(result.bytes.data()) + done, room, written);
    done += written;
    if (status == Z_STREAM_END && done == result.size) return result;
    if (status != Z_OK) break;
  }
  // The same stream inflated differently: treat it as the bad stream it is.
  return Inflated{};
}

Result<std::string> decode_build_document(std::string_view text) {
  // White space anywhere goes, and the URL-safe alphabet becomes the
  // standard one, so that a code broken over lines or written either way
  // reads alike.
  std::string code;
  code.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const int c = next_code_point(text, pos);
    if (c >= 0 && is_white_space(c)) continue;
    if (c == '-') {
      code += '+';
    } else if (c == '_') {
      code += '/';
    } else {
      code.append(text.substr(start, pos - start));
    }
  }
  while (!code.empty() && code.back() == '=') code.pop_back();
  // A last group of one character carries no whole byte.
  if (code.size() % 4 == 1) return build_import_failure(BuildImportError::incomplete);
  code.append((4 - code.size() % 4) % 4, '=');
  std::optional<std::string> bytes = base64_decode(code);
  code = std::string();
  if (!bytes) return build_import_failure(BuildImportError::incomplete);

  Inflated inflated = inflate_zlib_capped(*bytes, kBuildDocumentCap);
  // A document past the cap is cut, and a cut document never reads.
  if (inflated.end != InflateEnd::whole) return build_import_failure(BuildImportError::incomplete);
  std::string& document = inflated.bytes;
  pos = 0;
  while (pos < document.size()) {
    if (static_cast<unsigned char>(document[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (next_code_point(document, pos) < 0) return build_import_failure(BuildImportError::incomplete);
  }
  return std::move(document);
}

Result<Build> decode_build_code(std::string_view text) {
  Result<std::string> document = decode_build_document(text);
  if (!document.ok()) return std::move(document).take_error();
  Result<Build> build = read_pob_xml("", *document);
  if (!build.ok()) {
    // A document that does not read means the code was not copied whole.
    if (build.error() == build_import_error_text(BuildImportError::no_gear)) return std::move(build).take_error();
    return build_import_failure(BuildImportError::incomplete);
  }
  build->source = BuildSource::code;
  return build;
}

bool is_build_link_text(std::string_view text) {
  const std::string_view trimmed = trim_white(text);
  return trimmed.size() <= 299 && trimmed.find('.') != std::string_view::npos &&
         trimmed.find('/') != std::string_view::npos;
}

namespace {

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::optional<std::string> normalise_build_link(std::string_view text, const BuildSites& sites) {
  std::string_view link = trim_white(text);
  if (link.starts_with("http://")) {
    link.remove_prefix(7);
  } else if (link.starts_with("https://")) {
    link.remove_prefix(8);
  }
  const std::size_t slash = link.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = link.substr(0, slash);
  if (host.size() > 3 && host.starts_with("www.")) host.remove_prefix(4);
  std::string_view path = link.substr(slash + 1);
  path = path.substr(0, path.find_first_of("#?"));
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);

  // The id is the last piece that is not "raw".
  std::string_view id;
  std::string_view rest = path;
  bool found = false;
  while (!found && !rest.empty()) {
    const std::size_t cut = rest.rfind('/');
    const std::string_view piece = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
    if (piece != "raw") {
      id = piece;
      found = true;
    }
  }
  if (!found || id.empty() || id.size() > 64) return std::nullopt;
  for (char c : id) {
    if (!is_id_char(c)) return std::nullopt;
  }

  auto address = [&](const BuildSite& site, std::string_view before, std::string_view after) {
    std::string out = site.address;
    out += before;
    out += id;
    out += after;
    return out;
  };
  // A role left without a host matches nothing, not an empty host.
  auto on = [&](const BuildSite& site) { return !site.host.empty() && host == site.host; };
  if (on(sites.sharing)) return address(sites.sharing, "/pob/", "");
  if (on(sites.service) || (!sites.service.host.empty() && host == "api." + sites.service.host)) {
    return address(sites.service, "/", "/raw");
  }
  if (on(sites.economy) && path.starts_with("poe2/pob/")) return address(sites.economy, "/poe2/pob/raw/", "");
  if (on(sites.database) && path.find("pob/") != std::string_view::npos) {
    return address(sites.database, "/pob/", "/raw");
  }
  if (on(sites.first_paste)) return address(sites.first_paste, "/paste/", "/raw");
  if (on(sites.second_paste)) return address(sites.second_paste, "/raw/", "");
  if (on(sites.guide) && path.starts_with("poe2/pob/")) return address(sites.guide, "/poe2/api/pob/", "");
  return std::nullopt;
}

}  // namespace brindlet
