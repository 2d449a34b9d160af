/*
 * Writes and reads the bodies of both saved-search kinds and applies a pulled list to a store.
 * Each step is one template, which the named functions at the end bind to a search type, and
 * SearchKind<What>::same decides throughout whether two searches count as one. Reading does not
 * touch a store; the merge and the replacement change it through add_saved and push_recent.
 */
#include "account/synced_searches.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "account/synced_bodies.h"

namespace brindlet::account {

namespace {

template <class What>
std::string write_body(const std::vector<Kept<What>>& list) {
  JsonWriter w(JsonLayout::compact);
  w.begin_object();
  w.key("form");
  w.unsigned_integer(kBodyForm);
  w.key("what");
  write_kept_list(w, list);
  w.end_object();
  return w.take();
}

template <class What>
Result<std::vector<Kept<What>>> read_body(std::string_view body) {
  auto what = synced_payload(body);
  if (!what) return std::move(what).take_error();
  Result<std::vector<Kept<What>>> list = read_kept_list<What>(*what);
  if (!list) return fail(std::string(kUnreadableBody));
  return list;
}

// New searches are gathered in `taken` first, so that a refusal leaves the store as it was.
template <class What>
bool merge_pulled(SearchStore<What>& store, std::vector<Kept<What>> pulled) {
  std::vector<Kept<What>> taken;
  for (Kept<What>& kept : pulled) {
    auto same = [&](const What& other) { return SearchKind<What>::same(kept.kept, other); };
    if (std::any_of(store.saved.begin(), store.saved.end(), [&](const auto& e) { return same(e.kept); })) continue;
    // Catches a search the pulled list itself holds twice, which the store cannot show because
    // nothing has been added to it yet.
    if (std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return same(t.kept); })) continue;
    taken.push_back(std::move(kept));
  }
  // 97 saved and 3 new make 100 and pass; 98 and 3 are refused. A store already above 100 is
  // refused even when nothing is new.
  if (store.saved.size() + taken.size() > kMostSyncedSaved) return false;
  for (Kept<What>& kept : taken) add_saved(store, std::move(kept), std::nullopt);
  return true;
}

template <class What>
void replace_with_pulled(SearchStore<What>& store, std::vector<Kept<What>> pulled) {
  std::vector<Entry<What>> old = std::move(store.saved);
  store.saved.clear();
  // The cut comes before repeats are dropped: of 120 pulled searches with 5 repeats among the
  // first 100, 95 are saved.
  if (pulled.size() > kMostSyncedSaved) pulled.resize(kMostSyncedSaved);
  for (Kept<What>& kept : pulled) {
    auto same = [&](const Entry<What>& e) { return SearchKind<What>::same(kept.kept, e.kept); };
    if (std::any_of(store.saved.begin(), store.saved.end(), same)) continue;
    std::optional<Entry<What>> earlier;
    if (auto it = std::find_if(old.begin(), old.end(), same); it != old.end()) {
      earlier = std::move(*it);
      // What stays in `old` after the loop is taken as what the account no longer has, so a
      // matched entry must leave it. After an empty pulled list every saved entry is still there
      // and is offered to the recent list.
      old.erase(it);
    }
    add_saved(store, std::move(kept), std::move(earlier));
  }
  // From the last to the first, so that the first saved one ends up first.
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    auto same = [&](const Entry<What>& e) { return SearchKind<What>::same(it->kept, e.kept); };
    if (std::any_of(store.recent.begin(), store.recent.end(), same)) continue;
    push_recent(store, std::move(*it));
  }
}

}  // namespace

std::string write_checks_body(const std::vector<KeptCheck>& list) { return write_body(list); }
std::string write_market_body(const std::vector<KeptMarket>& list) { return write_body(list); }

Result<std::vector<KeptCheck>> read_checks_body(std::string_view body) { return read_body<CheckFields>(body); }
Result<std::vector<KeptMarket>> read_market_body(std::string_view body) { return read_body<MarketSearch>(body); }

bool merge_pulled_checks(PriceHistory& store, std::vector<KeptCheck> pulled) {
  return merge_pulled(store, std::move(pulled));
}
bool merge_pulled_market(MarketHistory& store, std::vector<KeptMarket> pulled) {
  return merge_pulled(store, std::move(pulled));
}

void replace_with_pulled_checks(PriceHistory& store, std::vector<KeptCheck> pulled) {
  replace_with_pulled(store, std::move(pulled));
}
void replace_with_pulled_market(MarketHistory& store, std::vector<KeptMarket> pulled) {
  replace_with_pulled(store, std::move(pulled));
}

}  // namespace brindlet::account
