// The overlay's part of the live state: where it lies over the game, what its
// panels show and its window; and the two lists of the overlay tools, the
// kept stash searches and the notes.
//
// | lock          | rank  | guards                                              |
// |---------------|-------|-----------------------------------------------------|
// | overlay_state | 70    | the overlay's frame over the game, its hide delay,  |
// |               |       | the panel flags, the typing generation, the last    |
// |               |       | view sent and the page's clickable areas            |
// | stash_store   | alone | the kept stash searches and stash-searches.json;    |
// |               |       | held for a whole look, or a whole check, copy,      |
// |               |       | change and write of the file                        |
// | notes_store   | alone | the notes and notes.json, held the same way; a new  |
// |               |       | picture's file is written under it too              |
//
// Order: the price check lock -> the stash typing lock -> overlay_state.
// overlay_state is never held together with the game window or the run
// store, nor while waiting or calling the window system.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/guarded.h"
#include "base/lock_rank.h"
#include "game/window_record.h"
#include "overlay/notes_store.h"
#include "overlay/stash_store.h"
#include "recap/overlay_view.h"
#include "screen/tick_inputs.h"

namespace brindlet {

inline constexpr LockRank kOverlayStateRank{70};

// Where the overlay lies over the game's client area, in physical pixels,
// and the zoom of its page (client height / 1080).
struct OverlayFrame {
  double zoom = 1.0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const OverlayFrame&) const = default;
};

struct OverlayState {
  std::optional<OverlayFrame> overlay_frame;  // present while the overlay covers the game
  std::optional<Instant> hide_pending_since;  // the frame's reason went away at this instant
  bool editing = false;                       // the meters are being moved
  bool notes_open = false;
  bool stash_open = false;               // the stash search panel is shown
  bool recap_shown = false;              // the player idles in a zone
  std::uint64_t typing_generation = 0;   // raised by every set_overlay_typing call
  std::uint64_t find_generation = 0;     // raised by every stash search typed into the game
  std::optional<OverlayView> last_view;  // the view last handed to the pages
  std::vector<OverlayArea> fit_areas;    // what the page asked to be clickable
};

struct OverlayPart {
  OverlayPart() = default;
  OverlayPart(const OverlayPart&) = delete;
  OverlayPart& operator=(const OverlayPart&) = delete;

  Guarded<OverlayState> overlay_state{OverlayState{}, kOverlayStateRank, "overlay_state"};
  // The overlay window's handle once the shell has made it; 0 before. The
  // point tests count it as part of the game.
  std::atomic<WindowHandle> overlay_window{0};

  // Loaded by setup, before any window can run a command; never read from
  // their files again, so a store that could not be read stays unread.
  Guarded<StashStore> stash_store{{}, LockRank::alone, "stash_store"};
  Guarded<NotesStore> notes_store{{}, LockRank::alone, "notes_store"};
};

}  // namespace brindlet
