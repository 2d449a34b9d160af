#include "market/market_visit.h"

#include <array>
#include <optional>
#include <string>

#include "helper/paste.h"
#include "trade/price_commands.h"
#include "trade/trade_links.h"
#include "trade/trade_worker.h"

namespace brindlet {

namespace {

// What a visit needs of the shown listing and its search, copied under the
// market lock so that the link and the paste run without it.
struct Visit {
  std::string seller;
  std::optional<std::string> whisper;
  std::string league;
  Json request;
};

std::optional<Visit> find_visit(MarketPart& market, const std::string& listing) {
  return market.market_state.with([&](const MarketState& m) -> std::optional<Visit> {
    for (const auto& offer : m.offers) {
      if (offer.listing.id == listing) return Visit{offer.listing.seller, offer.listing.whisper, m.league, m.request};
    }
    return std::nullopt;
  });
}

}  // namespace

CommandAnswer market_visit_command(CommandHost& host, const CommandCall& call) {
  auto listing = command_arg<std::string>(call, "listing");
  if (!listing) return CommandAnswer::error(listing.error());
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  Shared& state = **shared;
  std::optional<Visit> visit = find_visit(state.market, *listing);
  if (!visit) return CommandAnswer::error(std::string(kListingGoneText));

  if (!visit->whisper) {
    // Sold from the seller's merchant: the seller may be away, so the site
    // shows where to travel.
    auto opened =
        open_trade_query(trade_site_query(trade_reach(state), std::move(visit->league), visit->request, visit->seller));
    return opened ? CommandAnswer::null() : CommandAnswer::error(opened.error());
  }

  std::optional<WindowHandle> game =
      state.helper.game_window.with([](const std::optional<GameWindow>& w) -> std::optional<WindowHandle> {
        if (!w) return std::nullopt;
        return w->window;
      });
  if (!game) return CommandAnswer::error(std::string(kNoGameForSellerText));
  Platform* platform = host.platform();
  if (!platform) return CommandAnswer::error(std::string(kGameNotInFrontText));
  // A press meeting a paste under way is dropped, so two texts never mix
  // in the chat input.
  RankedMutex& typing = state.helper.stash_typing_lock;
  if (!typing.try_lock()) return CommandAnswer::null();
  LockGuard held(typing, std::adopt_lock);
  auto pasted = paste_into_game(*platform, state.helper.typing, *game, *visit->whisper);
  return pasted ? CommandAnswer::null() : CommandAnswer::error(pasted.error());
}

std::span<const CommandEntry> market_visit_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"market_visit", CommandKind::async}, market_visit_command},
  };
  return kEntries;
}

}  // namespace brindlet
