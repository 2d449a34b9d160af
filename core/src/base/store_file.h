// File operations on finished bytes: the atomic store writer, the cache
// writer, a plain reader and a plain (non-atomic) writer.
//
// A store is replaced in one rename: the new bytes go to a temporary file
// beside the store, the temporary file is flushed to the disk, renamed over
// the store, and the folder is flushed so the rename itself is durable. A
// crash at any moment leaves either the whole old store or the whole new one.
//
// A store whose name is a symbolic link stays one: the link is followed to
// its end, and the file it leads to is what is replaced (many players keep
// their settings elsewhere and link them in).
//
// The system's file calls come from base/file_calls.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace brindlet {

// Every function here answers base's Error. A writer answers
// std::optional<Error>: the failure, or none on success. Its failure is an
// io error (`code` holds the system's error), or an io error whose `step` is
// kNotAFileStep when something that is not a file holds the name (a pipe, a
// device, a socket): it is never replaced, and nothing was written; `code`
// is EINVAL. A reader answers not_found when nothing is at the path (`code`
// ENOENT), else io errors as a writer does. Texts are short descriptions for
// logs, never for the player.
inline constexpr std::string_view kNotAFileStep = "not a file";

// Whether a read found nothing at the path. A writer never answers this:
// a missing folder is an io error (ENOENT) to it.
inline bool is_missing(const Error& error) { return error.kind == ErrorKind::not_found; }

// Whether something that is not a regular file holds the name.
inline bool is_not_a_file(const Error& error) { return error.kind == ErrorKind::io && error.step == kNotAFileStep; }

// The store path with the last extension of its file name replaced by
// `temp_extension`: "config.json" + "json.tmp" -> "config.json.tmp",
// "noext" + "json.new" -> "noext.json.new". A dot in a folder name does not
// count, and a file name that starts with its only dot (".hidden") has no
// extension.
std::filesystem::path temporary_path(const std::filesystem::path& store, std::string_view temp_extension);

// Replaces `store` with `bytes`, atomically and durably:
//  1. when `create_folder`, creates the store's folder and missing parents;
//  2. follows `store` through symbolic links (at most 40) to the name they
//     end at, the target: `store` itself when it is no link. A link that
//     leads nowhere has its target created, but only in a folder that
//     exists: no folder is made for it, whatever `create_folder` says. A
//     target that is neither a file, a folder nor missing is refused as not
//     a file;
//  3. writes the bytes to temporary_path(target, temp_extension) (created or
//     emptied), flushes and closes it;
//  4. renames it over the target;
//  5. flushes the target's folder.
// Any other failure is an io error with the system's error code (ELOOP for
// too many links). A failure up to step 4 leaves the store untouched and
// removes the temporary file (when a file holds its name). Step 5 never
// fails the write: once renamed, the new text is the store, only its
// durability is then not confirmed.
// Two writes of one store must not run at the same time (they share the
// temporary path): callers serialise them.
std::optional<Error> write_store_bytes(const std::filesystem::path& store, std::string_view bytes,
                                       std::string_view temp_extension, bool create_folder);

// Replaces `store` with a copy of the file `source` (a link followed to its
// end), as write_store_bytes replaces it with bytes, without creating a
// folder: the store is either the whole copy or what it was before. Only a
// regular file is copied: anything else at `source` is refused before
// anything is written, a folder as a plain io error (EISDIR), the rest as
// not a file; nothing at `source` is an io error (ENOENT). The copy is
// made in pieces: a large file is never held whole.
std::optional<Error> copy_to_store(const std::filesystem::path& source, const std::filesystem::path& store,
                                   std::string_view temp_extension);

// Same durability as write_store_bytes, for cache files that several
// threads or processes may write at once: the folder is always created, the
// temporary file name is unique to the writer ("<name>.<pid>-<n>.tmp" in the
// same folder), and a temporary file is removed when the write fails.
std::optional<Error> write_cache_bytes(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` to `path` directly (created or emptied; no temporary file,
// no flush). For files that are not stores: broken copies and note pictures.
std::optional<Error> write_file_direct(const std::filesystem::path& path, std::string_view bytes);

// Reads the whole of the regular file at `path` (a link followed to its
// end): its bytes, or why they could not be read. Anything else there is
// refused unread as not a file (is_not_a_file): a folder with EISDIR, a
// pipe, a device or a socket with EINVAL. Opening does not wait for a
// pipe's writer, so nothing at `path` can hold the reader up, nor feed it
// for ever.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// read_file_bytes for a file of at most `max_bytes`: a larger one is refused
// as an io error with EFBIG (std::errc::file_too_large) after reading at
// most `max_bytes` + 1 bytes of it.
Result<std::string> read_file_bytes_at_most(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace brindlet
