// What the platform's X connection learns from the server's notices.
//
// A tick asks the same questions about the same windows many times a second
// (which window is active, whether the game's window exists, is minimised,
// its size and place, what lies over it), and the answers rarely change.
// The watch subscribes to the notices that report each change (property
// changes of the root and of the windows followed, and the structure changes
// of the root's children and of those windows), keeps every answer asked for
// once, and forgets it when a notice says it may have changed. An answer is
// thus at most as old as the notices not yet read: those already sent are
// read before each answer.
//
// Every call is made with the connection's lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/platform.h"

// Xlib's display as Xlib declares it, so that no Xlib header reaches the
// files that include this one.
typedef struct _XDisplay Display;

namespace brindlet {

class WindowWatch {
 public:
  // Xlib's window and atom numbers.
  using XWindow = unsigned long;
  using XAtom = unsigned long;

  struct Atoms {
    XAtom active = 0;                // _NET_ACTIVE_WINDOW
    XAtom client_list = 0;           // _NET_CLIENT_LIST
    XAtom client_list_stacking = 0;  // _NET_CLIENT_LIST_STACKING
    XAtom wm_state = 0;              // WM_STATE
    XAtom net_wm_state = 0;          // _NET_WM_STATE
    XAtom net_wm_name = 0;           // _NET_WM_NAME
    XAtom net_wm_pid = 0;            // _NET_WM_PID
  };

  // What is kept of one followed window. Size and origin hold while no
  // window has moved since they were read (`moves()` unchanged).
  struct Kept {
    std::optional<bool> minimised;
    std::optional<std::pair<std::int32_t, std::int32_t>> size;
    std::uint64_t size_at = 0;
    std::optional<ScreenPoint> origin;
    std::uint64_t origin_at = 0;
  };

  // The cover of one window, for one allowed window, as of `at` moves.
  struct KeptCover {
    XWindow window = 0;
    XWindow allowed = 0;
    std::uint64_t at = 0;
    ClientCover cover;
  };

  // Windows followed at most at once; past it the kept answers are dropped
  // and the windows followed again as they are asked about.
  static constexpr std::size_t kMostFollowed = 256;

  // Subscribes to the root window's notices. `shape_notice`: the event
  // number of the shape extension's notices, or -1 without it.
  void start(Display* display, XWindow root, const Atoms& atoms, int shape_notice);

  // Reads every notice that has come, without waiting for more.
  void absorb(Display* display);

  // What is kept of `window`, subscribing to its notices first when it is
  // not followed yet (one round trip); nullptr when the window is gone.
  Kept* follow(Display* display, XWindow window);

  // Subscribes to the notices of each listed window, so that a change of
  // any of them drops the kept list, and a change of what tells the game's
  // window (its names, process, state or mapping) counts as news. No round
  // trip: the caller's error trap settles the requests.
  void follow_listed(Display* display, const std::vector<XWindow>& windows);

  // Counts the notices that can move, resize, restack, show or hide a window.
  std::uint64_t moves() const { return moves_; }
  // Counts the news a wait for the game's window ends on: changes of the
  // window manager's client list and of the active window, and of a listed
  // window's names, process, state or mapping. A window manager lists a
  // window before it is shown, and a program often names its window after
  // showing it: the game's window may only be told apart after its listing.
  std::uint64_t news() const { return news_; }

  // The active window, once read; dropped when it changes.
  std::optional<XWindow> active;
  // The window manager's list as top_level_windows gives it; dropped when
  // the list, or a listed window's name, owner, state or size changes.
  std::optional<std::vector<TopWindow>> windows;
  // The latest cover asked for; it holds while `moves()` is unchanged.
  std::optional<KeptCover> cover;

 private:
  void take(void* event);

  XWindow root_ = 0;
  Atoms atoms_;
  int shape_notice_ = -1;
  std::uint64_t moves_ = 1;
  std::uint64_t news_ = 0;
  std::unordered_map<XWindow, Kept> kept_;
  // The windows of the latest list read, whose changes count as news.
  std::unordered_set<XWindow> listed_;
};

}  // namespace brindlet
