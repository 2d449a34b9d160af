/*
 * Compares two setups part by part and finds a free name for a build. setup_eq goes through rules,
 * checks and market searches, and stops at the first part that differs. The lists share one
 * template that is handed the equality of their elements.
 */
#include "builds/setup_eq.h"

#include <algorithm>
#include <cstddef>

#include "market/market_past.h"
#include "rules/rules.h"
#include "trade/price_past.h"

namespace brindlet {

namespace {

// Fields are listed by hand, so one added to RuleConfig must be added here too, or a difference in
// it goes unnoticed.
bool rule_eq(const RuleConfig& a, const RuleConfig& b) {
  return a.id == b.id && a.name == b.name && a.enabled == b.enabled && condition_eq(a.condition, b.condition) &&
         a.key == b.key && a.mode == b.mode && a.sound == b.sound && a.cooldown_ms == b.cooldown_ms &&
         a.debounce_ticks == b.debounce_ticks;
}

bool check_eq(const KeptCheck& a, const KeptCheck& b) {
  return a.name == b.name && item_eq(a.kept.item, b.kept.item) && search_eq(a.kept.search, b.kept.search);
}

template <class T, class Eq>
bool lists_eq(const std::vector<T>& a, const std::vector<T>& b, const Eq& eq) {
  // Given both ends, std::equal returns false for lists of different lengths instead of reading
  // past the shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), eq);
}

template <class T, class Eq>
bool optional_lists_eq(const std::optional<std::vector<T>>& a, const std::optional<std::vector<T>>& b, const Eq& eq) {
  if (!a || !b) return !a && !b;
  return lists_eq(*a, *b, eq);
}

bool name_taken(const Builds& builds, const std::string& name) {
  return std::any_of(builds.all.begin(), builds.all.end(), [&](const Build& b) { return b.name == name; });
}

}  // namespace

bool rules_eq(const std::vector<KeptMarket>& a, const std::vector<KeptMarket>& b) {
  // MarketSearch's equality compares every field, reals by value.
  return lists_eq(a, b, [](const KeptMarket& x, const KeptMarket& y) { return x.name == y.name && x.kept == y.kept; });
}

bool setup_eq(const Setup& a, const Setup& b) {
  if (!lists_eq(a.rules, b.rules, rule_eq)) return false;
  if (!optional_lists_eq(a.checks, b.checks, check_eq)) return false;
  // Past this line both lists are present, so they can be dereferenced.
  if (!a.market || !b.market) return !a.market && !b.market;
  return rules_eq(*a.market, *b.market);
}

std::string setup_build_name(const Builds& builds) {
  const std::string base = "My build";
  if (!name_taken(builds, base)) return base;
  // At most one number per build is taken, so this ends by the list's size.
  for (std::size_t n = 2;; ++n) {
    // With "My build" and "My build 3" taken, the first try, "My build 2", is returned.
    std::string name = base + " " + std::to_string(n);
    if (!name_taken(builds, name)) return name;
  }
}

}  // namespace brindlet
