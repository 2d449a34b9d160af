// Looking for a newer release on the update host, and fetching its file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "update/manifest.h"
#include "update/update_part.h"

namespace brindlet {

// A check covers its whole exchange with each endpoint in 30 s; a download
// of the file may take 600 s.
inline constexpr std::uint64_t kUpdateCheckSeconds = 30;
inline constexpr std::uint64_t kUpdateDownloadSeconds = 600;
// Most bytes a release file may have: a broken host cannot fill the memory.
inline constexpr std::uint64_t kUpdateFileBytes = std::uint64_t{512} << 20;  // 512 MiB

// The only texts these steps give the player.
inline constexpr std::string_view kNoUpdaterText = "This copy can't update itself.";
inline constexpr std::string_view kCheckFailedText = "Can't look for updates right now. Try again later.";
inline constexpr std::string_view kNewestText = "You already have the newest version.";
inline constexpr std::string_view kUpdateFailedText = "The update couldn't be installed.";

// Asks each endpoint of the copy's updater entry in turn for the manifest
// and reads the first one that answers 2xx with a manifest that names one of
// `part.platform_keys` and a file address this copy may fetch from. Gives
// the release when its version is greater than kAppVersion, none when it is
// not. Fails with kNoUpdaterText without an entry and with kCheckFailedText
// for anything else; why goes to `why` (for the log) when given. A set
// `stop` (the program quits) ends the check at once.
Result<std::optional<update::Release>> look_for_update(const update::UpdatePart& part,
                                                       std::uint64_t seconds = kUpdateCheckSeconds,
                                                       std::string* why = nullptr,
                                                       const std::atomic<bool>* stop = nullptr);

// The share of a download received, in whole percent, for one download.
class DownloadProgress {
 public:
  // Takes a piece of `size` bytes of a body announced as `total` bytes.
  // Gives the share to report, a hundredth step from 0.01 to 1, when the
  // whole percent ((received × 100) ÷ total, capped at 100) has passed the
  // last one reported; none otherwise, and never without a total above 0.
  std::optional<double> take(std::uint64_t size, std::optional<std::uint64_t> total);

 private:
  std::uint64_t received_ = 0;
  std::uint64_t reported_ = 0;  // whole percent
};

struct DownloadLimits {
  std::uint64_t seconds = kUpdateDownloadSeconds;
  std::uint64_t max_bytes = kUpdateFileBytes;
};

// One GET of the release's file with Accept "application/octet-stream",
// held whole in memory; `progress` gets each share DownloadProgress gives.
// Fails (a text for the log) on any error, a status outside 2xx, a body past
// `limits.max_bytes`, or once `stop` is set.
Result<std::string> download_release(const update::Release& release, const DownloadLimits& limits,
                                     const std::function<void(double)>& progress, const std::atomic<bool>* stop);

// The same GET for an address the caller has already found usable
// (download_release checks the release's); the download benchmark uses it
// on a plain http stand-in host in a build that takes https only.
Result<std::string> fetch_release_file(const std::string& url, const DownloadLimits& limits,
                                       const std::function<void(double)>& progress, const std::atomic<bool>* stop);

// Checks the release's bytes against its signature with the entry's key
// and, when the entry requires it, the version the signature names. Fails
// with a text for the log.
Result<void> verify_download(const update::UpdaterEntry& entry, const update::Release& release, std::string_view bytes);

}  // namespace brindlet
