#include "trade/price_past.h"

#include <algorithm>
#include <cmath>

#include "base/json_record.h"
#include "base/unicode_text.h"

namespace brindlet::price {

namespace {

Json number(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

template <class E>
Json enum_json(E value) {
  return std::string(enum_name(value));
}

// An object filled in its keys' sorted order: each member goes in at the
// end, with no search and no temporary pairs. (The keys sort the same in
// any order given; only the speed depends on it.)
class Sorted {
 public:
  Sorted() : value_(Json::value_t::object), members_(&value_.get_ref<Json::object_t&>()) {}
  Sorted& add(const char* key, Json value) {
    members_->emplace_hint(members_->end(), key, std::move(value));
    return *this;
  }
  Json take() { return std::move(value_); }

 private:
  Json value_;
  Json::object_t* members_;
};

Json answer_json(const std::optional<Answer>& answer) {
  if (!answer) return nullptr;
  Json currency = nullptr;
  if (answer->currency) {
    Json image = nullptr;
    if (answer->currency->image) image = *answer->currency->image;
    currency = Sorted().add("image", std::move(image)).add("name", answer->currency->name).take();
  }
  Json price = nullptr;
  if (answer->price) {
    price = Sorted().add("amount", number(answer->price->amount)).add("currency", answer->price->currency).take();
  }
  return Sorted()
      .add("at", answer->at)
      .add("currency", std::move(currency))
      .add("league", answer->league)
      .add("price", std::move(price))
      .add("total", answer->total)
      .take();
}

Json fact_json(const Fact& fact) {
  return Sorted()
      .add("enabled", fact.enabled)
      .add("id", enum_json(fact.id))
      .add("max", number(fact.max))
      .add("min", number(fact.min))
      .add("scaled", fact.scaled)
      .add("text", fact.text)
      .add("value", number(fact.value))
      .take();
}

Json stat_json(const StatFilter& stat) {
  Json range = nullptr;
  if (stat.range) {
    range = Json::array();
    range.push_back(number((*stat.range)[0]));
    range.push_back(number((*stat.range)[1]));
  }
  Json tier = nullptr;
  if (stat.tier) tier = *stat.tier;
  return Sorted()
      .add("enabled", stat.enabled)
      .add("ids", stat.ids)
      .add("kind", enum_json(stat.kind))
      .add("lower", stat.lower)
      .add("max", number(stat.max))
      .add("min", number(stat.min))
      .add("minor", stat.minor)
      .add("range", std::move(range))
      .add("text", stat.text)
      .add("tier", std::move(tier))
      .add("value", number(stat.value))
      .take();
}

Json row_json(const PriceEntry& entry, bool saved) {
  const PastEntryView past = saved_past_entries(entry);
  Json corrupted = nullptr;
  if (past.corrupted) {
    corrupted = Sorted().add("enabled", past.corrupted->enabled).add("value", past.corrupted->value).take();
  }
  Json facts = Json::array();
  for (const Fact* fact : past.facts) facts.push_back(fact_json(*fact));
  Json stats = Json::array();
  for (const StatFilter* stat : past.stats) stats.push_back(stat_json(*stat));
  return Sorted()
      .add("before", answer_json(entry.before))
      .add("corrupted", std::move(corrupted))
      .add("facts", std::move(facts))
      .add("id", entry.id)
      .add("kind", std::string(past.kind))
      .add("last", answer_json(entry.last))
      .add("name", entry.name ? *entry.name : entry.kept.item.name)
      .add("rarity", enum_json(past.rarity))
      .add("saved", saved)
      .add("stats", std::move(stats))
      .take();
}

}  // namespace

bool entry_matches(const PriceEntry& entry, const Item& item, const Search& search) {
  return item_eq(entry.kept.item, item) && same_price_search(entry.kept.search, search);
}

void update_price_history(PriceHistory& store, const Item& item, const Search& search, bool on) {
  auto matches = [&](const PriceEntry& entry) { return entry_matches(entry, item, search); };
  auto saved = std::find_if(store.saved.begin(), store.saved.end(), matches);
  if (on) {
    if (saved != store.saved.end() || store.saved.size() >= kMostSaved) return;
    PriceEntry kept;
    auto recent = std::find_if(store.recent.begin(), store.recent.end(), matches);
    if (recent != store.recent.end()) {
      kept = *recent;
    } else {
      kept.kept = CheckFields{item, search};
    }
    kept.id = store.next_id();
    store.saved.insert(store.saved.begin(), std::move(kept));
    return;
  }
  if (saved == store.saved.end()) return;
  PriceEntry taken = std::move(*saved);
  store.saved.erase(saved);
  if (std::any_of(store.recent.begin(), store.recent.end(), matches)) return;
  push_recent_check(store, std::move(taken));
}

PriceEntry* find_saved(PriceHistory& store, std::uint64_t id) {
  for (PriceEntry& entry : store.saved) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

const PriceEntry* find_listed(const PriceHistory& store, std::uint64_t id) {
  for (const auto* list : {&store.saved, &store.recent}) {
    for (const PriceEntry& entry : *list) {
      if (entry.id == id) return &entry;
    }
  }
  return nullptr;
}

std::optional<std::string> saved_check_name(std::string_view typed, const Item& item) {
  std::string name = take_chars(trim_white(typed), kMostNameChars);
  if (name.empty() || name == item.name) return std::nullopt;
  return name;
}

Json price_past_view(const PriceHistory& store) {
  Json saved = Json::array();
  for (const PriceEntry& entry : store.saved) saved.push_back(row_json(entry, true));
  Json recent = Json::array();
  for (const PriceEntry& entry : store.recent) {
    const bool kept = std::any_of(store.saved.begin(), store.saved.end(), [&](const PriceEntry& s) {
      return entry_matches(s, entry.kept.item, entry.kept.search);
    });
    recent.push_back(row_json(entry, kept));
  }
  return Sorted()
      .add("full", store.saved.size() >= kMostSaved)
      .add("recent", std::move(recent))
      .add("saved", std::move(saved))
      .add("unsaved", store.unsaved)
      .take();
}

}  // namespace brindlet::price
