// What the overlay page is told to show: its panels, the meters' rules and
// the meter block's placement settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/window_record.h"
#include "rules/rules.h"
#include "settings/settings.h"

namespace brindlet {

struct OverlayView {
  bool on = false;       // placed over the game, no hide pending
  bool editing = false;  // the meters are being moved (and `on`)
  bool shield = false;   // the HUD layout has an energy-shield ring
  std::string start_key;
  bool notes = false;  // the notes panel is open (and `on`)
  bool notes_left = false;
  std::string notes_key;
  bool stash = false;             // the stash search panel is open (and `on`)
  bool recap = false;             // the run recap is shown (and `on`)
  std::vector<RuleConfig> rules;  // the enabled rules, in list order
  OverlayConfig overlay;

  bool operator==(const OverlayView&) const = default;
};

// The panel flags as they stand, before they are and-ed with `on`.
struct OverlayPanels {
  bool on = false;
  bool editing = false;
  bool notes = false;
  bool stash = false;
  bool recap = false;
};

OverlayView overlay_view(const OverlayPanels& panels, const AppConfig& config);

// The compact JSON object of the view, the payload of "overlay".
std::string write_overlay_view(const OverlayView& view);

// A rectangle of the page: x, y, width, height in page pixels.
using OverlayArea = std::array<double, 4>;

// The page's rectangles at `scale` physical pixels per page pixel: each edge
// rounded half away from zero, limited to the signed 32-bit range, a
// non-number giving 0.
std::vector<PixelEdges> region_edges(double scale, const std::vector<OverlayArea>& areas);

}  // namespace brindlet
