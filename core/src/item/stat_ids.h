// Trade stat ids: the fold of explicit kinds into one id, and what a stat
// adds to resistances, life, mana, attributes and energy shield.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_record.h"

namespace brindlet {

enum class TotalKind { dps, pdps, edps, resistance, life, es, mana, attributes };

// Fire, cold, lightning, chaos.
using ResistanceWeights = std::array<double, 4>;

// "crafted.", "fractured.", "desecrated." (after an optional "stat.") become
// "explicit."; every other id stays as it is.
std::string normalize_stat_id(std::string_view id);

// The weights of the pseudo total-resistance ids; nothing for any other id.
std::optional<ResistanceWeights> resistance_weights(std::string_view id);

struct ResistanceSum {
  bool adds = false;
  double sum = 0;
};

// The resistances one point of the stat gives, weighted.
ResistanceSum adds_resistance(std::string_view id, const ResistanceWeights& weights);

// How much one point of the stat adds to a total of that kind.
double stat_weight(TotalKind kind, std::string_view id);

template <>
struct JsonEnum<TotalKind> {
  static constexpr std::array names{
      std::string_view("dps"),  std::string_view("pdps"), std::string_view("edps"), std::string_view("resistance"),
      std::string_view("life"), std::string_view("es"),   std::string_view("mana"), std::string_view("attributes")};
};

}  // namespace brindlet
