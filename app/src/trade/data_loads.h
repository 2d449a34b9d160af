// The price check's downloaded data beside the trade site's: the mod pool
// (from a community data export, kept as "mods.json") and the names data of
// the game languages (from the community names data repository, kept as
// "names-<code>.json"). Both load on threads of their own and keep their
// cache files in the trade data folder.
//
// A load thread keeps its own copy of the handle and a reference to the
// shared state until it ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/mutex.h"
#include "base/result.h"
#include "platform/paths.h"
#include "shell/events.h"

namespace brindlet {

// The community data export whose "mods" and "base_items" files the mod
// pool is built from.
inline constexpr std::string_view kModExportBase = "https://repoe-fork.github.io";

// The community names data repository's data folder: "<code>/items.ndjson"
// and "<code>/stats.ndjson" of each language lie below it. The shipped data
// (data/names/) is a copy of it; downloads keep it current.
inline constexpr std::string_view kNamesDataBase =
    "https://raw.githubusercontent.com/Kvan7/Exiled-Exchange-2/HEAD/renderer/public/data/";

// The most bytes of one downloaded or cached data file. The export's mods
// file is the largest, a few MiB today; the names files, under 2 MiB, have
// tighter bounds of their own (item/names.h). A server that sends without
// end stops here.
inline constexpr std::uint64_t kDataFileBytes = std::uint64_t{64} << 20;  // 64 MiB

// Where the loads' events go while the windows are there. A load thread
// may outlive the program's windows (a download takes up to 90 s): the
// program closes this first when it ends, and a later event goes nowhere.
class LoadEvents {
 public:
  explicit LoadEvents(EventSender& events) : events_(&events) {}
  void emit(std::string_view name);
  void close();

 private:
  Mutex lock_;
  EventSender* events_ GUARDED_BY(lock_);
};

// What the loads need of the program.
struct DataLoads {
  std::shared_ptr<LoadEvents> events;  // where "mods" goes; none: nowhere
  // The trade data folder; none: no cache file is read or written.
  std::optional<std::filesystem::path> folder;
  // The export's base address, no slash at the end.
  std::string mod_export{kModExportBase};
  // The names repository's data folder, ending with "/"; empty: no names
  // data is downloaded. Setup's handle has kNamesDataBase unless told
  // otherwise; a bare handle has none, so that nothing of it goes out.
  std::string names_data;
  // The monotonic clock of the mod pool's `next_load`.
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  // The program's quit, which ends a download under way; none: never ended.
  // It outlives every load.
  const std::atomic<bool>* stop = nullptr;
};

// Setup's handle: the trade data folder, and the addresses from
// BRINDLET_MOD_EXPORT and BRINDLET_NAMES_DATA, each taken only when it is an
// http or https address with a host (else the export's and the names
// repository's defaults).
DataLoads data_loads(std::shared_ptr<LoadEvents> events, const Environment& env = Environment::process());

// The body of one data file: one GET through a new client with the
// download time limit. A client that can't be built, a transport error, the
// time limit, a body over `max_bytes` or a status from 400 to 599 fail; a
// 404 or 410, the file not being there, fails as `not_found`. A raised
// `stop` ends it at once.
Result<std::string> download_data_file(const std::string& url, const std::atomic<bool>* stop = nullptr,
                                       std::uint64_t max_bytes = kDataFileBytes);

// Whether the file was last written less than `age` ago; a time in the
// future, or one that can't be read, is not.
bool written_within(const std::filesystem::path& path, std::chrono::seconds age);

}  // namespace brindlet
