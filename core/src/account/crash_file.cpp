/*
 * Loads the crash record and compares its id, with each failure to read giving no record.
 */
#include "account/crash_file.h"

#include "base/store_file.h"

namespace brindlet::account {

std::optional<Json> read_crash_file(const std::filesystem::path& path) {
  // The limit itself is excluded: 899999 bytes are still read, 900000 are not.
  auto bytes = read_file_bytes_at_most(path, kCrashFileBytes - 1);
  if (!bytes) return std::nullopt;
  auto value = read_json(*bytes);
  if (!value || !value->is_object()) return std::nullopt;
  return std::move(*value);
}

bool crash_record_is(const Json& record, std::string_view id) {
  if (!record.is_object()) return false;
  auto found = record.find("event_id");
  return found != record.end() && found->is_string() && found->get_ref<const std::string&>() == id;
}

}  // namespace brindlet::account
