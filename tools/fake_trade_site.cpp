/*
 * Answers search, fetch, exchange and data requests from fixtures while keeping a separate rate
 * limit for each endpoint. A request first waits in its route handler while the endpoint is held;
 * then State::answer sends the next forced reply, or asks Limit::admit and sends a 429 or what
 * State::body builds. Rate headers and a log entry follow in all three cases. One mutex guards the
 * state shared by handlers and setters, and the clock is called with it held, so a clock must not
 * call back into the site.
 */
#include "fake_trade_site.h"
#include "base/ascii_text.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace brindlet::fake_trade {

namespace {

// Takes ASCII digits only: empty text, a sign or a space fails. `out` may be changed even on
// failure: "12x" leaves 12 in it.
bool read_number(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// Indexed by the Endpoint value, so the order must follow the enum.
constexpr std::array kPolicies{"trade-search-request-limit", "trade-fetch-request-limit",
                               "trade-exchange-request-limit", "trade-data-request-limit"};

// Counting and lock-out of one endpoint.
struct Limit {
  // The rules as they were given, sent back unchanged in X-Rate-Limit-Ip, including items the
  // parser skipped.
  std::string text;
  std::vector<SiteRule> rules;
  std::deque<std::uint64_t> times;  // accepted requests, oldest first
  std::uint64_t blocked_until = 0;
  std::deque<ForcedReply> forced;

  // Replaces the rules only: requests already counted and a running lock-out stay in force.
  void set(std::string_view rules_text) {
    text = std::string(rules_text);
    rules = parse_site_rules(rules_text);
  }

  // A request at 0 counts for a 10 second period up to 9999 and no longer at 10000. Adding to `t`
  // rather than subtracting from `now` keeps the unsigned arithmetic from wrapping while the clock
  // is near zero.
  std::uint64_t count(std::uint64_t now, std::uint64_t period) const {
    return static_cast<std::uint64_t>(
        std::count_if(times.begin(), times.end(), [&](std::uint64_t t) { return t + period * 1000 > now; }));
  }

  // Counts a request at `now`; false when it breaks a rule or comes while blocked.
  bool admit(std::uint64_t now) {
    // Requests refused here are not counted and do not lengthen the lock-out.
    if (now < blocked_until) return false;
    // Added before the rules are checked, so the count includes this request. With "8:10:60" the
    // ninth request inside 10 seconds counts 9 > 8, is refused and starts 60 seconds of lock-out,
    // yet stays in `times`.
    times.push_back(now);
    // Times older than the longest period can no longer count for any rule, so the loop at the end
    // drops them. A longer period set later sees only the times that were kept.
    std::uint64_t longest = 0;
    bool broken = false;
    for (const SiteRule& rule : rules) {
      longest = std::max(longest, rule.period);
      if (count(now, rule.period) > rule.hits) {
        broken = true;
        // When one request breaks several rules, the longest penalty wins.
        blocked_until = std::max(blocked_until, now + rule.penalty * 1000);
      }
    }
    while (!times.empty() && times.front() + longest * 1000 <= now) times.pop_front();
    return !broken;
  }

  void headers(httplib::Response& res, std::size_t endpoint, std::uint64_t now) const {
    // Rounded up to whole seconds, so that a client waiting this long does not come back early: 1
    // ms left gives 1, 60001 ms gives 61.
    std::uint64_t left = blocked_until > now ? (blocked_until - now + 999) / 1000 : 0;
    std::string state;
    for (const SiteRule& rule : rules) {
      if (!state.empty()) state += ",";
      // Each item is hits, period and seconds left, and the lock-out is the same in all of them.
      // Nine requests at one moment under "8:10:60,15:60:120" give "9:10:60,9:60:60", though only
      // the first rule is broken.
      state += std::to_string(count(now, rule.period)) + ":" + std::to_string(rule.period) + ":" + std::to_string(left);
    }
    res.set_header("X-Rate-Limit-Policy", kPolicies[endpoint]);
    res.set_header("X-Rate-Limit-Rules", "Ip");
    res.set_header("X-Rate-Limit-Ip", text);
    res.set_header("X-Rate-Limit-Ip-State", state);
    if (left > 0) res.set_header("Retry-After", std::to_string(left));
  }
};

std::string error_body(int code, std::string_view message) {
  return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

}  // namespace

std::vector<SiteRule> parse_site_rules(std::string_view text) {
  std::vector<SiteRule> rules;
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view item = trim_ascii(text.substr(0, comma), " ");
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    std::array<std::uint64_t, 3> numbers{};
    std::size_t n = 0;
    bool readable = true;
    while (readable) {
      auto colon = item.find(':');
      // Testing `n` first keeps a fourth field from being written past the array: "8:10:60:1"
      // becomes unreadable here. "8:10" reads well but ends with `n` at 2 and is dropped below.
      if (n == 3 || !read_number(item.substr(0, colon), numbers[n])) readable = false;
      ++n;
      if (colon == std::string_view::npos) break;
      item = item.substr(colon + 1);
    }
    if (readable && n == 3) rules.push_back({numbers[0], numbers[1], numbers[2]});
  }
  return rules;
}

struct FakeTradeSite::State {
  mutable std::mutex lock;
  Clock clock;
  std::array<Limit, 4> limits;
  // The map below sorts by id, so the order of adding is kept here.
  std::vector<std::string> listing_order;
  std::map<std::string, std::string> listings;  // id -> the entry's JSON text
  std::vector<std::string> search_ids;
  std::uint32_t search_total = 0;
  // Tells an empty list that was set on purpose from none set at all, in which case searches give
  // every listing.
  bool search_ids_set = false;
  std::uint64_t searches = 0;
  std::string exchange = R"({"id":"x1","result":{}})";
  std::map<std::string, std::string> data;
  std::vector<LoggedRequest> log;
  std::array<bool, 4> held{};
  std::array<std::size_t, 4> waiting{};
  std::condition_variable released;

