// The operating system's file calls, the few that the core makes: open,
// read, write, flush, close, rename, remove and a file's status.
//
// The store writer and reader (store_file.h) and the game log's reader
// (recap/log_lines.h) are built from these and name no system header. Each
// system has its own body of this header among the application's platform
// bodies, file_calls.cpp in that system's folder of app/src/platform/,
// picked by CMake.
//
// Every failure is a std::error_code of std::generic_category(), the
// portable error numbers that std::errc names (no_such_file_or_directory,
// permission_denied, is_a_directory, file_exists, ...): a body translates
// its system's own errors to these, so that a caller tells a missing file
// or a taken name from other failures in one way everywhere, and the
// stores' error codes read the same on every system. An empty code is
// success.
//
// A call interrupted before it did anything (by a signal the program
// handles) is made again inside (close excepted: see there) and never
// reported: an interruption is not a reason for a store write to fail.
//
// No file opened here is inherited by a program that this process starts:
// a started program (the browser, the game waiter's Brindlet) must not hold
// the stores open, nor keep a temporary file alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace brindlet {

enum class FileKind {
  regular,
  folder,
  other,  // a device, a pipe, a socket...
};

// Which file of the system a name leads to: two statuses show the same file
// exactly when their identities are equal, so a reader that follows a file
// by its name sees when another file took that name, even one of the same
// size or larger: the volume it lies on and its number there.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t number = 0;

  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;  // bytes; only a regular file's size means anything
  FileIdentity identity;
};

enum class OpenMode {
  // An existing file, for reading only. A folder opens too, and reading it
  // then fails with std::errc::is_a_directory: a reader tells "a folder is
  // in the way" apart from "missing". Opening never waits: a pipe with no
  // writer opens at once, so a reader can look at what it opened
  // (SystemFile::status) before it reads.
  read,
  // For writing only; created when missing, emptied when it exists. The
  // store writer's temporary file: a leftover of an earlier failed write is
  // reused, never appended to.
  replace,
  // For writing only; created, and std::errc::file_exists when the name is
  // taken by anything, even a broken link. The file is then surely
  // this writer's own: two writers can never share it.
  create_new,
};

// One open file or folder of the system, held by the system's handle for
// it. Owns it: moved, never copied; closed when destroyed.
class SystemFile {
 public:
  SystemFile() = default;
  SystemFile(SystemFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }
  SystemFile& operator=(SystemFile&& other) noexcept;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  // Closes the file when it is still open. The close's error is lost: a
  // writer that must know it calls close() itself.
  ~SystemFile();

  bool is_open() const { return handle_ != kClosed; }

  // Writes all of `bytes` at the current position (the end of what this
  // handle wrote so far), calling the system as often as it takes. A
  // failure leaves an unknown leading part of the bytes written. When the
  // system accepts nothing at all the answer is std::errc::io_error: a call
  // that would spin for ever is worse than a failed write.
  std::error_code write_all(std::string_view bytes);

  // Reads up to `size` bytes at the current position into `buffer` and moves
  // the position past them; `got` is how many were read, 0 at the end of the
  // file. Fewer than `size` is no end: a caller reads again until 0. On a
  // failure `got` is 0 and the position is unknown.
  std::error_code read_some(char* buffer, std::size_t size, std::size_t& got);

  // Reads up to `size` bytes starting at byte `position` of the file; fewer
  // when the file ends sooner and none (`got` 0, no error) when it ends at
  // or before `position`: a file that was cut since its size was seen reads
  // as ended, not as failed. What read_some reads next after this call is
  // not promised (some systems move the current position, some do not). A
  // position the system cannot address is std::errc::invalid_argument.
  std::error_code read_at(std::uint64_t position, char* buffer, std::size_t size, std::size_t& got);

  // Flushes the bytes written and the file's size to the disk: after
  // success they survive a power cut. On a failure the bytes may be on the
  // disk or not; the file is still open and must be closed.
  std::error_code flush();

  // For a folder opened with open_folder: flushes its entries (names made,
  // renamed or removed in it) to the disk, so that a rename done before is
  // kept through a power cut. A file system that cannot flush folders at all
  // is no error: the rename is as durable as it can be made on it. After another failure the entries may or may not
  // survive a power cut; the folder is still open.
  std::error_code flush_entries();

  // The status of the open file (what file_status below tells of a path);
  // `status` is untouched on a failure.
  std::error_code status(FileStatus& status) const;

  // Releases the file; afterwards it is closed whatever the answer. An error
  // is the system's last word on bytes written through this handle (on some
  // file systems a failed write shows only here), so a writer reports it.
  // An interrupted close is no error and is not made again: the system may
  // have released the handle already, and a second close could close another
  // thread's newly opened file. Closing a closed file does nothing.
  std::error_code close();

 private:
  friend std::error_code open_file(const std::filesystem::path&, OpenMode, SystemFile&);
  friend std::error_code open_folder(const std::filesystem::path&, SystemFile&);

  // The system's handle as a number; kClosed, a number no system gives an
  // open file, is no file.
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

// Opens `path` as `mode` says into `file` (which is closed first when it
// was open). A file it creates may be read by everyone and written by its
// owner, less what the user's own setting for new files takes away: the
// stores are the player's own files and are made as the player's other
// programs make theirs. A missing folder on the way is
// std::errc::no_such_file_or_directory, a folder at `path`
// std::errc::is_a_directory for the writing modes. On a failure `file` is
// left closed.
std::error_code open_file(const std::filesystem::path& path, OpenMode mode, SystemFile& file);

// Opens the folder `path`, only so that its entries can be flushed
// (flush_entries). Something other than a folder at `path` is
// std::errc::not_a_directory.
std::error_code open_folder(const std::filesystem::path& path, SystemFile& file);

// The status of what `path` names, a link followed to its end: a missing
// file is std::errc::no_such_file_or_directory, a link that leads nowhere
// too. `status` is untouched on a
// failure.
std::error_code file_status(const std::filesystem::path& path, FileStatus& status);

// Gives the file `from` the name `to` in one step, within one file system: a
// file already named `to` is replaced, and at every moment `to` names either
// the old file or the new one, never nothing, so a reader or a crash never
// finds the store missing or torn; a reader that has the old file open reads
// it on to its end. A folder at `to` is not replaced by a file
// (std::errc::is_a_directory). On
// any failure both names keep what they had. The new name is durable only
// once the folder's entries are flushed (open_folder, flush_entries).
std::error_code rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the name `path` of a file (a folder is an error and stays); on a
// failure nothing is removed. A reader that still has the file open reads
// it on to its end.
std::error_code remove_file(const std::filesystem::path& path);

// The number of this process, which no other process running at the same
// time has: it keeps apart the temporary files of several processes writing
// one cache. A number may come back in a later process.
std::uint64_t process_number();

}  // namespace brindlet
