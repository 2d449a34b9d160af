/*
 * Compares and names check states, finds a check by its identity, and looks currencies up in the
 * static data. The look-ups return copies, so their results do not depend on the data staying
 * alive.
 */
#include "trade/trade_state.h"

#include <array>

namespace brindlet {

namespace {

// Indexed by the value of CheckState::Kind, so the order must match that enumeration and a new
// kind needs its name at the same place.
constexpr std::array<std::string_view, 12> kStateNames{"searching", "limited",      "found",    "listed",
                                                       "empty",     "no_item",      "learning", "unlearned",
                                                       "stack",     "unknown_item", "offline",  "refused"};

// Compares contents, so two separately built but equal states are equal; a null equals only
// another null.
template <class T>
bool same_data(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
  if (!a || !b) return a == b;
  return *a == *b;
}

}  // namespace

bool CheckState::operator==(const CheckState& other) const {
  return kind == other.kind && until == other.until && message == other.message && lacking == other.lacking &&
         same_data(found, other.found) && same_data(stack, other.stack);
}

std::string_view check_state_name(CheckState::Kind kind) { return kStateNames[static_cast<std::size_t>(kind)]; }

// Once a check is searched again its serial differs, so the old pair finds nothing. The pointer
// holds only until `checks` changes.
Check* PriceWindow::find(std::uint64_t id, std::uint64_t serial) {
  for (Check& check : checks) {
    if (check.id == id && check.search_serial == serial) return &check;
  }
  return nullptr;
}

std::optional<std::string> stack_currency(const CurrencyMap& currencies, std::string_view name) {
  // The map is in ascending byte order of the ids: the first match is the smallest.
  for (const auto& [id, currency] : currencies) {
    if (currency.name == name) return id;
  }
  return std::nullopt;
}

std::optional<Currency> currency_by_id(const TradeData* data, const std::string& id) {
  if (!data) return std::nullopt;
  auto found = data->currencies.find(id);
  if (found == data->currencies.end()) return std::nullopt;
  return found->second;
}

CurrencyMap listing_currencies(const TradeData* data, const std::vector<Listing>& listings) {
  CurrencyMap out;
  for (const Listing& listing : listings) {
    // Listings without a price, or with a currency the data lacks, add nothing.
    if (!listing.price) continue;
    if (auto currency = currency_by_id(data, listing.price->currency)) out[listing.price->currency] = *currency;
  }
  return out;
}

}  // namespace brindlet
