/*
 * Asks the update endpoints which release they announce, fetches that release's file into memory
 * and checks its bytes against the signature. The steps don't call one another: the caller carries
 * the release from look_for_update to download_release, and then the bytes with the same release
 * to verify_download. Fetching proves nothing about the bytes, so they must pass verify_download
 * before they are installed. Failures come back as texts; the check alone swaps its detailed
 * reason for a fixed sentence.
 */
#include "update/update_check.h"

#include "net/http_client.h"
#include "shell/version.h"
#include "update/signature.h"
#include "update/updater_config.h"
#include "update/version.h"

namespace brindlet {

namespace {

bool is_success(long status) { return status >= 200 && status < 300; }

// The release the manifest at `endpoint` announces; a text for the log when
// it announces none this copy can fetch.
Result<update::Release> ask_endpoint(HttpClient& client, const std::string& endpoint, const update::UpdatePart& part,
                                     const std::atomic<bool>* stop) {
  // Tested before the request is built, so an unusable address fails without any traffic.
  if (!usable_update_address(endpoint)) return fail(endpoint + " is not an address updates come from");
  HttpRequest request;
  request.url = endpoint;
  request.headers = {{"Accept", "application/json"}};
  request.stop = stop;
  HttpResult answer = client.send(request);
  if (!answer) return fail(endpoint + ": " + answer.error());
  if (!is_success(answer->status)) return fail(endpoint + " answered " + std::to_string(answer->status));
  auto release = update::read_manifest(answer->body, part.platform_keys);
  if (!release) return fail(endpoint + ": " + release.error());
  // A file the download would refuse is no offer at all.
  if (!usable_update_address(release->url)) return fail(endpoint + " names a file that is not on https");
  return release;
}

}  // namespace

Result<std::optional<update::Release>> look_for_update(const update::UpdatePart& part, std::uint64_t seconds,
                                                       std::string* why, const std::atomic<bool>* stop) {
  // Splits a failure in two: the detail goes to `why` when the caller gave one, and the returned
  // error is the fixed text for the player.
  auto failed = [why](std::string text) -> Result<std::optional<update::Release>> {
    if (why) *why = std::move(text);
    return fail(std::string(kCheckFailedText));
  };
  // Bypasses `failed`: the player gets a different sentence here and `why` stays untouched.
  if (!part.updater || !part.ready) return fail(std::string(kNoUpdaterText));
  if (part.updater->endpoints.empty()) return failed("the updater has no endpoint");
  const auto running = update::parse_version(kAppVersion);
  if (!running) return failed("the running version is no version: " + std::string(kAppVersion));
  auto client = build_http_client(seconds);
  if (!client) return failed(client.error());
  std::string reasons;
  // The first endpoint with a usable release decides, even when that release isn't newer. If the
  // first fails and the second announces the running version, the answer is none and a third is
  // never asked.
  for (const std::string& endpoint : part.updater->endpoints) {
    auto release = ask_endpoint(*client, endpoint, part, stop);
    if (!release) {
      reasons += (reasons.empty() ? "" : "; ") + release.error();
      continue;
    }
    if (!update::is_offered(release->version, *running)) return std::optional<update::Release>();
    return std::optional<update::Release>(std::move(*release));
  }
  // Reached only when every endpoint failed; the reasons stand in the order asked, joined by "; ".
  return failed(reasons);
}

std::optional<double> DownloadProgress::take(std::uint64_t size, std::optional<std::uint64_t> total) {
  // Stops at the largest value instead of wrapping, so the share can't fall back.
  received_ = size > UINT64_MAX - received_ ? UINT64_MAX : received_ + size;
  if (!total || *total == 0) return std::nullopt;
  std::uint64_t percent = 100;
  if (received_ < *total) {
    // received × 100 fits whenever the total does times 100; lengths past
    // that are no file anybody downloads, and get the share to a hundredth.
    percent = *total <= UINT64_MAX / 100 ? received_ * 100 / *total : received_ / (*total / 100);
  }
  // Reports only a rise in whole percent. With a total of 1000, a first piece of 4 bytes gives 0
  // percent and no report, 8 more give 0.01, and 500 more jump straight to 0.51. Bytes past the
  // total stay at 100, which is reported once.
  if (percent <= reported_) return std::nullopt;
  reported_ = percent;
  return static_cast<double>(percent) / 100.0;
}

Result<std::string> download_release(const update::Release& release, const DownloadLimits& limits,
                                     const std::function<void(double)>& progress, const std::atomic<bool>* stop) {
  if (!usable_update_address(release.url)) return fail("the file's address is not on https");
  return fetch_release_file(release.url, limits, progress, stop);
}

Result<std::string> fetch_release_file(const std::string& url, const DownloadLimits& limits,
                                       const std::function<void(double)>& progress, const std::atomic<bool>* stop) {
  auto client = build_http_client(limits.seconds);
  if (!client) return fail(client.error());
  HttpRequest request;
  request.url = url;
  // The file as it was signed, byte for byte: no packing for transport.
  request.headers = {{"Accept", "application/octet-stream"}, {"Accept-Encoding", "identity"}};
  request.max_received_bytes = limits.max_bytes;
  request.max_body_bytes = limits.max_bytes;
  request.stop = stop;
  DownloadProgress counted;
  // Captures locals by reference, so it must not be called after this function returns.
  request.on_chunk = [&](const HttpChunk& chunk) {
    // A failed answer's body is no part of the file.
    if (!is_success(chunk.status)) return false;
    if (auto share = counted.take(chunk.size, chunk.content_length); share && progress) progress(*share);
    return true;
  };
  HttpResult answer = client->send(request);
  if (!answer) return fail(std::string(http_error_kind_name(answer.error_kind())) + ": " + answer.error());
  // Still needed beside the test in on_chunk: an answer with an empty body may bring no chunk.
  if (!is_success(answer->status)) return fail("the file's host answered " + std::to_string(answer->status));
  return std::move(answer->body);
}

Result<void> verify_download(const update::UpdaterEntry& entry, const update::Release& release,
                             std::string_view bytes) {
  auto key = update::read_public_key(entry.pubkey);
  if (!key) return fail("the update key is unusable: " + key.error());
  // Null leaves the signature's version unchecked; otherwise it points into `release`, which
  // outlives the call.
  const update::Version* required = entry.require_signed_version ? &release.version : nullptr;
  if (auto checked = update::verify_release(bytes, release.signature, *key, required); !checked) {
    return fail("the download is not signed with the update key: " + checked.error());
  }
  return {};
}

}  // namespace brindlet
