#include "base/store_file.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <vector>

#include "base/file_calls.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

Error io_error(std::error_code code, std::string what) { return fail(ErrorKind::io, std::move(what), code); }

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

Error not_a_file_error(const fs::path& path, std::errc code = std::errc::invalid_argument) {
  return fail(ErrorKind::io, describe("not a file:", path), std::make_error_code(code), std::string(kNotAFileStep));
}

// Writes a file's contents into the open file `out`, named `path`; the first
// failure, described.
using FillStep = std::function<std::optional<Error>(SystemFile& out, const fs::path& path)>;

// Opens (as `mode` says), fills, optionally flushes and closes one file. The
// file is closed in every case; the first failure is the one reported.
std::optional<Error> fill_file(const fs::path& path, OpenMode mode, bool flush, const FillStep& fill) {
  SystemFile file;
  if (std::error_code err = open_file(path, mode, file)) return io_error(err, describe("open", path));

  std::optional<Error> error = fill(file, path);
  std::error_code err;
  std::string step;
  if (!error && flush) {
    err = file.flush();
    step = "fsync";
  }
  std::error_code close_err = file.close();
  if (!error && !err && close_err) {
    err = close_err;
    step = "close";
  }
  if (error) return error;
  if (err) return io_error(err, describe(step, path));
  return std::nullopt;
}

FillStep bytes_step(std::string_view bytes) {
  return [bytes](SystemFile& out, const fs::path& path) -> std::optional<Error> {
    if (std::error_code err = out.write_all(bytes)) return io_error(err, describe("write", path));
    return std::nullopt;
  };
}

std::optional<Error> fill_file(const fs::path& path, std::string_view bytes, OpenMode mode, bool flush) {
  return fill_file(path, mode, flush, bytes_step(bytes));
}

// Flushes a folder's entries (a rename or a new name in it) to the disk.
std::optional<Error> sync_folder(const fs::path& folder) {
  SystemFile handle;
  if (std::error_code err = open_folder(folder, handle)) return io_error(err, describe("open folder", folder));
  if (std::error_code err = handle.flush_entries()) return io_error(err, describe("fsync folder", folder));
  return std::nullopt;
}

// Creates `folder` and its missing parents; each newly made folder's name is
// flushed in its parent so that a stored file does not vanish with it.
std::optional<Error> make_folders(const fs::path& folder) {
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

std::optional<Error> rename_over(const fs::path& from, const fs::path& to) {
  if (std::error_code err = rename_file(from, to)) {
    return io_error(err, describe("rename", from) + " -> " + to.string());
  }
  return std::nullopt;
}

// As many links as Linux follows in one path before it answers ELOOP.
constexpr int kMaxLinks = 40;

// The name that `store` leads to through symbolic links: `store` itself when
// it is no link (or cannot be looked at: the open that follows says why). A
// link's relative target is read from the link's own folder.
std::optional<Error> follow_links(const fs::path& store, fs::path& target) {
  fs::path name = store;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(name, ec))) {
      target = name;
      return std::nullopt;
    }
    fs::path next = fs::read_symlink(name, ec);
    if (ec) {
      return io_error(std::error_code(ec.value(), std::generic_category()), describe("read link", name));
    }
    name = next.is_absolute() ? next : name.parent_path() / next;
  }
  return io_error(std::make_error_code(std::errc::too_many_symbolic_link_levels), describe("follow links", store));
}

// Steps 1-5 of write_store_bytes, with `fill` writing the temporary file.
std::optional<Error> replace_store(const fs::path& store, std::string_view temp_extension, bool create_folder,
                                   const FillStep& fill) {
  if (create_folder) {
    if (auto error = make_folders(store.parent_path())) return error;
  }
  fs::path target;
  if (auto error = follow_links(store, target)) return error;
  // A pipe or a device is left alone: renaming a file over it would take
  // the player's own arrangement away, and its folder (/dev) is no place for
  // a temporary file.
  FileStatus info;
  if (!file_status(target, info) && info.kind == FileKind::other) return not_a_file_error(target);

  const fs::path temp = temporary_path(target, temp_extension);
  // A part-written or refused temporary file only takes space (a full disk
  // is the usual cause): it goes on every failure before the rename.
  std::optional<Error> error = fill_file(temp, OpenMode::replace, /*flush=*/true, fill);
  if (!error) error = rename_over(temp, target);
  if (error) {
    // A folder or anything else that is no file of ours keeps its name.
    FileStatus left;
    if (!file_status(temp, left) && left.kind == FileKind::regular) (void)remove_file(temp);
    return error;
  }
  // Once renamed, the new bytes are the store: a folder that cannot be
  // flushed makes the rename less durable, never undone, so the save is done.
  (void)sync_folder(folder_of(target));
  return std::nullopt;
}

