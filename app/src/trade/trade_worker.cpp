/*
 * Runs the price checks and market searches on one thread, one job at a time. Jobs move from the
 * channel into Pending; run drops the outdated ones, lets prepare complete the checks, and then
 * carries out one job, whose result goes into the shared state and on to the views. current_ names
 * the job in hand and must be set before anything is sent or reported, because the stop test and
 * the status updates go by it. A job can be closed or replaced during a request, so it is looked
 * up again before its result is stored.
 */
#include "trade/trade_worker.h"

#include <algorithm>

#include "market/market_query.h"
#include "platform/threads.h"
#include "trade/default_search.h"
#include "trade/query.h"
#include "trade/search_history.h"
#include "trade/urls.h"

namespace brindlet {

using Kind = CheckState::Kind;

namespace {

using CheckKey = std::pair<std::uint64_t, std::uint64_t>;

HttpRequest post_json(std::string url, std::string body) {
  return HttpRequest{"POST", std::move(url), {{"Content-Type", "application/json"}}, std::move(body)};
}

HttpRequest get(std::string url) { return HttpRequest{"GET", std::move(url), {}, {}}; }

// Renews a shown wait whose end has passed; turns a search into a wait only
// when the wait is long enough to show.
bool renew_limited(CheckState& state, std::uint64_t now, std::uint64_t until, std::uint64_t wait) {
  // With now at 10000, a shown wait until 9000 has passed and gets the new end, while one until
  // 12000 stays as it is, so the view is not sent again on every 100 ms step. A search whose wait
  // is 1500 ms or less remains a search.
  bool passed = state.kind == Kind::limited && state.until <= now;
  bool starts = state.kind == Kind::searching && wait > kShownWaitMs;
  if (!passed && !starts) return false;
  state = CheckState::limited(until);
  return true;
}

}  // namespace

// Jobs taken from the channel but not started yet. Several checks can wait here, but only one
// market job, since a newer one replaces it.
struct TradeWorker::Pending {
  std::vector<CheckKey> prices;  // in the order of arrival
  std::optional<TradeJob> market;

