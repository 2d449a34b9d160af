// A stand-in for the build-code sites on 127.0.0.1, for tests: it answers
// the paths it was given, 404 with a small web page for every other one,
// and logs every request. Point the program at it with
// BRINDLET_BUILD_SITES=origin() (or stand_in_build_sites(origin())): every
// site's download address then starts with its origin, and the path tells
// the roles apart.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/deflate_repeated.h"

namespace brindlet::testing {

struct BuildSiteRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
};

struct BuildSiteReply {
  int status = 200;
  std::string body;
  // httplib packs text types itself when the client accepts gzip; an
  // octet-stream goes as it stands.
  std::string content_type = "text/plain";
  bool gzipped = false;  // `body` is a gzip stream, sent with Content-Encoding: gzip
};

// `count` copies of one byte as a gzip stream.
inline std::string gzip_of_repeated(char byte, std::size_t count) {
  return deflate_repeated(byte, count, DeflateWrap::gzip);
}

class FakeBuildSite {
 public:
  // Listens on a free port of 127.0.0.1; port() is -1 when it could not.
  FakeBuildSite() {
    server_.set_keep_alive_timeout(1);
    server_.Get(".*",
                [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
      port_ = -1;
      return;
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~FakeBuildSite() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  FakeBuildSite(const FakeBuildSite&) = delete;
  FakeBuildSite& operator=(const FakeBuildSite&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>".
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The answer to a GET of exactly this path (no query).
  void serve(const std::string& path, BuildSiteReply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }

  // Every request so far, in the order they came.
  std::vector<BuildSiteRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void answer(const httplib::Request& request, httplib::Response& response) {
    BuildSiteReply reply;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back({request.method, request.path, request.headers});
      const auto found = replies_.find(request.path);
      if (found == replies_.end()) {
        reply = {404, "<!DOCTYPE html><html><body><h1>Not Found</h1></body></html>", "text/html", false};
      } else {
        reply = found->second;
      }
    }
    response.status = reply.status;
    if (reply.gzipped) response.set_header("Content-Encoding", "gzip");
    response.set_content(std::move(reply.body), reply.content_type);
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex mutex_;
  std::map<std::string, BuildSiteReply> replies_;
  std::vector<BuildSiteRequest> requests_;
};

}  // namespace brindlet::testing
