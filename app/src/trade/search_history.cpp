#include "trade/search_history.h"

namespace brindlet {

std::filesystem::path price_history_path(const std::filesystem::path& settings_path) {
  return settings_path.parent_path() / "searches.json";
}

std::filesystem::path market_history_path(const std::filesystem::path& settings_path) {
  return settings_path.parent_path() / "market-searches.json";
}

void load_search_stores(Shared& shared, const price::StoreLoading& loading) {
  shared.market.market_history.replace(
      price::load_search_store<price::MarketSearch>(market_history_path(shared.settings.settings_path), loading));
  shared.trade.price_history.replace(
      price::load_search_store<price::CheckFields>(price_history_path(shared.settings.settings_path), loading));
}

void save_price_history(EventSender& events, TradePart& trade, const price::Item& item, const price::Search& search,
                        const price::Answer& answer) {
  trade.price_history.with([&](price::PriceHistory& store) {
    price::record_answer(store, price::CheckFields{item, search}, answer);
    price::save_search_store(store);
  });
  (void)emit(events, "past");
}

void save_market_history(EventSender& events, MarketPart& market, const price::MarketSearch& search,
                         const price::Answer& answer) {
  market.market_history.with([&](price::MarketHistory& store) {
    price::record_answer(store, search, answer);
    price::save_search_store(store);
  });
  (void)emit(events, "market-past");
}

}  // namespace brindlet