  bool empty() const { return prices.empty() && !market; }
};

TradeReach trade_reach(Shared& shared) {
  return {shared.trade, shared.market, shared.settings.app_settings, shared.quitting};
}

// The configured league counts if the list has it or while the list is empty. With "A" configured,
// the list "B", "C" gives "B" and an empty list gives "A"; with neither a setting nor a list the
// result is "Standard".
std::string current_league(TradeReach reach) {
  std::string configured = reach.settings.with([](const AppConfig& c) { return c.price.league; });
  auto leagues = reach.trade.league_list.copy();
  if (!configured.empty() &&
      (leagues.empty() || std::find(leagues.begin(), leagues.end(), configured) != leagues.end())) {
    return configured;
  }
  if (!leagues.empty()) return leagues.front();
  return "Standard";
}

// False means that current_league would have nothing but its built-in "Standard" to give; callers
// then report offline instead of searching there. A configured league that the list lacks still
// counts as known, because current_league then takes the first of the list.
bool league_known(TradeReach reach) {
  if (!reach.settings.with([](const AppConfig& c) { return c.price.league.empty(); })) return true;
  return !reach.trade.league_list.with([](const std::vector<std::string>& l) { return l.empty(); });
}

void mark_limited(TradeViews& views, TradeReach reach, std::uint64_t wait) {
  // The wait was measured on the worker's clock, but the end that is shown is wall-clock time, so
  // only the length of the wait is carried over.
  std::uint64_t now = now_ms();
  // The sum stops at the largest value, because a wrapped end would lie in the past and be renewed
  // on every step.
  std::uint64_t until = now > UINT64_MAX - wait ? UINT64_MAX : now + wait;
  bool checks_changed = reach.trade.price_window.with([&](PriceWindow& s) {
    bool changed = false;
    // The |= calls renew_limited for every check, even after one has changed; a short-circuiting
    // || would leave the later ones without their new end.
    for (auto& check : s.checks) changed |= renew_limited(check.state, now, until, wait);
    return changed;
  });
  // Called after the lock is released, since building the price view takes the window's lock
  // again.
  if (checks_changed) views.show_price();
  bool market_changed = reach.market.market_state.with(
      [&](MarketState& m) { return m.state && renew_limited(*m.state, now, until, wait); });
  if (market_changed) views.emit_market();
}

// A stopped job gives no state, because its check or search is no longer there to show one. A body
// gives none either, as that is no failure.
std::optional<CheckState> failure_state(const TradeOutcome& outcome) {
  if (std::holds_alternative<TradeOffline>(outcome)) return CheckState::of(Kind::offline);
  if (auto* refused = std::get_if<TradeRefused>(&outcome)) return CheckState::refused(refused->text);
  return std::nullopt;
}

TradeWorker::TradeWorker(TradeReach reach, EventSender& events, TradeViews& views, std::optional<HttpClient> client,
                         TradeClock& clock, TradeSteps steps)
    : reach_(reach), events_(events), views_(views), clock_(clock), steps_(std::move(steps)) {
  // Without a client there is no requester: run then answers each waiting job as offline, and
  // limiter returns null.
  if (client) requester_.emplace(std::move(*client), clock_);
  next_refresh = clock_.now();
}

RateLimiter* TradeWorker::limiter(RequestKind kind) { return requester_ ? &requester_->limiter(kind) : nullptr; }

// The serial and the generation tie a job to one run of a search, so a check that was searched
// again no longer matches its older run. Work without a job, such as a refresh, always counts as
// current.
bool TradeWorker::job_current() {
  switch (current_.kind) {
    case JobKey::Kind::none:
      return true;
    case JobKey::Kind::price:
      return reach_.trade.price_window.with(
          [&](PriceWindow& s) { return s.find(current_.id, current_.search_serial) != nullptr; });
    case JobKey::Kind::market:
      return reach_.market.market_state.with([&](MarketState& m) { return m.generation == current_.generation; });
  }
  return false;
}

// Sets the state of whatever job is current, a price check as well as the market search, and sends
// the view only if that job still stands. With no job it does nothing.
void TradeWorker::update_market_status(CheckState state) {
  if (current_.kind == JobKey::Kind::market) {
    bool current = reach_.market.market_state.with([&](MarketState& m) {
      if (m.generation != current_.generation) return false;
      // Searching and limited keep the offers on show. A state that ends the search, such as
      // offline or empty, clears them unless adding is set.
      bool waiting = state.kind == Kind::searching || state.kind == Kind::limited;
      m.state = std::move(state);
      // The ids not fetched yet stay: after a failed first batch they are
      // what a request for more tries again. A new search clears them itself.
      if (!waiting && !m.adding) m.offers.clear();
      return true;
    });
    if (current) views_.emit_market();
    return;
  }
  if (current_.kind != JobKey::Kind::price) return;
  bool found = reach_.trade.price_window.with([&](PriceWindow& s) {
    auto* check = s.find(current_.id, current_.search_serial);
    if (check) check->state = std::move(state);
    return check != nullptr;
  });
  if (found) views_.show_price();
}

TradeOutcome TradeWorker::send(RequestKind kind, const HttpRequest& request) {
  if (!requester_) return TradeOffline{};
  // A wait is shown on every searching check and on the market search, not just on this job, while
  // the return to searching afterwards touches the current job only.
  LimitHooks hooks{[this] { return job_current(); }, [this](std::uint64_t wait) { mark_limited(views_, reach_, wait); },
                   [this] { update_market_status(CheckState::of(Kind::searching)); }};
  return requester_->send_limited(kind, request, hooks);
}

// No text means that the failure is already shown or that the job is gone, so callers simply
// return.
std::optional<std::string> TradeWorker::answer_text(RequestKind kind, const HttpRequest& request) {
  auto outcome = send(kind, request);
  if (auto* text = std::get_if<std::string>(&outcome)) return std::move(*text);
  if (auto state = failure_state(outcome)) update_market_status(std::move(*state));
  return std::nullopt;
}

// As with answer_text, an empty result has been reported already: an answer that cannot be read
// becomes the job's refused state.
template <class T>
std::optional<T> TradeWorker::readable(AnswerResult<T> answer) {
  if (!answer) {
    update_market_status(CheckState::refused(answer_player_text(answer.failure())));
    return std::nullopt;
  }
  return std::move(answer).value();
}

std::optional<SearchResult> TradeWorker::post_search(const std::string& league, const Json& query) {
  auto text =
      answer_text(RequestKind::search, post_json(search_url(reach_.trade.trade_site, league), write_json(query)));
  if (!text) return std::nullopt;
  return readable(read_search_answer(*text));
}

void TradeWorker::refresh_trade_data() {
  if (steps_.refresh_trade_data) steps_.refresh_trade_data(*this);
}

// Sleeps only when nothing is pending; otherwise it takes just what has arrived, so that waiting
// jobs are not held up. False ends the worker.
bool TradeWorker::take_jobs(Receiver<TradeJob>& jobs, Pending& pending) {
  std::optional<TradeJob> job;
  if (pending.empty()) {
    // Asleep until a job comes or the program lets the channel go at its end.
    job = jobs.recv();
    // The program may have begun to quit while recv slept, so the flag is read again before the
    // job is used.
    if (!job || reach_.quitting.load()) return false;
  } else {
    job = jobs.try_recv();
  }
  for (; job; job = jobs.try_recv()) {
    switch (job->kind) {
      case TradeJob::Kind::refresh:
        // A refresh serves no check or search. Were the last job left in current_, the refresh
        // would be judged by whether that old job still stands.
        current_ = JobKey::none();
        refresh_trade_data();
        break;
      case TradeJob::Kind::price:
        pending.prices.emplace_back(job->id, job->serial);
        break;
      case TradeJob::Kind::market:
        // The highest generation wins, and on a tie the later job: a pending 4 gives way to 4 or 5
        // but not to 3.
        if (!pending.market || pending.market->generation <= job->generation) pending.market = *job;
        break;
    }
  }
  return true;
}

void TradeWorker::run(Receiver<TradeJob>& jobs) {
  Pending pending;
  while (!reach_.quitting.load()) {
    if (!take_jobs(jobs, pending)) return;

    std::uint64_t active = reach_.trade.price_window.with([&](PriceWindow& s) {
      // Checks that were closed or searched again are dropped here, under the same lock that tells
      // which check is active.
      std::erase_if(pending.prices, [&](const CheckKey& key) { return !s.find(key.first, key.second); });
      return s.active;
    });

    if (pending.market) {
      std::uint64_t generation = reach_.market.market_state.with([](MarketState& m) { return m.generation; });
      if (pending.market->generation != generation) pending.market.reset();
    }

    if (!requester_) {
      // Nothing can be sent: every job is answered at once.
      for (const CheckKey& key : pending.prices) {
        current_ = JobKey::price(key.first, key.second);
        update_market_status(CheckState::of(Kind::offline));
      }
      if (pending.market) {
        current_ = JobKey::market(pending.market->generation);
        update_market_status(CheckState::of(Kind::offline));
      }
      pending = {};
      continue;
    }

    // Checks are prepared before the wait for the search limiter, so a default search can be shown
    // while its check still waits. After a failure i stays, since the erase moves the next key
    // into its place. The key is a copy because std::erase shifts the elements while it compares.
    for (std::size_t i = 0; i < pending.prices.size();) {
      CheckKey key = pending.prices[i];
      if (prepare(key)) {
        ++i;
      } else {
        std::erase(pending.prices, key);
      }
    }
    if (pending.empty()) continue;

    // A request for more offers only fetches, so it need not wait for the search limiter below. It
    // still lets waiting checks go first.
    if (pending.market && pending.market->more && pending.prices.empty()) {
      current_ = JobKey::market(pending.market->generation);
      pending.market.reset();
      run_next_batch();
      continue;
    }

    std::uint64_t wait = limiter_wait(requester_->limiter(RequestKind::search), clock_.now());
    // Sleeps 100 ms at most and then starts the loop over, so that new jobs, closed checks and the
    // end of the program are noticed during a long wait.
    if (wait > 0) {
      mark_limited(views_, reach_, wait);
      clock_.sleep_ms(std::min<std::uint64_t>(wait, 100));
      continue;
    }

    if (!pending.prices.empty()) {
      // The active check goes first, then the others in order of arrival: with 3, 5 and 8 waiting
      // and 5 active, the order is 5, 3, 8.
      auto pick = std::find_if(pending.prices.begin(), pending.prices.end(),
                               [&](const CheckKey& key) { return key.first == active; });
      if (pick == pending.prices.end()) pick = pending.prices.begin();
      current_ = JobKey::price(pick->first, pick->second);
      pending.prices.erase(pick);
      run_price_search();
      continue;
    }
    if (pending.market) {
      current_ = JobKey::market(pending.market->generation);
      pending.market.reset();
      run_market_search();
    }
  }
}

// Gives a check what its request needs: a currency for an item with a stack size, else a default
// search. False takes it off the pending list, either because it is gone or because its failure
// has been shown.
bool TradeWorker::prepare(CheckKey key) {
  current_ = JobKey::price(key.first, key.second);
  std::optional<Item> item;
  bool there = reach_.trade.price_window.with([&](PriceWindow& s) {
    auto* check = s.find(key.first, key.second);
    // A search that is already there is kept. The item then stays empty, and only the league
    // remains to be settled.
    if (check && check->item && !check->search) item = check->item;
    return check != nullptr;
  });
  if (!there) return false;
  if (item || !league_known(reach_)) refresh_trade_data();
  if (!league_known(reach_)) {
    update_market_status(CheckState::of(Kind::offline));
    return false;
  }
  if (!item) return true;

  auto data = reach_.trade.trade_data.copy();
  if (!data) {
    update_market_status(CheckState::of(Kind::offline));
    return false;
  }
  if (item->stack_size) {
    auto currency = stack_currency(data->currencies, item->name);
    if (!currency) {
      update_market_status(CheckState::of(Kind::unknown_item));
      return false;
    }
    // The currency was looked up without the window's lock, so the check must be found again
    // before it is written to.
    return reach_.trade.price_window.with([&](PriceWindow& s) {
      auto* check = s.find(key.first, key.second);
      if (check) check->currency = currency;
      return check != nullptr;
    });
  }
  auto search = build_default_search(*item, data->stats, data->bases);
  if (!search) {
    update_market_status(CheckState::of(Kind::unknown_item));
    return false;
  }
  // The search was built without the lock; if the check was closed meanwhile, the result is
  // dropped and no view is sent.
  bool stays = reach_.trade.price_window.with([&](PriceWindow& s) {
    auto* check = s.find(key.first, key.second);
    if (check) check->search = std::move(search);
    return check != nullptr;
  });
  if (stays) views_.show_price();
  return stays;
}

// Posts the check's search, fetches the listings it names and turns them into the found state.
// Returns after a failed request need no status here, since answer_text and readable have set it.
void TradeWorker::run_price_search() {
  update_market_status(CheckState::of(Kind::searching));
  ListingStatus status = reach_.settings.with([](const AppConfig& c) { return c.price.status; });
  std::string league = current_league(reach_);

  std::optional<Item> item;
  std::optional<Search> search;
  std::optional<std::string> currency;
  Json query;
  bool exchange = reach_.trade.price_window.with([&](PriceWindow& s) {
    auto* check = s.find(current_.id, current_.search_serial);
    // All three are tested together, so once currency has a value the item and its stack size can
    // be dereferenced for the exchange.
    if (check && check->currency && check->item && check->item->stack_size) {
      currency = check->currency;
      item = check->item;
    }
    return currency.has_value();
  });
  if (exchange) {
    run_exchange_search(league, *currency, *item->stack_size, status);
    return;
  }
  bool there = reach_.trade.price_window.with([&](PriceWindow& s) {
    auto* check = s.find(current_.id, current_.search_serial);
    if (!check || !check->search) return false;
    // The listing status comes from the settings at each run, so a changed setting also reaches a
    // search built earlier. The query, league and request are set under one lock, so that a link
    // opens what is posted.
    check->search->status = status;
    query = build_item_query(*check->search);
    check->league = league;
    check->request = query;
    item = check->item;
    search = check->search;
    return item.has_value();
  });
  if (!there) return;

  auto answer = post_search(league, query);
  if (!answer) return;
  auto& result = *answer;
  if (result.result.empty()) {
    // A search that finds nothing is kept in the history too, with a total of 0 and no price.
    save_price_history(*this, *search, Answer{now_ms(), league, 0, {}, {}});
    update_market_status(CheckState::of(Kind::empty));
    return;
  }

  auto fetched = answer_text(RequestKind::fetch, get(fetch_url(reach_.trade.trade_site, result.result, result.id)));
  if (!fetched) return;
  auto listings = readable(read_fetch_answer(*fetched));
  if (!listings) return;
  auto data = reach_.trade.trade_data.copy();
  auto found = std::make_shared<FoundState>();
  found->total = result.total;
  found->estimate = estimate_listings(*listings);
  found->totals = compute_totals(*item, *search, *listings);
  found->currencies = listing_currencies(data.get(), *listings);
  // The listings are moved away here, so the estimate, totals and currencies have to be worked out
  // first.
  found->listings = listing_rolls(std::move(*listings), 0, search->facts, search->stats, found->totals);
  Answer kept{now_ms(), league, result.total, {}, {}};
  if (found->estimate) {
    kept.price = found->estimate->price;
    kept.currency = currency_by_id(data.get(), kept.price->currency);
  }
  save_price_history(*this, *search, kept);
  CheckState state = CheckState::of(Kind::found);
  state.found = std::move(found);
  update_market_status(std::move(state));
}

// One exchange request brings the prices themselves, so there is no fetch as in run_price_search,
// and nothing is added to the price history.
void TradeWorker::run_exchange_search(const std::string& league, const std::string& currency, std::uint32_t count,
                                      ListingStatus status) {
  Json query = build_exchange_query(currency, status);
  bool there = reach_.trade.price_window.with([&](PriceWindow& s) {
    auto* check = s.find(current_.id, current_.search_serial);
    if (check) {
      check->league = league;
      check->request = query;
    }
    return check != nullptr;
  });
  if (!there) return;
  auto sent =
      answer_text(RequestKind::exchange, post_json(exchange_url(reach_.trade.trade_site, league), write_json(query)));
  if (!sent) return;
  auto answer = readable(read_exchange_answer(*sent, count));
  if (!answer) return;
  auto& prices = answer->prices;
  if (prices.empty()) {
    update_market_status(CheckState::of(Kind::empty));
    return;
  }
  auto data = reach_.trade.trade_data.copy();
  auto stack = std::make_shared<StackState>();
  stack->count = count;
  for (const auto& each : prices) {
    // A currency missing from the data gets no entry here, but its price stays in the list.
    if (auto known = currency_by_id(data.get(), each.currency)) stack->currencies[each.currency] = *known;
  }
  stack->prices = std::move(prices);
  CheckState state = CheckState::of(Kind::stack);
  state.stack = std::move(stack);
  update_market_status(std::move(state));
}

// No batch means that the search was replaced or the fetch failed, whereas an empty batch means
// that no ids were left to fetch. Callers must keep the two apart, because an empty batch is still
// applied.
std::optional<MarketBatch> TradeWorker::fetch_market_batch() {
  std::optional<std::string> url;
  MarketSearch search;
  bool current = reach_.market.market_state.with([&](MarketState& m) {
    if (current_.kind != JobKey::Kind::market || m.generation != current_.generation) return false;
    // The address is made under the lock, so that the ids and the query id belong to the same
    // search.
    if (!m.pending_ids.empty()) url = fetch_url(reach_.trade.trade_site, m.pending_ids, m.query_id);
    search = m.search;
    return true;
  });
  if (!current) return std::nullopt;
  MarketBatch batch;
  if (!url) return batch;  // everything found is shown already

  auto fetched = answer_text(RequestKind::fetch, get(std::move(*url)));
  if (!fetched) return std::nullopt;
  auto offers = readable(read_market_fetch_answer(*fetched));
  if (!offers) return std::nullopt;
  batch.offers = std::move(*offers);
  mark_wanted_mods(search.stats, batch.offers);
  auto data = reach_.trade.trade_data.copy();
  batch.currencies = listing_currencies(data.get(), offer_listings(batch.offers));
  return batch;
}

void TradeWorker::run_next_batch() {
  auto batch = fetch_market_batch();
  if (!batch) return;
  bool applied = reach_.market.market_state.with([&](MarketState& m) {
    // The fetch took time: a batch of a replaced search must not end up among the offers of the
    // new one.
    if (m.generation != current_.generation) return false;
    next_fetch_batch(m, std::move(*batch));
    return true;
  });
  if (applied) views_.emit_market();
}

void TradeWorker::run_market_search() {
  // Set before the refresh, so that the search shows as running while the refresh downloads.
  update_market_status(CheckState::of(Kind::searching));
  refresh_trade_data();
  if (!league_known(reach_)) {
    update_market_status(CheckState::of(Kind::offline));
    return;
  }
  ListingStatus status = reach_.settings.with([](const AppConfig& c) { return c.price.status; });
  std::string league = current_league(reach_);
  std::optional<MarketSearch> search;
  Json query;
  // The links open the search being posted from now on.
  bool current = reach_.market.market_state.with([&](MarketState& m) {
    if (m.generation != current_.generation) return false;
    // The search is copied under the same lock that builds the query, so the history later gets
    // the search that was posted, even if the state has changed since.
    query = build_market_query(m.search, status);
    search = m.search;
    m.league = league;
    m.request = query;
    return true;
  });
  if (!current) return;

  auto answer = post_search(league, query);
  if (!answer) return;
  auto& result = *answer;
  bool any = false;
  current = reach_.market.market_state.with([&](MarketState& m) {
    if (m.generation != current_.generation) return false;
    // Stored before the fetch, because fetch_market_batch takes the ids and the query id from the
    // state.
    m.query_id = result.id;
    m.pending_ids = result.result;
    m.total = result.total;
    any = !m.pending_ids.empty();
    return true;
  });
  if (!current) return;
  Answer kept{now_ms(), league, result.total, {}, {}};
  if (!any) {
    // Also tests that the search still stands; one replaced meanwhile is not put into the history.
    if (!store_market_answer(league, query)) return;
    save_market_history(events_, reach_.market, *search, kept);
    update_market_status(CheckState::of(Kind::empty));
    return;
  }

  auto batch = fetch_market_batch();
  if (!batch) return;
  // Worked out before the batch is moved into the state below. Without an estimate the answer is
  // kept with its total but no price.
  auto estimate = keep_estimate_if_price_sorted(estimate_listings(offer_listings(batch->offers)), *search);
  if (estimate) {
    kept.price = estimate->price;
    auto data = reach_.trade.trade_data.copy();
    kept.currency = currency_by_id(data.get(), estimate->price.currency);
  }
  if (!store_market_answer_and_batch(league, query, std::move(*batch))) return;
  save_market_history(events_, reach_.market, *search, kept);
  views_.emit_market();
}

// The generation test and the writes share one lock, so a new search cannot slip in between them.
// False tells the caller to leave the history alone.
bool TradeWorker::store_market_answer_and_batch(const std::string& league, const Json& query,
                                                std::optional<MarketBatch> batch) {
  return reach_.market.market_state.with([&](MarketState& m) {
    if (current_.kind != JobKey::Kind::market || m.generation != current_.generation) return false;
    m.league = league;
    m.request = query;
    if (batch) next_fetch_batch(m, std::move(*batch));
    return true;
  });
}

void save_price_history(TradeWorker& worker, const Search& search, const Answer& answer) {
  const JobKey& job = worker.current_job();
  if (job.kind != JobKey::Kind::price) return;
  // The answer belongs to this run of the check only: a check closed or
  // searched again meanwhile must not put an old answer into the history.
  std::optional<Item> item = worker.reach().trade.price_window.with([&](PriceWindow& s) {
    auto* check = s.find(job.id, job.search_serial);
    return check ? check->item : std::nullopt;
  });
  // Empty both for a check that is gone and for one that has no item.
  if (!item) return;
  save_price_history(worker.events(), worker.reach().trade, *item, search, answer);
}

std::thread start_trade_worker(std::shared_ptr<Shared> shared, EventSender& events, std::shared_ptr<TradeViews> views,
                               Receiver<TradeJob> jobs, TradeSteps steps) {
  // The thread shares ownership of the state and the views and owns the channel's receiver, but it
  // holds events by reference, so the sender must outlive the thread.
  return std::thread([shared = std::move(shared), &events, views = std::move(views), jobs = std::move(jobs),
                      steps = std::move(steps)]() mutable {
    name_this_thread("price");
    std::optional<HttpClient> client;
    // The client is given the address of the quitting flag, which stays valid because the thread
    // holds shared. If no client can be built, the worker still runs and reports its jobs as
    // offline.
    if (auto built = build_http_client(kTradeHttpSeconds, &shared->quitting)) client.emplace(std::move(*built));
    // Declared before the worker, whose requester keeps a reference to it, so it is destroyed
    // after the worker.
    SteadyTradeClock clock;
    TradeWorker worker(trade_reach(*shared), events, *views, std::move(client), clock, std::move(steps));
    worker.run(jobs);
  });
}

}  // namespace brindlet
