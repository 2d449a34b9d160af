// The sending end of the "price" worker's job channel, with the time the
// static trade data was last asked for because it was missing. One lock
// guards both: two callers that find no data at the same moment send one
// request between them.
#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include "base/channel.h"
#include "base/lock_rank.h"
#include "base/mutex.h"
#include "trade/trade_state.h"

namespace brindlet {

// Taken last: a sender may hold any lock but one taken alone; only the
// channel's own lock is taken under it.
inline constexpr LockRank kPriceRequestsRank{110};

// A missing static data is asked for again only after this much time; an ask
// exactly this long after the last one is not sent.
inline constexpr std::chrono::seconds kStaticDataAskGap{30};

class PriceRequests {
 public:
  PriceRequests() = default;
  PriceRequests(const PriceRequests&) = delete;
  PriceRequests& operator=(const PriceRequests&) = delete;

  // Setup connects the channel.
  PriceRequests& operator=(Sender<TradeJob> sender) {
    LockGuard guard(lock_);
    sender_ = std::move(sender);
    return *this;
  }

  // Lets the channel go at the program's end: the worker, asleep until a job
  // comes, then finds it finished and ends. Later jobs are dropped.
  void close() {
    LockGuard guard(lock_);
    sender_ = Sender<TradeJob>{};
  }

  // False when the worker is gone; the job is then dropped.
  bool send(TradeJob job) {
    LockGuard guard(lock_);
    return sender_.send(std::move(job));
  }

  // Sends a refresh of the static data unless one was asked for within
  // kStaticDataAskGap before `now` (a clock that went back counts as no
  // time). An ask the worker can't take still counts as the last ask.
  // Answers whether it asked.
  bool ask_for_static_data(std::chrono::steady_clock::time_point now) {
    LockGuard guard(lock_);
    if (asked_at_ && now - *asked_at_ <= kStaticDataAskGap) return false;
    asked_at_ = now;
    (void)sender_.send(TradeJob::refresh());
    return true;
  }

 private:
  RankedMutex lock_{kPriceRequestsRank, "price_requests"};
  Sender<TradeJob> sender_ GUARDED_BY(lock_);
  // When ask_for_static_data last sent; none before the first.
  std::optional<std::chrono::steady_clock::time_point> asked_at_ GUARDED_BY(lock_);
};

}  // namespace brindlet
