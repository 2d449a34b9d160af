// Finding build files on this PC: the files of one kind in a folder and a
// few levels of its sub-folders, and reading one as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet {

// The most files one listing gives, over all its levels: a folder full of
// files must not make one listing read them all.
inline constexpr std::size_t kMostListedFiles = 300;

// The most bytes of a build file read as text.
inline constexpr std::uint64_t kBuildFileBytes = 8'388'608;

// The files of `folder` whose extension (after the last "." of the name,
// that "." not the first character) is `extension`, ASCII case aside; the
// sub-folders (not links to folders) are walked while `depth` is above 1,
// one less each level. Entries go in path order, each folder's before the
// next entry of its parent; the walk stops at kMostListedFiles. A folder
// that can't be read gives nothing.
std::vector<std::filesystem::path> list_files(const std::filesystem::path& folder, std::string_view extension,
                                              int depth);

// The text of a file (not a folder, not a link) of at most kBuildFileBytes
// that is valid UTF-8; nothing otherwise.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// A listed file's key: its path relative to `folder`, the parts joined with
// "/" (the whole path when it lies elsewhere), bytes that are not UTF-8
// replaced, as the pages hold it.
std::string file_key(const std::filesystem::path& folder, const std::filesystem::path& path);

// The file's name without its last extension, as text.
std::string file_stem_text(const std::filesystem::path& path);

}  // namespace brindlet
