/*
 * Serves the files of one folder over HTTP, with replies set for chosen paths taking the place of
 * files. State::serve waits while the path is held, then tries a set reply, then a file, then
 * falls back to 404, and logs the outcome. Its mutex is given up only during that wait, so lookups
 * and file reads run one request at a time.
 */
#include "file_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace brindlet::file_server {

namespace {

// The file a request path names inside `folder`, or nothing.
std::optional<std::filesystem::path> file_of(const std::filesystem::path& folder, std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::filesystem::path out = folder;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t slash = std::min(path.find('/', start), path.size());
    std::string_view part = path.substr(start, slash - start);
    // Any such part refuses the whole path before the disk is asked: "/", "/a/", "/a//b" and
    // "/a/../b" all name nothing.
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    out /= std::string(part);
    start = slash + 1;
  }
  std::error_code error;
  // With the error code, a missing file or a failed query counts as no file instead of throwing.
  // Directories give nothing either.
  if (!std::filesystem::is_regular_file(out, error)) return std::nullopt;
  return out;
}

}  // namespace

struct FileServer::State {
  std::filesystem::path folder;
  mutable std::mutex lock;
  std::condition_variable released;
  std::map<std::string, Reply> replies;
  std::set<std::string> held;
  bool stopping = false;
  std::size_t waiting = 0;
  std::vector<LoggedRequest> log;

  httplib::Server server;
  int port = 0;
  std::thread thread;

  void serve(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock guard(lock);
    ++waiting;
    // Waiting unlocks the mutex, so other paths are still served and release() can get in.
    released.wait(guard, [&] { return stopping || !held.contains(req.path); });
    --waiting;
    // Looked up after the wait, so a reply set while the request was held is the one it gets.
    if (auto forced = replies.find(req.path); forced != replies.end()) {
      res.status = forced->second.status;
      res.set_content(forced->second.body, "application/octet-stream");
    } else if (auto file = file_of(folder, req.path)) {
      // Binary mode keeps the bytes as they are on disk, without newline translation.
      std::ifstream in(*file, std::ios::binary);
      res.status = 200;
      res.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "application/octet-stream");
    } else {
      res.status = 404;
      res.set_content("not found", "text/plain");
    }
    log.push_back({req.target, res.status});
  }
};

FileServer::FileServer(std::filesystem::path folder) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.folder = std::move(folder);
  s.server.Get(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); });
  s.port = s.server.bind_to_any_port("127.0.0.1");
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FileServer::~FileServer() {
  {
    std::lock_guard guard(state_->lock);
    // A flag rather than clearing `held`, so a request that arrives during the shutdown does not
    // wait either. It must come before stop(), as the join needs every handler to finish.
    state_->stopping = true;
  }
  state_->released.notify_all();
  state_->server.stop();
  state_->thread.join();
}

std::string FileServer::base() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void FileServer::answer(std::string path, Reply reply) {
  std::lock_guard guard(state_->lock);
  state_->replies.insert_or_assign(std::move(path), std::move(reply));
}

void FileServer::hold(std::string path) {
  std::lock_guard guard(state_->lock);
  state_->held.insert(std::move(path));
}

void FileServer::release() {
  {
    std::lock_guard guard(state_->lock);
    // Lifts the holds on all paths at once; a path to be held again needs a new hold().
    state_->held.clear();
  }
  state_->released.notify_all();
}

std::size_t FileServer::held_requests() const {
  std::lock_guard guard(state_->lock);
  return state_->waiting;
}

std::vector<LoggedRequest> FileServer::requests() const {
  std::lock_guard guard(state_->lock);
  return state_->log;
}

std::vector<std::string> FileServer::targets() const {
  std::vector<std::string> out;
  // requests() returns a copy made under the lock, so the loop itself needs none.
  for (const auto& request : requests()) out.push_back(request.target);
  return out;
}

}  // namespace brindlet::file_server
