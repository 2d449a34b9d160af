// account.json on disk, beside config.json in the data folder. Only the
// account worker reads and writes it, so no lock guards it.
//
// Unlike the other stores, a file that cannot be read is not protected: it
// counts as no account and the next save replaces it (after the next
// sign-in, say), since nothing in it can be used and the account's data
// itself lives on the maker's service.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "account/account_file.h"

namespace brindlet {

// Where account.json lies: the settings file's path with its file name
// replaced.
std::filesystem::path account_file_path(const std::filesystem::path& settings_path);

// The record in the file, or none when the file is missing, cannot be read
// for any reason or holds no record (see read_account_text). Never reports:
// the file is left as it is.
std::optional<account::Saved> read_account_file(const std::filesystem::path& path);

// Replaces the file with the whole record through "account.json.tmp" in the
// same folder. The folder is not made (it is the data folder, which
// exists). A failure is dropped: the file keeps its earlier bytes and the
// caller's record stays as it is, for the next save to write whole.
void save_account_file(const account::Saved& record, const std::filesystem::path& path);

// The account worker's start with the file: the record read, brought up to
// date with this PC (see account::bring_up_to_date; `change_time` from
// account::start_change_time) and saved again whether or not anything
// changed. Without a record nothing is saved, so a file that does not read
// stays on disk untouched.
std::optional<account::Saved> start_account_record(const std::filesystem::path& path, bool fresh_settings,
                                                   const std::vector<account::LocalPrint>& prints,
                                                   std::uint64_t change_time);

}  // namespace brindlet
