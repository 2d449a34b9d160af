/*
 * Supplies what the data loads share: a handle filled from the environment, a download of one
 * file, a file age test and a gate for events. Load threads copy the handle but share the gate, so
 * one close() silences them all.
 */
#include "trade/data_loads.h"

#include "net/http_client.h"
#include "platform/desktop_open.h"

namespace brindlet {

namespace {

// The variable when it is a web address, without the slashes at its end.
std::optional<std::string> address_variable(const Environment& env, const char* name) {
  std::optional<std::string> value = env.get ? env.get(name) : std::nullopt;
  if (!value || !is_web_address(*value)) return std::nullopt;
  while (value->ends_with('/')) value->pop_back();
  return value;
}

}  // namespace

void LoadEvents::emit(std::string_view name) {
  // Posting never waits for the windows, so holding the lock is short.
  LockGuard guard(lock_);
  if (events_ != nullptr) (void)brindlet::emit(*events_, name);
}

// Waits for an emit under way; once it returns, no load reaches the sender through this object.
void LoadEvents::close() {
  LockGuard guard(lock_);
  events_ = nullptr;
}

DataLoads data_loads(std::shared_ptr<LoadEvents> events, const Environment& env) {
  DataLoads loads;
  loads.events = std::move(events);
  loads.folder = trade_dir(env);
  if (auto base = address_variable(env, "BRINDLET_MOD_EXPORT")) loads.mod_export = std::move(*base);
  loads.names_data = std::string(kNamesDataBase);
  // The variable comes without its end slashes, so exactly one is put back; `mod_export` stays
  // bare because mod_export_url() starts its part with a slash.
  if (auto base = address_variable(env, "BRINDLET_NAMES_DATA")) loads.names_data = std::move(*base) + "/";
  return loads;
}

Result<std::string> download_data_file(const std::string& url, const std::atomic<bool>* stop, std::uint64_t max_bytes) {
  auto client = build_http_client(kDownloadHttpSeconds, stop);
  if (!client) return std::move(client).take_error();
  HttpRequest request;
  request.url = url;
  request.max_received_bytes = max_bytes;
  request.max_body_bytes = max_bytes;
  HttpResult answer = client->send(request);
  if (!answer) return fail(ErrorKind::unreadable, answer.error());
  if (answer->status >= 400 && answer->status <= 599) {
    // Kept apart from other failures because load_names_file() takes `not_found` on a language's
    // own files to mean that the repository lacks the language.
    const bool missing = answer->status == 404 || answer->status == 410;
    return fail(missing ? ErrorKind::not_found : ErrorKind::unreadable,
                "status " + std::to_string(answer->status) + " from " + url);
  }
  return std::move(answer->body);
}

bool written_within(const std::filesystem::path& path, std::chrono::seconds age) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return false;
  const auto now = std::filesystem::file_time_type::clock::now();
  // A time in the future has a negative age, which would pass the second test alone.
  return written <= now && now - written < age;
}

}  // namespace brindlet
