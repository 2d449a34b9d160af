/*
 * Works out, for each kind of total, one value for the player's item and one for each listing. The
 * listings decide whether the weapon kinds or the others are tried; each is then computed whole
 * and kept only if it has something to show. Facts come before sums of weighted stats, and both
 * sides use the same weights, so their values can be compared.
 */
#include "trade/totals.h"

#include <array>

namespace brindlet {

namespace {

std::optional<double> first_fact(const Search& search, FactKind kind) {
  for (const auto& f : search.facts) {
    if (f.id == kind) return f.value;
  }
  return std::nullopt;
}

double weighted_sum(TotalKind kind, const Search& search) {
  double sum = 0;
  for (const auto& s : search.stats) {
    // Only the first id is weighted, so a filter with several ids counts once. With a weight of 2
    // a value of 10 adds 20; a filter without a value or an id adds nothing.
    if (s.value && !s.ids.empty()) sum += stat_weight(kind, s.ids.front()) * *s.value;
  }
  return sum;
}

std::optional<double> item_value(TotalKind kind, const Item& item, const Search& search) {
  switch (kind) {
    case TotalKind::dps:
      return first_fact(search, FactKind::dps);
    case TotalKind::pdps:
    case TotalKind::edps: {
      bool physical = kind == TotalKind::pdps;
      // The part's own fact wins. Without it the item's damage decides: with dps 300, physical
      // damage above 0 and no elemental, pdps is 300 and edps 0.
      if (auto own = first_fact(search, physical ? FactKind::pdps : FactKind::edps)) return own;
      auto dps = first_fact(search, FactKind::dps);
      if (!dps) return std::nullopt;
      double part = physical ? item.damage.physical : item.damage.elemental;
      return part > 0 ? *dps : 0.0;
    }
    case TotalKind::es:
      if (auto own = first_fact(search, FactKind::es)) return own;
      return weighted_sum(kind, search);
    default:
      return weighted_sum(kind, search);
  }
}

// Zero counts like a missing value, so a total of nothing but zeros is left out.
bool says_something(const Total& t) {
  if (t.value && *t.value != 0) return true;
  for (const auto& r : t.rolls) {
    if (r && *r != 0) return true;
  }
  return false;
}

// Counts the values that are there and not 0: an item value of 40 with rolls 0, none and 25 scores
// 2.
int score(const Total& t) {
  int n = t.value && *t.value != 0 ? 1 : 0;
  for (const auto& r : t.rolls) n += r && *r != 0 ? 1 : 0;
  return n;
}

// `rest` is the id after the pseudo prefix. Resistance takes any id holding that word; the other
// kinds need an exact name.
bool pseudo_covers(TotalKind kind, std::string_view rest) {
  switch (kind) {
    case TotalKind::resistance:
      return rest.find("resistance") != std::string_view::npos;
    case TotalKind::life:
      return rest == "life";
    case TotalKind::es:
      return rest == "energy_shield";
    case TotalKind::mana:
      return rest == "mana";
    case TotalKind::attributes:
      return rest == "strength" || rest == "dexterity" || rest == "attributes" || rest == "intelligence" ||
             rest == "all_attributes";
    default:
      return false;
  }
}

}  // namespace

bool covers_total(TotalKind kind, const StatFilter& filter) {
  constexpr std::string_view kPseudo = "pseudo.pseudo_total_";
  for (const auto& id : filter.ids) {
    std::string_view view = id;
    // An id with the pseudo prefix is judged by its name alone and never reaches the weight test.
    // One matching id is enough for the filter.
    if (view.size() >= kPseudo.size() && view.substr(0, kPseudo.size()) == kPseudo) {
      if (pseudo_covers(kind, view.substr(kPseudo.size()))) return true;
    } else if (stat_weight(kind, id) > 0) {
      return true;
    }
  }
  return false;
}

std::optional<double> listing_total(TotalKind kind, const Listing& listing) {
  auto fact = [&](FactKind k) -> std::optional<double> {
    auto it = listing.facts.find(k);
    return it == listing.facts.end() ? std::nullopt : std::optional<double>(it->second);
  };
  switch (kind) {
    case TotalKind::dps:
      return fact(FactKind::dps);
    case TotalKind::pdps:
    case TotalKind::edps:
      if (auto own = fact(kind == TotalKind::pdps ? FactKind::pdps : FactKind::edps)) return own;
      // A listing with dps but without this part's fact counts as 0; one without dps has no value
      // at all.
      return fact(FactKind::dps) ? std::optional<double>(0.0) : std::nullopt;
    case TotalKind::es:
      if (auto own = fact(FactKind::es)) return own;
      break;
    default:
      break;
  }
  // A listing without weighted stats gets 0 here, not none.
  double sum = 0;
  for (const auto& [id, value] : listing.stats) sum += stat_weight(kind, id) * value;
  return sum;
}

Total compute_total(TotalKind kind, const Item& item, const Search& search, const std::vector<Listing>& listings) {
  Total t;
  t.kind = kind;
  t.value = item_value(kind, item, search);
  for (std::size_t i = 0; i < search.stats.size(); ++i) {
    if (covers_total(kind, search.stats[i])) t.covers.push_back(i);
  }
  // Missing values are pushed too, so rolls[i] stays the roll of listings[i].
  for (const auto& l : listings) t.rolls.push_back(listing_total(kind, l));
  return t;
}

std::vector<Total> compute_totals(const Item& item, const Search& search, const std::vector<Listing>& listings) {
  bool weapon = false;
  for (const auto& l : listings) {
    auto it = l.facts.find(FactKind::dps);
    // One listing with dps above 0 is enough; without listings the item is treated as no weapon.
    if (it != l.facts.end() && it->second > 0) weapon = true;
  }
  std::vector<Total> out;
  const std::array<TotalKind, 3> weapon_kinds{TotalKind::dps, TotalKind::pdps, TotalKind::edps};
  const std::array<TotalKind, 2> armour_kinds{TotalKind::resistance, TotalKind::life};
  if (weapon) {
    for (auto k : weapon_kinds) {
      if (Total t = compute_total(k, item, search, listings); says_something(t)) out.push_back(std::move(t));
    }
    return out;
  }
  for (auto k : armour_kinds) {
    if (Total t = compute_total(k, item, search, listings); says_something(t)) out.push_back(std::move(t));
  }
  std::optional<Total> best;
  int best_score = 0;
  for (auto k : {TotalKind::es, TotalKind::mana, TotalKind::attributes}) {
    Total t = compute_total(k, item, search, listings);
    int s = score(t);
    // Strictly greater, so a tie keeps the earlier kind: scores 3, 3 and 1 for es, mana and
    // attributes keep es. A score of 0 never wins, and then none of the three is added.
    if (s > best_score) {
      best_score = s;
      best = std::move(t);
    }
  }
  if (best) out.push_back(std::move(*best));
  return out;
}

}  // namespace brindlet
