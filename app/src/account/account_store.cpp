/*
 * Keeps the account record in a file next to the settings file. Reading gives a record or nothing,
 * saving writes the whole record, and the start joins the two around an update of the record.
 */
#include "account/account_store.h"

#include "shell/version.h"

#include <string>

#include "base/store_file.h"

namespace brindlet {

std::filesystem::path account_file_path(const std::filesystem::path& settings_path) {
  return settings_path.parent_path() / "account.json";
}

std::optional<account::Saved> read_account_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return account::read_account_text(*bytes);
}

void save_account_file(const account::Saved& record, const std::filesystem::path& path) {
  // Dropped on purpose: there is nobody to tell, and the record in memory
  // is written whole by the next save.
  (void)write_store_bytes(path, account::write_account_text(record), "json.tmp", false);
}

std::optional<account::Saved> start_account_record(const std::filesystem::path& path, bool fresh_settings,
                                                   const std::vector<account::LocalPrint>& prints,
                                                   std::uint64_t change_time) {
  auto record = read_account_file(path);
  if (!record) return std::nullopt;
  // The update works on the record in place and must come before the save, so that the file and
  // the returned record agree.
  account::bring_up_to_date(*record, kAppVersion, fresh_settings, prints, change_time);
  save_account_file(*record, path);
  return record;
}

}  // namespace brindlet
