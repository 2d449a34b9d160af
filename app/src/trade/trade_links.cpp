/*
 * Turns the last stored requests into trade site addresses and hands them to the browser. Each
 * command gets the shared state, lets trade_site_url or market_site_query copy a league and
 * request out under the lock that guards them, and passes the finished link to open_trade_query.
 * The address is built after that lock is released, and a failure on the way becomes the command's
 * error answer.
 */
#include "trade/trade_links.h"

#include <array>

#include "platform/desktop_open.h"
#include "trade/trade_worker.h"
#include "trade/urls.h"

namespace brindlet {

std::optional<std::string> trade_site_query(TradeReach reach, std::string league, const Json& query,
                                            const std::optional<std::string>& account) {
  if (league.empty()) league = current_league(reach);
  return seller_search_link(reach.trade.trade_site, league, query, account);
}

std::optional<std::string> trade_site_url(TradeReach reach, std::uint64_t id,
                                          const std::optional<std::string>& account) {
  std::string league;
  Json request;
  bool currency = false;
  reach.trade.price_window.with([&](const PriceWindow& s) {
    for (const auto& check : s.checks) {
      if (check.id != id) continue;
      league = check.league;
      request = check.request;
      currency = check.currency.has_value();
      return;
    }
  });
  // prepare sets a check's currency before run_exchange_search stores its request, so a currency
  // alone does not mean that there is an exchange request to link to.
  if (currency && !request.is_null()) {
    if (league.empty()) league = current_league(reach);
    return exchange_site_link(reach.trade.trade_site, league, request);
  }
  return trade_site_query(reach, std::move(league), request, account);
}

std::optional<std::string> market_site_query(TradeReach reach, const std::optional<std::string>& account) {
  // League and request are copied under one lock, so that both come from the same search.
  auto [league, request] =
      reach.market.market_state.with([](const MarketState& m) { return std::make_pair(m.league, m.request); });
  return trade_site_query(reach, std::move(league), request, account);
}

Result<void> open_trade_query(const std::optional<std::string>& link) {
  if (!link) return fail(std::string(kTooLongLinkText));
  return open_in_browser(*link);
}

namespace {

CommandAnswer opened_answer(const std::optional<std::string>& link) {
  auto opened = open_trade_query(link);
  if (!opened) return CommandAnswer::error(opened.error());
  return CommandAnswer::null();
}

}  // namespace

CommandAnswer price_site_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::uint64_t>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // No account is passed, so the link is not narrowed to one seller.
  return opened_answer(trade_site_url(trade_reach(**shared), *id, std::nullopt));
}

CommandAnswer market_site_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return opened_answer(market_site_query(trade_reach(**shared), std::nullopt));
}

std::span<const CommandEntry> trade_link_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"price_site", CommandKind::async}, price_site_command},
      CommandEntry{{"market_site", CommandKind::async}, market_site_command},
  };
  return kEntries;
}

}  // namespace brindlet
