/*
 * Gathers the panel flags and the user's settings into the one value that describes the overlay,
 * writes it as JSON, and turns page rectangles into whole physical pixels. The writer takes the
 * finished view as it stands, so a rule about what may show belongs in the step that builds it.
 * Nothing is kept between calls.
 */
#include "recap/overlay_view.h"

#include <cmath>
#include <limits>

#include "base/json.h"

namespace brindlet {

OverlayView overlay_view(const OverlayPanels& panels, const AppConfig& config) {
  OverlayView view;
  view.on = panels.on;
  view.editing = panels.editing && panels.on;
  view.shield = config.hud && config.hud->es;
  view.start_key = config.toggle_shortcut;
  view.notes = panels.notes && panels.on;
  view.notes_left = config.notes.left;
  view.notes_key = config.notes.shortcut;
  view.stash = panels.stash && panels.on;
  view.recap = panels.recap && panels.on;
  for (const auto& rule : config.rules) {
    if (rule.enabled) view.rules.push_back(rule);
  }
  view.overlay = config.overlay;
  return view;
}

std::string write_overlay_view(const OverlayView& view) {
  JsonWriter w;
  w.begin_object();
  auto flag = [&](std::string_view key, bool value) {
    w.key(key);
    w.boolean(value);
  };
  auto text = [&](std::string_view key, const std::string& value) {
    w.key(key);
    w.string(value);
  };
  auto number = [&](std::string_view key, double value) {
    w.key(key);
    w.float64(value);
  };
  flag("on", view.on);
  flag("editing", view.editing);
  flag("shield", view.shield);
  text("start_key", view.start_key);
  flag("notes", view.notes);
  flag("notes_left", view.notes_left);
  text("notes_key", view.notes_key);
  flag("stash", view.stash);
  flag("recap", view.recap);
  serialize_rules(w, view.rules);
  // The placement settings go flat into the same object as the panel flags, so a new key must
  // differ from both groups.
  flag("shown", view.overlay.shown);
  text("shortcut", view.overlay.shortcut);
  number("x", view.overlay.x);
  number("y", view.overlay.y);
  number("size", view.overlay.size);
  number("opacity", view.overlay.opacity);
  w.key("hidden");
  w.begin_array();
  for (const auto& id : view.overlay.hidden) w.string(id);
  w.end_array();
  w.end_object();
  return w.take();
}

namespace {

std::int32_t edge(double value) {
  double r = std::round(value);
  // A NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(r)) return 0;
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

}  // namespace

std::vector<PixelEdges> region_edges(double scale, const std::vector<OverlayArea>& areas) {
  std::vector<PixelEdges> out;
  out.reserve(areas.size());
  for (const auto& [x, y, width, height] : areas) {
    // Far edges are rounded from the sum, not from a rounded width, so touching areas stay
    // touching: at scale 1.5, x 1 and width 1 end at 3, where an area at x 2 begins.
    out.push_back({edge(x * scale), edge(y * scale), edge((x + width) * scale), edge((y + height) * scale)});
  }
  return out;
}

}  // namespace brindlet
