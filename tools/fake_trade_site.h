// A stand-in for the trade site on 127.0.0.1, for tests.
//
// It serves the search, fetch, exchange and static-data paths from fixtures,
// counts requests against rate-limit rules of its own (one set per kind of
// path, given as "hits:period:penalty" items in seconds), sends the
// "x-rate-limit-*" headers the real site sends, answers 429 with
// "retry-after" when a rule is broken, and logs every request with its time.
//
// Its clock is a function giving milliseconds; tests that drive the client
// with a clock of their own hand the same clock to the site, so that rules of
// minutes pass in no real time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlet::fake_trade {

struct SiteRule {
  std::uint64_t hits = 0;
  std::uint64_t period = 0;   // seconds
  std::uint64_t penalty = 0;  // seconds of lock-out for breaking it
};

// "8:10:60,15:60:120"; items that are not three numbers are skipped.
std::vector<SiteRule> parse_site_rules(std::string_view text);

enum class Endpoint { search, fetch, exchange, data };

struct LoggedRequest {
  std::uint64_t at = 0;  // the site's clock, milliseconds
  Endpoint endpoint = Endpoint::search;
  std::string method;
  std::string target;  // path and query as sent
  std::string body;
  int status = 0;
};

// An answer given instead of the usual one, outside the rules' counting.
struct ForcedReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class FakeTradeSite {
 public:
  using Clock = std::function<std::uint64_t()>;

  // Every endpoint starts with the same rules; no clock: real milliseconds
  // since the site started.
  explicit FakeTradeSite(std::string_view rules = "8:10:60,15:60:120", Clock clock = {});
  ~FakeTradeSite();
  FakeTradeSite(const FakeTradeSite&) = delete;
  FakeTradeSite& operator=(const FakeTradeSite&) = delete;

  // "http://127.0.0.1:<port>", without a slash at the end.
  std::string base() const;

  void set_rules(Endpoint endpoint, std::string_view rules);
  // The listings fetch serves: every entry of a fetch answer, by its id.
  // Searches answer with these ids, in the order added, unless set_search_ids
  // names others.
  void add_listings(std::string_view fetch_answer);
  void set_search_ids(std::vector<std::string> ids, std::uint32_t total);
  void set_exchange_answer(std::string body);
  void set_data(const std::string& kind, std::string body);
  // The next answers of an endpoint, one per request, before the usual ones.
  void force(Endpoint endpoint, std::vector<ForcedReply> replies);
  // Requests of an endpoint wait unanswered from `hold` until `release`, as
  // behind a slow line; the site lets them go when it stops.
  void hold(Endpoint endpoint);
  void release(Endpoint endpoint);
  // How many requests of the endpoint wait on a hold now.
  std::size_t waiting(Endpoint endpoint) const;

  std::vector<LoggedRequest> requests() const;
  std::vector<LoggedRequest> requests(Endpoint endpoint) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brindlet::fake_trade
