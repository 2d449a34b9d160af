/*
 * Turns a condition into the rectangles its globe tests read, relative to the client size. Both
 * public listings walk the condition tree with the same depth-first visitor and differ only for a
 * globe test without its own region: one falls back to the globe's default box, the other leaves
 * it out.
 */
#include "screen/regions.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace brindlet {

namespace {

// A square of half side `half` client heights around (cx, cy); the
// horizontal half side in client widths.
RelativeRegion square_around(double cx, double cy, double half, double aspect) {
  // `half` counts client heights, so dividing by width over height gives the same pixel length in
  // client widths. On a 1600 x 900 client, 0.09 becomes 0.050625, and both are 81 pixels.
  double d = half / aspect;
  return RelativeRegion{cx - d, cy - half, 2.0 * d, 2.0 * half};
}

// Nodes that are neither a globe test nor a group match no branch and are passed over; an empty
// group visits nothing.
template <typename Visit>
void each_globe(const Condition& condition, const Visit& visit) {
  std::visit(
      [&](const auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Condition::Globe>) {
          visit(node);
        } else if constexpr (std::is_same_v<Node, Condition::All>) {
          for (const auto& member : node.all) each_globe(member, visit);
        } else if constexpr (std::is_same_v<Node, Condition::Any>) {
          for (const auto& member : node.any) each_globe(member, visit);
        }
      },
      condition.node);
}

}  // namespace

RelativeRegion default_region(Globe globe, const std::optional<HudLayout>& layout) {
  if (!layout) {
    switch (globe) {
      case Globe::life:
        return kLifeBox;
      case Globe::mana:
        return kManaBox;
      case Globe::energy_shield:
        return kEnergyShieldBox;
    }
    return kLifeBox;
  }
  // The lower bound of 1 keeps a layout with height 0 from dividing by zero.
  double aspect = static_cast<double>(layout->client_width) /
                  static_cast<double>(std::max<std::uint32_t>(layout->client_height, 1));
  switch (globe) {
    case Globe::life:
      return square_around(layout->life.cx, layout->life.cy, 0.97 * layout->life.r, aspect);
    case Globe::mana:
      return square_around(layout->mana.cx, layout->mana.cy, 0.97 * layout->mana.r, aspect);
    case Globe::energy_shield:
      // The ring's outer radius is taken whole, without the 0.97 used for the globes, so its outer
      // edge stays inside the box.
      return square_around(layout->life.cx, layout->life.cy, ring_or_fallback(*layout).r_out, aspect);
  }
  return square_around(layout->life.cx, layout->life.cy, 0.97 * layout->life.r, aspect);
}

// Repeats are kept: two tests on the same globe without regions give the same box twice.
std::vector<RelativeRegion> measured_regions(const Condition& condition, const std::optional<HudLayout>& layout) {
  std::vector<RelativeRegion> out;
  each_globe(condition,
             [&](const Condition::Globe& g) { out.push_back(g.region ? *g.region : default_region(g.globe, layout)); });
  return out;
}

std::vector<RelativeRegion> condition_regions(const Condition& condition) {
  std::vector<RelativeRegion> out;
  each_globe(condition, [&](const Condition::Globe& g) {
    if (g.region) out.push_back(*g.region);
  });
  return out;
}

}  // namespace brindlet