  httplib::Server server;
  int port = 0;
  std::thread thread;

  void answer(Endpoint endpoint, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard guard(lock);
    // Read once, so that the admission, the headers and the log entry agree on the time.
    std::uint64_t now = clock();
    auto index = static_cast<std::size_t>(endpoint);
    Limit& limit = limits[index];
    // A forced reply bypasses admit(): it is not counted, and it is sent even during a lock-out.
    if (!limit.forced.empty()) {
      ForcedReply reply = std::move(limit.forced.front());
      limit.forced.pop_front();
      res.status = reply.status;
      for (auto& [name, value] : reply.headers) res.set_header(name, value);
      res.set_content(reply.body, "application/json");
    } else if (!limit.admit(now)) {
      res.status = 429;
      res.set_content(error_body(3, "Rate limit exceeded"), "application/json");
    } else {
      res.status = 200;
      res.set_content(body(endpoint, req), "application/json");
    }
    // Comes after admit(), so the state sent already includes this request and any lock-out it
    // caused.
    limit.headers(res, index, now);
    log.push_back({now, endpoint, req.method, req.target, req.body, res.status});
  }

  std::string body(Endpoint endpoint, const httplib::Request& req) {
    switch (endpoint) {
      case Endpoint::search: {
        const auto& ids = search_ids_set ? search_ids : listing_order;
        // A total that was set need not match the number of ids, as when a search finds more than
        // it lists.
        std::uint32_t total = search_ids_set ? search_total : static_cast<std::uint32_t>(ids.size());
        return nlohmann::json{{"id", "q" + std::to_string(++searches)}, {"result", ids}, {"total", total}}.dump();
      }
      case Endpoint::fetch: {
        std::string ids = req.path.substr(std::string_view("/api/trade2/fetch/").size());
        std::string out = R"({"result":[)";
        std::size_t start = 0;
        // Each id gets one entry in the order asked, with null for an unknown one. Using <= lets
        // an empty last part through: "a," gives the entry for "a" and then one for the empty id.
        for (bool first = true; start <= ids.size(); first = false) {
          auto comma = std::min(ids.find(',', start), ids.size());
          auto found = listings.find(ids.substr(start, comma - start));
          if (!first) out += ",";
          out += found == listings.end() ? "null" : found->second;
          start = comma + 1;
        }
        return out + "]}";
      }
      case Endpoint::exchange:
        return exchange;
      case Endpoint::data: {
        // The kind is what the data route's pattern captured.
        auto found = data.find(req.matches[1]);
        return found == data.end() ? error_body(1, "Resource not found") : found->second;
      }
    }
    return "{}";
  }
};

FakeTradeSite::FakeTradeSite(std::string_view rules, Clock clock) : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (!clock) {
    auto start = std::chrono::steady_clock::now();
    clock = [start] {
      return static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
  }
  s.clock = std::move(clock);
  for (Limit& limit : s.limits) limit.set(rules);
  auto serve = [&s](Endpoint endpoint) {
    return [&s, endpoint](const httplib::Request& req, httplib::Response& res) {
      {
        const auto index = static_cast<std::size_t>(endpoint);
        // The guard ends with this block because answer() locks the same mutex, which is not
        // recursive. The clock is read there, so a held request is logged with the time of its
        // release, not of its arrival.
        std::unique_lock guard(s.lock);
        // A request that is not held is added and taken off again under one lock, so waiting()
        // only ever sees held ones.
        ++s.waiting[index];
        s.released.wait(guard, [&] { return !s.held[index]; });
        --s.waiting[index];
      }
      s.answer(endpoint, req, res);
    };
  };
  s.server.Post(R"(/api/trade2/search/poe2/[^/]+)", serve(Endpoint::search));
  s.server.Get(R"(/api/trade2/fetch/[^/]*)", serve(Endpoint::fetch));
  s.server.Post(R"(/api/trade2/exchange/poe2/[^/]+)", serve(Endpoint::exchange));
  s.server.Get(R"(/api/trade2/data/([a-z]+))", serve(Endpoint::data));
  // An answer's head and body go out in two writes; without this the body
  // would wait for the client's delayed acknowledgement of the head (40 ms).
  s.server.set_tcp_nodelay(true);
  s.port = s.server.bind_to_any_port("127.0.0.1");
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeTradeSite::~FakeTradeSite() {
  {
    // Holds are lifted before stop(), since a handler still waiting on one would keep the server
    // thread from finishing and the join from returning.
    std::lock_guard guard(state_->lock);
    state_->held.fill(false);
  }
  state_->released.notify_all();
  state_->server.stop();
  state_->thread.join();
}

std::string FakeTradeSite::base() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void FakeTradeSite::set_rules(Endpoint endpoint, std::string_view rules) {
  std::lock_guard guard(state_->lock);
  state_->limits[static_cast<std::size_t>(endpoint)].set(rules);
}

void FakeTradeSite::add_listings(std::string_view fetch_answer) {
  // Parsed before the lock is taken, so that other threads do not wait for it; text that is not
  // JSON throws with nothing changed.
  auto answer = nlohmann::json::parse(fetch_answer);
  std::lock_guard guard(state_->lock);
  for (const auto& entry : answer.at("result")) {
    if (entry.is_null()) continue;
    std::string id = entry.at("id").get<std::string>();
    // An id that is already known keeps its first entry and its place in the order.
    if (state_->listings.emplace(id, entry.dump()).second) state_->listing_order.push_back(id);
  }
}

void FakeTradeSite::set_search_ids(std::vector<std::string> ids, std::uint32_t total) {
  std::lock_guard guard(state_->lock);
  state_->search_ids = std::move(ids);
  state_->search_total = total;
  state_->search_ids_set = true;
}

void FakeTradeSite::set_exchange_answer(std::string body) {
  std::lock_guard guard(state_->lock);
  state_->exchange = std::move(body);
}

void FakeTradeSite::set_data(const std::string& kind, std::string body) {
  std::lock_guard guard(state_->lock);
  state_->data[kind] = std::move(body);
}

void FakeTradeSite::force(Endpoint endpoint, std::vector<ForcedReply> replies) {
  std::lock_guard guard(state_->lock);
  auto& forced = state_->limits[static_cast<std::size_t>(endpoint)].forced;
  // Queued behind forced replies that have not been used yet.
  for (auto& reply : replies) forced.push_back(std::move(reply));
}

void FakeTradeSite::hold(Endpoint endpoint) {
  std::lock_guard guard(state_->lock);
  state_->held[static_cast<std::size_t>(endpoint)] = true;
}

void FakeTradeSite::release(Endpoint endpoint) {
  {
    std::lock_guard guard(state_->lock);
    state_->held[static_cast<std::size_t>(endpoint)] = false;
  }
  // All endpoints share this condition variable, so every waiter is woken and checks its own flag;
  // waking just one could pick a request of an endpoint still held.
  state_->released.notify_all();
}

std::size_t FakeTradeSite::waiting(Endpoint endpoint) const {
  std::lock_guard guard(state_->lock);
  return state_->waiting[static_cast<std::size_t>(endpoint)];
}

std::vector<LoggedRequest> FakeTradeSite::requests() const {
  std::lock_guard guard(state_->lock);
  return state_->log;
}

std::vector<LoggedRequest> FakeTradeSite::requests(Endpoint endpoint) const {
  std::vector<LoggedRequest> out;
  // requests() takes the lock and returns a copy, so this overload must not lock as well, and may
  // move entries out.
  for (auto& request : requests()) {
    if (request.endpoint == endpoint) out.push_back(std::move(request));
  }
  return out;
}

}  // namespace brindlet::fake_trade
