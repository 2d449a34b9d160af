/*
 * Serves prepared answers by path, writing each body in pieces so that a test can delay, pace, cut
 * or overrun it. State::answer logs the request and takes a shared pointer to the path's entry
 * under the mutex, then gives httplib a provider that writes the body after answer() has returned.
 * The provider holds that pointer, so serve() and remove() affect later requests and not a
 * transfer in progress. Delays end early when the destructor sets the stopping flag.
 */
#include "fake_update_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace brindlet::fake_update {

struct FakeUpdateServer::State {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex lock;
  std::condition_variable stopping_changed;
  bool stopping = false;
  // Shared with the answers in flight: a large body is never copied.
  std::map<std::string, std::shared_ptr<const Served>> paths;
  Pacer pacer;
  std::vector<LoggedRequest> log;

  // Waits the delay, or less when the server stops; false when it stops.
  bool wait(std::uint64_t ms) {
    std::unique_lock guard(lock);
    stopping_changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return stopping; });
    return !stopping;
  }

  void pace(std::uint64_t sent) {
    // Called through a copy, without the lock, so a pacer may block or call the server's own
    // methods without a deadlock.
    Pacer copy;
    {
      std::lock_guard guard(lock);
      copy = pacer;
    }
    if (copy) copy(sent);
  }

  void answer(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<const Served> served;
    {
      std::lock_guard guard(lock);
      // Logged before the lookup and the delay, so a test can see a request that is still waiting,
      // and unknown paths are logged too.
      log.push_back({req.method, req.path, req.get_header_value("Accept")});
      auto it = paths.find(req.path);
      if (it != paths.end()) served = it->second;
    }
    if (!served) {
      res.status = 404;
      res.set_content("not here", "text/plain");
      return;
    }
    if (served->delay_ms > 0 && !wait(served->delay_ms)) {
      res.status = 503;
      return;
    }
    res.status = served->status;
    // A piece size of 0 would write nothing and never move forward, so it counts as 1.
    const std::size_t piece = std::max<std::size_t>(served->piece_bytes, 1);
    if (served->content_length) {
      const std::uint64_t announced = served->announced.value_or(served->body.size());
      // httplib calls the provider again with the new offset until the announced length has been
      // written.
      res.set_content_provider(announced, served->content_type,
                               [this, served, piece, announced](size_t offset, size_t, httplib::DataSink& sink) {
                                 const std::string& body = served->body;
                                 // With a body of 100, 150 announced and pieces of 64, the calls
                                 // write 64 and 36 bytes; the third returns false, which ends the
                                 // connection 50 bytes short.
                                 if (offset >= body.size()) return false;  // announced more than there is: cut
                                 pace(offset);
                                 // With a body of 100, 30 announced and pieces of 20, the first
                                 // call writes 20; the second would reach 40, past the 30, so it
                                 // writes all 80 bytes left.
                                 std::size_t size = std::min<std::size_t>(piece, body.size() - offset);
                                 // The last announced piece carries whatever runs past the length.
                                 if (offset + size >= announced) size = body.size() - offset;
                                 return sink.write(body.data() + offset, size);
                               });
      return;
    }
    // Held by shared pointer because the provider is a const callable that may be copied: every
    // copy must advance the same count.
    auto sent = std::make_shared<std::uint64_t>(0);
    res.set_chunked_content_provider(served->content_type,
                                     [this, served, piece, sent](size_t, httplib::DataSink& sink) {
                                       const std::string& body = served->body;
                                       // Returning false without sink.done() leaves out the
                                       // closing chunk, so the client can tell the body was cut.
                                       // This comes before the end-of-body test, so a cut exactly
                                       // at the body's size is still a cut.
                                       if (served->cut_after && *sent >= *served->cut_after) return false;
                                       if (*sent >= body.size()) {
                                         sink.done();
                                         return true;
                                       }
                                       pace(*sent);
                                       std::size_t size = std::min<std::size_t>(piece, body.size() - *sent);
                                       // Makes the cut fall on the exact byte: a cut after 100
                                       // with pieces of 64 writes 64, then 36. The test above
                                       // ensures the subtraction cannot wrap.
                                       if (served->cut_after)
                                         size = std::min<std::size_t>(size, *served->cut_after - *sent);
                                       const bool written = sink.write(body.data() + *sent, size);
                                       *sent += size;
                                       return written;
                                     });
  }
};

FakeUpdateServer::FakeUpdateServer() : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.server.Get(R"(/.*)", [&s](const httplib::Request& req, httplib::Response& res) { s.answer(req, res); });
  s.server.set_tcp_nodelay(true);
  s.server.set_keep_alive_timeout(1);
  s.port = s.server.bind_to_any_port("127.0.0.1");
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeUpdateServer::~FakeUpdateServer() {
  {
    // Set under the lock, so that a delay about to sleep cannot miss the change. This wakes delays
    // only: a pacer that blocks has to return by itself before the join can finish.
    std::lock_guard guard(state_->lock);
    state_->stopping = true;
  }
  state_->stopping_changed.notify_all();
  state_->server.stop();
  state_->thread.join();
}

std::string FakeUpdateServer::base() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

std::string FakeUpdateServer::url(std::string_view path) const { return base() + std::string(path); }

void FakeUpdateServer::set_manifest(std::string body, int status) {
  Served served;
  served.status = status;
  served.body = std::move(body);
  served.content_type = "application/json";
  // Stored like any other path, so remove("/latest.json") takes it away again. serve() does the
  // locking.
  serve("/latest.json", std::move(served));
}

void FakeUpdateServer::serve(const std::string& path, Served served) {
  std::lock_guard guard(state_->lock);
  // A new object replaces the old one instead of changing it, because answers in flight may still
  // be reading the old body.
  state_->paths[path] = std::make_shared<const Served>(std::move(served));
}

void FakeUpdateServer::remove(const std::string& path) {
  std::lock_guard guard(state_->lock);
  state_->paths.erase(path);
}

void FakeUpdateServer::set_pacer(Pacer pacer) {
  std::lock_guard guard(state_->lock);
  state_->pacer = std::move(pacer);
}

std::vector<LoggedRequest> FakeUpdateServer::requests() const {
  std::lock_guard guard(state_->lock);
  return state_->log;
}

}  // namespace brindlet::fake_update
