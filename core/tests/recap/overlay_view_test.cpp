/*
 * Checks what the overlay is told to draw and where. overlay_view joins the panel switches with
 * the settings, and write_overlay_view turns the result into JSON with a fixed key order.
 * region_edges stands apart from both and turns scaled areas into whole pixel edges.
 */
#include "recap/overlay_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json.h"

namespace brindlet {
namespace {

TEST(OverlayView, PanelsShowOnlyWhileTheOverlayIsOn) {
  AppConfig config = default_config();
  // The switches are on, editing, notes, stash and recap, in that order. With on false, the other
  // four must not show through.
  OverlayPanels all{false, true, true, true, true};
  OverlayView off = overlay_view(all, config);
  EXPECT_FALSE(off.editing || off.notes || off.stash || off.recap);
  all.on = true;
  OverlayView on = overlay_view(all, config);
  EXPECT_TRUE(on.editing && on.notes && on.stash && on.recap);
}

TEST(OverlayView, CarriesTheEnabledRulesAndTheSettingsInItsKeyOrder) {
  AppConfig config = default_config();
  config.notes.left = true;
  config.overlay.hidden = {"mana-flask"};
  config.overlay.x = 1.0;
  // A disabled rule drops out of the view, and the rules around it keep their order.
  config.rules[1].enabled = false;
  OverlayView view = overlay_view(OverlayPanels{true, false, true, false, false}, config);
  ASSERT_EQ(view.rules.size(), 2u);
  EXPECT_EQ(view.rules[0].id, "life-flask");
  EXPECT_EQ(view.rules[1].id, "energy-shield");
  EXPECT_FALSE(view.shield);

  std::string text = write_overlay_view(view);
  auto parsed = read_json(text);
  ASSERT_TRUE(parsed);
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed->items()) keys.push_back(key);
  // nlohmann keeps objects sorted; the order is checked on the text.
  std::size_t at = 0;
  // The search goes on from the previous key, so a key written too early is not found.
  for (const char* key : {"on", "editing", "shield", "start_key", "notes", "notes_left", "notes_key", "stash", "recap",
                          "rules", "shown", "shortcut", "x", "y", "size", "opacity", "hidden"}) {
    std::size_t found = text.find(std::string("\"") + key + "\":", at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
  // The count catches a top-level key that was added without being listed above.
  EXPECT_EQ(keys.size(), 17u);
  EXPECT_TRUE(
      text.starts_with("{\"on\":true,\"editing\":false,\"shield\":false,\"start_key\":\"Ctrl+9\","
                       "\"notes\":true,\"notes_left\":true,\"notes_key\":\"Ctrl+Shift+N\",\"stash\":false,"
                       "\"recap\":false,\"rules\":[{"));
  EXPECT_TRUE(
      text.ends_with("\"shown\":true,\"shortcut\":\"Ctrl+Shift+9\",\"x\":1.0,\"y\":0.79,\"size\":1.0,"
                     "\"opacity\":1.0,\"hidden\":[\"mana-flask\"]}"));
}

TEST(RegionEdges, ScaleAndRoundHalvesAwayFromZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double scale;
    OverlayArea area;
    PixelEdges edges;
  } cases[] = {
      {1.0, {10.4, 20.5, 100, 50}, {10, 21, 110, 71}},
      {1.5, {0, 0, 10, 10}, {0, 0, 15, 15}},
      {1.0, {0.5, 1.5, 2, 2}, {1, 2, 3, 4}},
      {1.5, {0.4, 0.5, 10, 10}, {1, 1, 16, 16}},
      {1.0, {-2.5, nan, 1, 1}, {-3, 0, -2, 0}},
      {2.0, {2e9, -2e9, 1, 1}, {2147483647, -2147483648, 2147483647, -2147483648}},
  };
  // A far edge is start plus size, scaled: 20.5 + 50 = 70.5 gives 71, and (0.4 + 10) * 1.5 = 15.6
  // gives 16. An edge that is NaN becomes 0, and edges past the 32-bit range stop at its limits.
  for (const auto& c : cases) {
    auto edges = region_edges(c.scale, {c.area});
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0], c.edges) << c.area[0] << "," << c.area[1];
  }
  EXPECT_TRUE(region_edges(1.0, {}).empty());
}

}  // namespace
}  // namespace brindlet