// Opens `path` for reading, refusing what is not a regular file; its size
// in `info`.
std::optional<Error> open_regular(const fs::path& path, SystemFile& file, FileStatus& info) {
  if (std::error_code err = open_file(path, OpenMode::read, file)) {
    const bool missing = err == std::errc::no_such_file_or_directory;
    return fail(missing ? ErrorKind::not_found : ErrorKind::io, describe("open", path), err);
  }
  if (std::error_code err = file.status(info)) return io_error(err, describe("fstat", path));
  if (info.kind != FileKind::regular) {
    return not_a_file_error(path,
                            info.kind == FileKind::folder ? std::errc::is_a_directory : std::errc::invalid_argument);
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

std::optional<Error> write_store_bytes(const fs::path& store, std::string_view bytes, std::string_view temp_extension,
                                       bool create_folder) {
  return replace_store(store, temp_extension, create_folder, bytes_step(bytes));
}

std::optional<Error> copy_to_store(const fs::path& source, const fs::path& store, std::string_view temp_extension) {
  SystemFile in;
  FileStatus info;
  if (std::optional<Error> refused = open_regular(source, in, info)) {
    // To a writer, nothing at the source is an io error (ENOENT), and so is
    // a folder: only what is neither file nor folder is not a file.
    refused->kind = ErrorKind::io;
    if (refused->code == std::errc::is_a_directory) refused->step.clear();
    return refused;
  }
  return replace_store(store, temp_extension, /*create_folder=*/false,
                       [&](SystemFile& out, const fs::path& path) -> std::optional<Error> {
                         std::vector<char> buffer(64 * 1024);
                         for (;;) {
                           std::size_t n = 0;
                           if (std::error_code err = in.read_some(buffer.data(), buffer.size(), n)) {
                             return io_error(err, describe("read", source));
                           }
                           if (n == 0) return std::nullopt;
                           if (std::error_code err = out.write_all(std::string_view(buffer.data(), n))) {
                             return io_error(err, describe("write", path));
                           }
                         }
                       });
}

std::optional<Error> write_cache_bytes(const fs::path& path, std::string_view bytes) {
  if (auto error = make_folders(path.parent_path())) return error;

  // A new file only: a leftover of a killed process with the same number is
  // never shared with it; take the next number instead.
  const std::string prefix = path.filename().string() + "." + std::to_string(process_number()) + "-";
  fs::path temp;
  std::optional<Error> error;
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

std::optional<Error> write_file_direct(const fs::path& path, std::string_view bytes) {
  return fill_file(path, bytes, OpenMode::replace, /*flush=*/false);
}

Result<std::string> read_file_bytes(const fs::path& path) {
  return read_file_bytes_at_most(path, std::numeric_limits<std::uint64_t>::max());
}

Result<std::string> read_file_bytes_at_most(const fs::path& path, std::uint64_t max_bytes) {
  SystemFile file;
  FileStatus info;
  if (std::optional<Error> refused = open_regular(path, file, info)) return std::move(*refused);
  auto too_large = [&] { return io_error(std::make_error_code(std::errc::file_too_large), describe("read", path)); };
  if (info.size > max_bytes) return too_large();

  std::string bytes;
  if (info.size > 0) bytes.reserve(static_cast<size_t>(info.size));
  char buffer[64 * 1024];
  for (;;) {
    // The size seen is no promise (the file may grow, /proc files say 0):
    // one byte past the bound is enough to refuse it.
    const std::uint64_t room = max_bytes - bytes.size();
    const std::size_t want = room < sizeof buffer ? static_cast<std::size_t>(room) + 1 : sizeof buffer;
    std::size_t n = 0;
    if (std::error_code err = file.read_some(buffer, want, n)) {
      return io_error(err, describe("read", path));
    }
    if (n == 0) break;
    bytes.append(buffer, n);
    if (bytes.size() > max_bytes) return too_large();
  }
  return bytes;
}

}  // namespace brindlet
