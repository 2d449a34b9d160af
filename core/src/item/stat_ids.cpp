/*
 * Answers from small constant tables what a trade stat id contributes to totals. The kind prefix
 * before the first dot is cut off before the stat tables are searched, so the same stat shares one
 * row whatever its kind. resistance_weights turns a pseudo id into weights, adds_resistance
 * multiplies such weights with the stat's own row, and stat_weight calls it with four ones for the
 * resistance total. An id that no table holds counts as zero or nothing, not as an error.
 */
#include "item/stat_ids.h"

namespace brindlet {

namespace {

struct ResistanceRow {
  std::string_view stat;
  ResistanceWeights weights;
};

// Weights stand in the order fire, cold, lightning, chaos, the same order that adds_resistance
// walks with its index.
constexpr std::array<ResistanceRow, 11> kResistances{{
    {"stat_3372524247", {1, 0, 0, 0}},
    {"stat_4220027924", {0, 1, 0, 0}},
    {"stat_1671376347", {0, 0, 1, 0}},
    {"stat_2923486259", {0, 0, 0, 1}},
    {"stat_2901986750", {1, 1, 1, 0}},
    {"stat_2915988346", {1, 1, 0, 0}},
    {"stat_3441501978", {1, 0, 1, 0}},
    {"stat_4277795662", {0, 1, 1, 0}},
    {"stat_378817135", {1, 0, 0, 1}},
    {"stat_3393628375", {0, 1, 0, 1}},
    {"stat_3465022881", {0, 0, 1, 1}},
}};

struct PseudoRow {
  std::string_view id;
  ResistanceWeights weights;
};

constexpr std::array<PseudoRow, 6> kPseudoResistances{{
    {"pseudo.pseudo_total_resistance", {1, 1, 1, 1}},
    {"pseudo.pseudo_total_fire_resistance", {1, 0, 0, 0}},
    {"pseudo.pseudo_total_cold_resistance", {0, 1, 0, 0}},
    {"pseudo.pseudo_total_lightning_resistance", {0, 0, 1, 0}},
    {"pseudo.pseudo_total_chaos_resistance", {0, 0, 0, 1}},
    {"pseudo.pseudo_total_elemental_resistance", {1, 1, 1, 0}},
}};

struct AttributeRow {
  std::string_view stat;
  double life, mana, attributes;
};

// Columns are life, mana, attributes. The row {2, 0, 1} means one point adds 2 to a life total and
// 1 to an attributes total.
constexpr std::array<AttributeRow, 9> kAttributes{{
    {"stat_3299347043", 1, 0, 0},
    {"stat_1050105434", 0, 1, 0},
    {"stat_4080418644", 2, 0, 1},
    {"stat_3261801346", 0, 0, 1},
    {"stat_328541901", 0, 2, 1},
    {"stat_1379411836", 2, 2, 3},
    {"stat_1535626285", 2, 2, 2},
    {"stat_538848803", 2, 0, 2},
    {"stat_2300185227", 0, 2, 2},
}};

constexpr std::string_view kEnergyShieldStat = "stat_3489782002";

// The part after the first dot; nothing without a dot.
std::optional<std::string_view> stat_part(std::string_view id) {
  auto dot = id.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return id.substr(dot + 1);
}

}  // namespace

std::string normalize_stat_id(std::string_view id) {
  // Cut first, so that the kind is what stands before the next dot: "stat.crafted.stat_1" becomes
  // "crafted.stat_1" and then "explicit.stat_1". Kinds outside the list below still lose this
  // prefix.
  if (id.substr(0, 5) == "stat.") id.remove_prefix(5);
  auto dot = id.find('.');
  if (dot != std::string_view::npos) {
    auto kind = id.substr(0, dot);
    if (kind == "crafted" || kind == "fractured" || kind == "desecrated" || kind == "explicit") {
      return "explicit." + std::string(id.substr(dot + 1));
    }
  }
  return std::string(id);
}

std::optional<ResistanceWeights> resistance_weights(std::string_view id) {
  for (const auto& row : kPseudoResistances) {
    if (row.id == id) return row.weights;
  }
  return std::nullopt;
}

ResistanceSum adds_resistance(std::string_view id, const ResistanceWeights& weights) {
  auto stat = stat_part(id);
  if (!stat) return {};
  for (const auto& row : kResistances) {
    if (row.stat != *stat) continue;
    double sum = 0;
    for (int i = 0; i < 4; ++i) sum += row.weights[i] * weights[i];
    // A fire and cold row {1, 1, 0, 0} under the weights {1, 1, 1, 0} gives 2. A stat whose
    // resistances all have weight zero reports that it adds nothing.
    return {sum > 0, sum};
  }
  return {};
}

double stat_weight(TotalKind kind, std::string_view id) {
  // An id without a dot is taken as the bare stat here. The resistance case passes the full id on,
  // since adds_resistance cuts the prefix itself and finds nothing without one.
  std::string_view stat = stat_part(id).value_or(id);
  switch (kind) {
    case TotalKind::dps:
    case TotalKind::pdps:
    case TotalKind::edps:
      return 0;
    case TotalKind::resistance: {
      auto r = adds_resistance(id, {1, 1, 1, 1});
      return r.adds ? r.sum : 0;
    }
    case TotalKind::es:
      return stat == kEnergyShieldStat ? 1 : 0;
    case TotalKind::life:
    case TotalKind::mana:
    case TotalKind::attributes:
      for (const auto& row : kAttributes) {
        if (row.stat != stat) continue;
        return kind == TotalKind::life ? row.life : kind == TotalKind::mana ? row.mana : row.attributes;
      }
      return 0;
  }
  return 0;
}

}  // namespace brindlet
