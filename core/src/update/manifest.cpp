/*
 * Turns the text of an update manifest into the one release meant for this copy. The version
 * always comes from the top level, while the address and signature come from either the matching
 * platform entry or the top level. The first problem found ends the reading with an error, so a
 * Release is only returned with all its fields filled.
 */
#include "update/manifest.h"

#include "base/json.h"

namespace brindlet::update {
namespace {

Error unreadable(std::string text) { return fail(ErrorKind::unreadable, "update manifest: " + std::move(text)); }

// The member `key` of `object` as a string, or why not.
Result<std::string> string_member(const Json& object, const std::string& key, std::string_view where) {
  // `where` is only a suffix for the message: with " in `k`" a missing address reads "missing
  // field `url` in `k`", and at the top level it is empty.
  const auto it = object.find(key);
  if (it == object.end()) return unreadable("missing field `" + key + "`" + std::string(where));
  if (!it->is_string()) {
    return unreadable("invalid type: " + describe_json(*it) + ", expected a string for `" + key + "`" +
                      std::string(where));
  }
  return it->get<std::string>();
}

}  // namespace

Result<Release> read_manifest(std::string_view body, std::span<const std::string> platform_keys) {
  // Strict: a key given twice could make two readers of one manifest see
  // two different releases, so such a manifest is refused outright.
  auto parsed = read_json(body, JsonReadOptions{Duplicates::refuse, {}, false, false});
  if (!parsed) return unreadable(parsed.error());
  const Json& root = *parsed;
  if (!root.is_object()) return unreadable("invalid type: " + describe_json(root) + ", expected a map");

  auto version_text = string_member(root, "version", "");
  if (!version_text) return std::move(version_text).take_error();
  // The version is parsed before any platform is looked at, so a bad version refuses the manifest
  // even when no key matches.
  auto version = parse_version(*version_text);
  if (!version) return unreadable("`version` is not a release version: \"" + *version_text + "\"");

  const Json* source = &root;
  std::string where;
  if (const auto platforms = root.find("platforms"); platforms != root.end()) {
    if (!platforms->is_object()) {
      return unreadable("invalid type: " + describe_json(*platforms) + ", expected a map for `platforms`");
    }
    // Null means no match yet. Once "platforms" exists, a top-level address is no longer a
    // fallback.
    source = nullptr;
    // The order of `platform_keys` decides, not the manifest's order. An entry that is present but
    // not an object ends the search with an error and does not pass on to the next key.
    for (const std::string& key : platform_keys) {
      const auto entry = platforms->find(key);
      if (entry == platforms->end()) continue;
      if (!entry->is_object()) {
        return unreadable("invalid type: " + describe_json(*entry) + ", expected a map for `" + key + "`");
      }
      // The pointer refers into `parsed`, which must stay alive and unchanged until both strings
      // are read.
      source = &*entry;
      where = " in `" + key + "`";
      break;
    }
    if (source == nullptr) return unreadable("no release for this platform in `platforms`");
  }

  auto url = string_member(*source, "url", where);
  if (!url) return std::move(url).take_error();
  auto signature = string_member(*source, "signature", where);
  if (!signature) return std::move(signature).take_error();
  return Release{std::move(*version_text), std::move(*version), std::move(*url), std::move(*signature)};
}

}  // namespace brindlet::update
