#include "base/store_file.h"

#include <atomic>
#include <vector>

#include "base/file_calls.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

StoreError io_error(std::error_code code, std::string what) {
  return StoreError{StoreFailure::io, code, std::move(what)};
}

std::string describe(std::string_view step, const fs::path& path) {
  std::string text(step);
  text += ' ';
  text += path.string();
  return text;
}

// The folder a file lives in; "." for a bare file name.
fs::path folder_of(const fs::path& file) {
  fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Opens (as `mode` says), fills, optionally flushes and closes one file. The
// file is closed in every case; the first failure is the one reported.
std::optional<StoreError> fill_file(const fs::path& path, std::string_view bytes, OpenMode mode,
                                    bool flush) {
  SystemFile file;
  if (std::error_code err = open_file(path, mode, file)) return io_error(err, describe("open", path));

  std::error_code err = file.write_all(bytes);
  std::string step = "write";
  if (!err && flush) {
    err = file.flush();
    step = "fsync";
  }
  std::error_code close_err = file.close();
  if (!err && close_err) {
    err = close_err;
    step = "close";
  }
  if (err) return io_error(err, describe(step, path));
  return std::nullopt;
}

// Flushes a folder's entries (a rename or a new name in it) to the disk.
std::optional<StoreError> sync_folder(const fs::path& folder) {
  SystemFile handle;
  if (std::error_code err = open_folder(folder, handle)) return io_error(err, describe("open folder", folder));
  if (std::error_code err = handle.flush_entries()) return io_error(err, describe("fsync folder", folder));
  return std::nullopt;
}

// Creates `folder` and its missing parents; each newly made folder's name is
// flushed in its parent so that a stored file does not vanish with it.
std::optional<StoreError> make_folders(const fs::path& folder) {
  if (folder.empty()) return std::nullopt;
  std::vector<fs::path> missing;  // deepest first
  std::error_code ec;
  for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
    if (fs::exists(fs::status(p, ec))) break;
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(folder, ec);
  if (ec) {
    return io_error(std::error_code(ec.value(), std::generic_category()), describe("create folder", folder));
  }
  if (!fs::is_directory(folder, ec)) {
    return io_error(std::make_error_code(std::errc::not_a_directory), describe("create folder", folder));
  }
  for (const fs::path& made : missing) {
    if (auto error = sync_folder(folder_of(made))) return error;
  }
  return std::nullopt;
}

std::optional<StoreError> rename_over(const fs::path& from, const fs::path& to) {
  if (std::error_code err = rename_file(from, to)) {
    return io_error(err, describe("rename", from) + " -> " + to.string());
  }
  return std::nullopt;
}

std::atomic<unsigned long> cache_writer_counter{0};

}  // namespace

fs::path temporary_path(const fs::path& store, std::string_view temp_extension) {
  fs::path temp = store;
  temp.replace_extension(fs::path(std::string(temp_extension)));
  return temp;
}

std::optional<StoreError> write_store_bytes(const fs::path& store, std::string_view bytes,
                                            std::string_view temp_extension,
                                            bool create_folder) {
  if (create_folder) {
    if (auto error = make_folders(store.parent_path())) return error;
  }
  const fs::path temp = temporary_path(store, temp_extension);
  if (auto error = fill_file(temp, bytes, OpenMode::replace, /*flush=*/true)) return error;
  if (auto error = rename_over(temp, store)) return error;
  return sync_folder(folder_of(store));
}

std::optional<StoreError> write_cache_bytes(const fs::path& path, std::string_view bytes) {
  if (auto error = make_folders(path.parent_path())) return error;

  // A new file only: a leftover of a killed process with the same number is
  // never shared with it; take the next number instead.
  const std::string prefix = path.filename().string() + "." + std::to_string(process_number()) + "-";
  fs::path temp;
  std::optional<StoreError> error;
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = path;
    temp.replace_filename(prefix + std::to_string(cache_writer_counter.fetch_add(1)) + ".tmp");
    error = fill_file(temp, bytes, OpenMode::create_new, /*flush=*/true);
    if (!error || error->code != std::errc::file_exists) break;
  }
  if (error) {
    // EEXIST means the file is not ours; anything else may have left a part.
    if (error->code != std::errc::file_exists) (void)remove_file(temp);
    return error;
  }
  if (auto rename_error = rename_over(temp, path)) {
    (void)remove_file(temp);
    return rename_error;
  }
  return sync_folder(folder_of(path));
}

std::optional<StoreError> write_file_direct(const fs::path& path, std::string_view bytes) {
  return fill_file(path, bytes, OpenMode::replace, /*flush=*/false);
}

ReadResult read_file_bytes(const fs::path& path) {
  auto failure = [&](std::error_code err, std::string_view step) {
    return ReadError{err == std::errc::no_such_file_or_directory, err, describe(step, path)};
  };
  SystemFile file;
  if (std::error_code err = open_file(path, OpenMode::read, file)) return failure(err, "open");

  std::string bytes;
  FileStatus info;
  if (!file.status(info) && info.kind == FileKind::regular && info.size > 0) {
    bytes.reserve(static_cast<size_t>(info.size));
  }
  char buffer[64 * 1024];
  for (;;) {
    std::size_t n = 0;
    if (std::error_code err = file.read_some(buffer, sizeof buffer, n)) return failure(err, "read");
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

}  // namespace brindlet
