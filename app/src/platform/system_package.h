// What the system tells about the program's own file, for a copy that
// replaces itself: where the system's package puts the program and whether
// it is installed, the release manifest's keys for each kind of copy, and
// whether the user may replace a program file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brindlet {

// Where the system's package puts the program.
std::filesystem::path package_program_path();

// The package database's status line for the program's package ("install
// ok installed" when installed); nothing when it can't be asked.
std::optional<std::string> package_status();

// The release manifest's keys, in lookup order, for the installed package
// and for a copy of the user's own.
std::vector<std::string> package_copy_keys();
std::vector<std::string> own_copy_keys();

// The user this process acts as.
unsigned long process_user_id();

// True when `program` is a regular file itself (not a link to one) owned by
// `uid`, in a folder this process may write and enter: a file a rename over
// it replaces.
bool user_may_replace(const std::filesystem::path& program, unsigned long uid);

}  // namespace brindlet
