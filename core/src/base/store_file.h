// File operations on finished bytes: the atomic store writer, the cache
// writer, a plain reader and a plain (non-atomic) writer.
//
// A store is replaced in one rename: the new bytes go to a temporary file
// beside the store, the temporary file is flushed to the disk, renamed over
// the store, and the folder is flushed so the rename itself is durable. A
// crash at any moment leaves either the whole old store or the whole new one.
//
// The system's file calls come from base/file_calls.h.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace brindlet {

enum class StoreFailure {
  io,    // an operating-system call failed; `code` holds its error
  text,  // the value could not be turned into text (set by the JSON layer)
};

struct StoreError {
  StoreFailure kind = StoreFailure::io;
  std::error_code code;
  std::string what;  // short description for logs, never for the player
};

// The store path with the last extension of its file name replaced by
// `temp_extension`: "config.json" + "json.tmp" -> "config.json.tmp",
// "noext" + "json.new" -> "noext.json.new". A dot in a folder name does not
// count, and a file name that starts with its only dot (".hidden") has no
// extension.
std::filesystem::path temporary_path(const std::filesystem::path& store,
                                     std::string_view temp_extension);

// Replaces `store` with `bytes`, atomically and durably:
//  1. when `create_folder`, creates the store's folder and missing parents;
//  2. writes the bytes to temporary_path(store, temp_extension) (created or
//     emptied), flushes and closes it;
//  3. renames it over the store;
//  4. flushes the folder.
// Any failure is an io error with the system's error code. A failure before
// step 3 leaves the store untouched; a temporary file is never deleted (the
// next write of the store empties it). If only step 4 fails, the new text is
// in place but its durability is not confirmed.
// Two writes of one store must not run at the same time (they share the
// temporary path): callers serialise them.
std::optional<StoreError> write_store_bytes(const std::filesystem::path& store,
                                            std::string_view bytes,
                                            std::string_view temp_extension,
                                            bool create_folder);

// Same durability as write_store_bytes, for cache files that several
// threads or processes may write at once: the folder is always created, the
// temporary file name is unique to the writer ("<name>.<pid>-<n>.tmp" in the
// same folder), and a temporary file is removed when the write fails.
std::optional<StoreError> write_cache_bytes(const std::filesystem::path& path,
                                            std::string_view bytes);

// Writes `bytes` to `path` directly (created or emptied; no temporary file,
// no flush). For files that are not stores: broken copies and note pictures.
std::optional<StoreError> write_file_direct(const std::filesystem::path& path,
                                            std::string_view bytes);

struct ReadError {
  bool missing = false;  // the file does not exist (ENOENT)
  std::error_code code;
  std::string what;  // short description for logs
};

// Whole-file contents, or why they could not be read.
class [[nodiscard]] ReadResult {
 public:
  ReadResult(std::string bytes) : bytes_(std::move(bytes)) {}
  ReadResult(ReadError error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  bool missing() const { return failed_ && error_.missing; }

  const std::string& value() const& { return bytes_; }
  std::string&& value() && { return std::move(bytes_); }
  const ReadError& error() const { return error_; }

 private:
  std::string bytes_;
  ReadError error_;
  bool failed_ = false;
};

// Reads the whole file. A folder at `path` is an error (EISDIR), not missing.
ReadResult read_file_bytes(const std::filesystem::path& path);

}  // namespace brindlet
