#include "market/market_commands.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/unicode_text.h"
#include "trade/market_search.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {

namespace {

using Kind = CheckState::Kind;

bool pending(const std::optional<CheckState>& state) {
  return state && (state->kind == Kind::searching || state->kind == Kind::limited);
}

// No words once the white space is trimmed, no filter and no enabled stat.
bool nothing_to_search(const MarketSearch& search) {
  if (!trim_white(search.text).empty() || !search.filters.empty()) return false;
  for (const MarketStat& stat : search.stats) {
    if (stat.enabled) return false;
  }
  return true;
}

// The view is posted before the job: the page shows "searching" before any
// answer of the worker can follow.
void post_and_wake(Shared& shared, EventSender& events, bool more, std::uint64_t generation) {
  emit_market(trade_reach(shared), events);
  // A worker that is gone drops the job; the view then stays "searching".
  (void)shared.trade.price_requests.send(TradeJob::market(more, generation));
}

}  // namespace

CommandAnswer market_search_command(CommandHost& host, const CommandCall& call) {
  auto search = command_arg<MarketSearch>(call, "search");
  if (!search) return CommandAnswer::error(search.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  if (nothing_to_search(*search)) return CommandAnswer::null();
  std::uint64_t generation = (*shared)->market.market_state.with([&](MarketState& m) {
    ++m.generation;
    m.pending_ids.clear();
    m.search = std::move(*search);
    m.adding = false;
    m.state = CheckState::of(Kind::searching);
    m.left = 0;
    // The offers, their list, total, league and currencies stay on screen,
    // greyed, until the new search's first batch replaces them.
    return m.generation;
  });
  post_and_wake(**shared, host.events(), false, generation);
  return CommandAnswer::null();
}

CommandAnswer market_more_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  std::optional<std::uint64_t> generation =
      (*shared)->market.market_state.with([&](MarketState& m) -> std::optional<std::uint64_t> {
        if (pending(m.state) || m.pending_ids.empty()) return std::nullopt;
        ++m.generation;
        m.adding = true;
        m.state = CheckState::of(Kind::searching);
        return m.generation;
      });
  if (generation) post_and_wake(**shared, host.events(), true, *generation);
  return CommandAnswer::null();
}

CommandAnswer market_view_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  std::string text = (*shared)->market.market_state.with([](const MarketState& m) { return write_market_view(m); });
  // The reader's objects keep their members by name.
  auto value = read_json(text);
  if (!value) return CommandAnswer::error(value.error());
  return CommandAnswer::json(write_json(*value));
}

std::span<const CommandEntry> market_search_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"market_search", CommandKind::async}, market_search_command},
      CommandEntry{{"market_more", CommandKind::async}, market_more_command},
      CommandEntry{{"market_view", CommandKind::async}, market_view_command},
  };
  return kEntries;
}

}  // namespace brindlet
