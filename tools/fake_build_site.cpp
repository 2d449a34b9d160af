/*
 * Answers GET requests from a table of prepared answers on a background thread, and makes gzip
 * bodies to put in that table. The constructor routes all paths to State::serve, which looks up
 * the answer and logs the request under one mutex; answer() and requests() take the same mutex, so
 * a test may change answers while the server runs. gzip_of and gzip_of_repeated both feed
 * gzip_pieces through a callback.
 */
#include "fake_build_site.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace brindlet::fake_build {

namespace {

// Deflates what `more` hands out, piece by piece, into one gzip stream.
template <typename More>
std::string gzip_pieces(More more) {
  z_stream stream{};
  // 15 + 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out;
  char buffer[1 << 16];
  std::string_view piece;
  bool last = false;
  // `more` sets the next piece and returns false when that piece is the last. The last piece may
  // hold data or be empty; either way it goes in with Z_FINISH, which ends the stream.
  while (!last) {
    last = !more(piece);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    // A full buffer means deflate may hold more output, so it is called again until it leaves
    // room. Only then may `more` replace the piece.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string gzip_of(std::string_view text) {
  bool given = false;
  return gzip_pieces([&](std::string_view& piece) {
    piece = given ? std::string_view() : text;
    given = true;
    return false;
  });
}

std::string gzip_of_repeated(char fill, std::uint64_t size) {
  const std::string block(std::size_t{1} << 20, fill);
  std::uint64_t left = size;
  return gzip_pieces([&](std::string_view& piece) {
    // For 2.5 MiB the pieces are 1 MiB, 1 MiB and 0.5 MiB, and the third call returns false. A
    // size of 0 gives one empty piece and still a whole stream.
    const std::uint64_t take = std::min<std::uint64_t>(left, block.size());
    piece = std::string_view(block.data(), static_cast<std::size_t>(take));
    left -= take;
    return left > 0;
  });
}

struct FakeBuildSite::State {
  mutable std::mutex lock;
  std::map<std::string, Answer> answers;
  std::vector<LoggedRequest> log;

  httplib::Server server;
  int port = 0;
  std::thread thread;

  void serve(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard guard(lock);
    if (auto found = answers.find(req.path); found != answers.end()) {
      const Answer& answer = found->second;
      res.status = answer.status;
      if (answer.gzip) {
        // A type the server does not compress again.
        res.set_header("Content-Encoding", "gzip");
        res.set_content(answer.body, "application/octet-stream");
      } else {
        res.set_content(answer.body, answer.type.c_str());
      }
    } else {
      res.status = 404;
      res.set_content("<!DOCTYPE html><title>Not found</title><p>No such paste.</p>", "text/html");
    }
    log.push_back({req.method, req.target, req.get_header_value("Host"), res.status});
  }
};

FakeBuildSite::FakeBuildSite() : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.server.Get(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); });
  s.port = s.server.bind_to_any_port("127.0.0.1");
  // The port is bound before the thread starts, so base() is right once the constructor ends. The
  // loop below waits for the listener, since stop() has no effect on a server that is not yet
  // running.
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeBuildSite::~FakeBuildSite() {
  state_->server.stop();
  state_->thread.join();
}

std::string FakeBuildSite::base() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void FakeBuildSite::answer(std::string path, Answer answer) {
  std::lock_guard guard(state_->lock);
  state_->answers.insert_or_assign(std::move(path), std::move(answer));
}

std::vector<LoggedRequest> FakeBuildSite::requests() const {
  std::lock_guard guard(state_->lock);
  return state_->log;
}

}  // namespace brindlet::fake_build
