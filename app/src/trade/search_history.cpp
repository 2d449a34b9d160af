/*
 * Both stores follow one pattern: the file's path is derived from the settings path, the store is
 * loaded at start, and a finished search is recorded and written back before its page is told by
 * an event.
 */
#include "trade/search_history.h"

namespace brindlet {

// Only the last part of the path changes: "cfg/config.json" gives "cfg/searches.json".
std::filesystem::path price_history_path(const std::filesystem::path& settings_path) {
  return settings_path.parent_path() / "searches.json";
}

std::filesystem::path market_history_path(const std::filesystem::path& settings_path) {
  return settings_path.parent_path() / "market-searches.json";
}

void load_search_stores(Shared& shared, const StoreLoading& loading) {
  shared.market.market_history.replace(
      load_search_store<MarketSearch>(market_history_path(shared.settings.settings_path), loading));
  shared.trade.price_history.replace(
      load_search_store<CheckFields>(price_history_path(shared.settings.settings_path), loading));
}

void save_price_history(EventSender& events, TradePart& trade, const Item& item, const Search& search,
                        const Answer& answer) {
  trade.price_history.with([&](PriceHistory& store) {
    record_answer(store, CheckFields{item, search}, answer);
    // Still under the lock, so a second save cannot put an older store over a newer one.
    save_search_store(store);
  });
  (void)emit(events, "past");
}

void save_market_history(EventSender& events, MarketPart& market, const MarketSearch& search, const Answer& answer) {
  market.market_history.with([&](MarketHistory& store) {
    record_answer(store, search, answer);
    save_search_store(store);
  });
  (void)emit(events, "market-past");
}

}  // namespace brindlet
