// The "price" worker: the one place that talks to the trade site for price
// checks and market searches.
//
// Commands and the price-check flow change the shared state and post a
// TradeJob on `price_requests`; the worker takes the jobs, prepares each
// check (the currency of a stack, or its first search), runs the checks one
// a cycle under the site's rate limits, the check shown in the price window
// first, then the market work, and reports every state back into the shared
// state, from where the pages are told.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "net/http_client.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "trade/answers.h"
#include "trade/trade_requests.h"
#include "trade/trade_state.h"

namespace brindlet {

// How the pages learn of a change: the price window's view and the market
// page's view. Called without any lock held.
class TradeViews {
 public:
  virtual ~TradeViews() = default;
  virtual void show_price() = 0;
  virtual void emit_market() = 0;
};

class TradeWorker;

// Steps of neighbouring parts that run on the worker's thread.
struct TradeSteps {
  // Loads the static trade data (leagues, bases, stats, currencies) when due.
  std::function<void(TradeWorker&)> refresh_trade_data;
};

// What the trade subsystem reaches of the live state: its own parts, the
// settings (read for the league and the listing status) and the quit flag.
struct TradeReach {
  TradePart& trade;
  MarketPart& market;
  LiveSettings& settings;
  const std::atomic<bool>& quitting;
};

TradeReach trade_reach(Shared& shared);

// The league to search: the configured one while the site lists it (or
// lists nothing), else the site's first, else "Standard".
std::string current_league(TradeReach reach);

// A league is known: one is configured or the site listed some.
bool league_known(TradeReach reach);

// Shows a rate-limit wait on every waiting check and on the market search.
void mark_limited(TradeViews& views, TradeReach reach, std::uint64_t wait);

class TradeWorker {
 public:
  // Without a client the worker sends nothing and answers every price and
  // market job with `offline`.
  TradeWorker(TradeReach reach, EventSender& events, TradeViews& views, std::optional<HttpClient> client,
              TradeClock& clock, TradeSteps steps = {});

  // Takes jobs until every sender is gone or the program quits.
  void run(Receiver<TradeJob>& jobs);

  TradeReach& reach() { return reach_; }
  EventSender& events() { return events_; }
  TradeViews& views() { return views_; }
  TradeClock& clock() { return clock_; }
  const JobKey& current_job() const { return current_; }
  void set_current_job(JobKey key) { current_ = key; }
  RateLimiter* limiter(RequestKind kind);
  // The worker's client, for the static data that goes outside the rate
  // limits; null when the worker has none.
  HttpClient* http_client() { return requester_ ? &requester_->client() : nullptr; }

  // Earliest worker-clock time of the next static-data refresh.
  std::uint64_t next_refresh = 0;

  // Whether the current job is still wanted: its check is there with the
  // same serial, or its market generation is the current one.
  bool job_current();
  // Stores a state for the current job and tells the pages; dropped when the
  // job is no longer current.
  void update_market_status(CheckState state);

  // A rate-limited request for the current job.
  TradeOutcome send(RequestKind kind, const HttpRequest& request);

  void refresh_trade_data();

 private:
  struct Pending;
  bool take_jobs(Receiver<TradeJob>& jobs, Pending& pending);
  // False when the job ends in its preparation.
  bool prepare(std::pair<std::uint64_t, std::uint64_t> key);
  void run_price_search();
  void run_exchange_search(const std::string& league, const std::string& currency, std::uint32_t count,
                           ListingStatus status);
  void run_market_search();
  // The next batch of the current market search; none when it failed (the
  // failure is reported) or the search is no longer current.
  std::optional<MarketBatch> fetch_market_batch();
  // The body of a request for the current job; none when it failed (the
  // failure is reported) or the job stopped.
  std::optional<std::string> answer_text(RequestKind kind, const HttpRequest& request);
  // The read records; an answer error is reported as refused.
  template <class T>
  std::optional<T> readable(AnswerResult<T> answer);
  std::optional<SearchResult> post_search(const std::string& league, const Json& query);
  void run_next_batch();
  // Keeps the league and body of a finished search with it, and applies its
  // first batch; false when the search is no longer current.
  bool store_market_answer_and_batch(const std::string& league, const Json& query, std::optional<MarketBatch> batch);
  bool store_market_answer(const std::string& league, const Json& query) {
    return store_market_answer_and_batch(league, query, std::nullopt);
  }

  TradeReach reach_;
  EventSender& events_;
  TradeViews& views_;
  TradeClock& clock_;
  std::optional<TradeRequester> requester_;
  TradeSteps steps_;
  JobKey current_;
};

// The state that a failed request shows; none when its job was stopped.
std::optional<CheckState> failure_state(const TradeOutcome& outcome);

// Records the answer of the current job's price check while that check is
// still open with the serial the search ran under; otherwise nothing.
void save_price_history(TradeWorker& worker, const Search& search, const Answer& answer);

// Starts the "price" thread. It ends when the program quits.
std::thread start_trade_worker(std::shared_ptr<Shared> shared, EventSender& events, std::shared_ptr<TradeViews> views,
                               Receiver<TradeJob> jobs, TradeSteps steps = {});

}  // namespace brindlet
