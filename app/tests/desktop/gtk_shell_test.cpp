// Listens on the callback ports.
//
// The whole program in this process on a private X session: windows, the
// bridge in the real windows, the tray menu and its icon, the start/stop key,
// second starts of the real program, the game log found through the running
// game, and quitting.
#include <gtest/gtest.h>

#include "desktop/app_icon.h"
#include "helper/overlay_focus.h"
#include "overlay/overlay_upkeep.h"
#include "platform/linux/desktop_parts.h"
#include "platform/linux/x11_platform.h"
#include "recap/game_log.h"
#include "shell/events.h"
#include "shell/version.h"
#include "support/compositor.h"
#include "support/game_front.h"
#include "support/gtk_shell.h"
#include "support/program_home.h"
#include "support/standin_game.h"
#include "support/stub_opener.h"
#include "support/test_files.h"
#include "support/web_test.h"
#include "support/x_observer.h"
#include "support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "base/store_file.h"

extern char** environ;

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::XObserver;
using namespace std::chrono_literals;
using testing::kLongWait;
using testing::pump_for;
using testing::pump_until;
using testing::run_and_pump;
using testing::run_js;
using testing::wait_loaded;

Window xid(GtkWindow* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))); }

class Shell : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  fs::path data() const { return home_.data(); }

  // Runs the program in this process; `script` runs once it is up, then it quits.
  int run_program(const std::vector<std::string>& args, const std::function<void(GtkShell&)>& script) {
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      WebKitWebView* main = shell.view("main");
      EXPECT_TRUE(wait_loaded(main));
      script(shell);
      shell.on_tray_menu("quit");
    };
    return run(args, shell, desktop);
  }

  // The overlay's page kept from fitting the window, before the game is in
  // front, so that nothing but the test sets the window's region.
  static void quiet_overlay(GtkShell& shell) {
    EXPECT_TRUE(wait_loaded(shell.view("overlay")));
    // The page's own fitting step, a member of its module.
    auto quieted = run_js(shell.view("overlay"), R"js(
      Overlay.fit = () => {};
      return typeof Overlay.fit === 'function' && Overlay.fit.toString() === '() => {}';
    )js");
    EXPECT_EQ(quieted.value, "true");
    // What the page fitted before is forgotten too.
    shell.state()->overlay.overlay_state.with([](OverlayState& state) { state.fit_areas.clear(); });
    shell.set_overlay_region({});
  }

  testing::ProgramHome home_{"shell"};
  const fs::path root_ = home_.root();
};

TEST_F(Shell, WindowsHaveTheirSizesFlagsAndRegions) {
  XObserver x;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    Window main = xid(shell.window("main"));
    Window price = xid(shell.window("price"));
    Window overlay = xid(shell.window("overlay"));
    ASSERT_TRUE(pump_until([&] { return x.viewable(main); }));
    ASSERT_TRUE(pump_until([&] { return x.active() == main; }, kLongWait));
    // The price window waits unmapped until a price check shows it, the
    // overlay until it stands over the game with something to draw.
    EXPECT_FALSE(x.viewable(price));
    EXPECT_FALSE(x.viewable(overlay));
    gtk_widget_show_all(GTK_WIDGET(shell.window("price")));
    gtk_widget_show_all(GTK_WIDGET(shell.window("overlay")));
    ASSERT_TRUE(pump_until([&] { return x.viewable(price) && x.viewable(overlay); }));
    pump_for(300);
    EXPECT_EQ(x.size(main), std::make_pair(1120, 860));
    EXPECT_EQ(x.size(price), std::make_pair(647, 400));
    EXPECT_EQ(x.size(overlay), std::make_pair(400, 300));

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x.display(), main, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 900);
    EXPECT_EQ(hints.min_height, 620);
    // Another program asks for a smaller main window: it stays at least the minimum.
    XResizeWindow(x.display(), main, 500, 400);
    XSync(x.display(), False);
    pump_for(500);
    EXPECT_GE(x.size(main).first, 900);
    EXPECT_GE(x.size(main).second, 620);

    for (Window w : {price, overlay}) {
      auto state = x.atoms(w, "_NET_WM_STATE");
      for (const char* want : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_NE(std::find(state.begin(), state.end(), want), state.end()) << want;
      }
      XWMHints* wm = XGetWMHints(x.display(), w);
      ASSERT_NE(wm, nullptr);
      EXPECT_TRUE((wm->flags & InputHint) && !wm->input);
      XFree(wm);
    }
    EXPECT_TRUE(x.atoms(main, "_NET_WM_STATE").empty() ||
                std::find(x.atoms(main, "_NET_WM_STATE").begin(), x.atoms(main, "_NET_WM_STATE").end(),
                          "_NET_WM_STATE_ABOVE") == x.atoms(main, "_NET_WM_STATE").end());
    // The main window has the focus; the tool windows never took it.
    ASSERT_TRUE(pump_until([&] { return x.active() == main; }, kLongWait));
    EXPECT_NE(x.active(), price);
    EXPECT_NE(x.active(), overlay);

    // The overlay passes every click until its page reports areas.
    EXPECT_TRUE(x.shape(overlay, ShapeInput).empty());
    shell.set_clickable_areas("overlay", {WindowArea{10, 20, 50, 40}});
    ASSERT_TRUE(pump_until([&] { return !x.shape(overlay, ShapeInput).empty(); }, kLongWait));
    auto input = x.shape(overlay, ShapeInput);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].x, 10);
    EXPECT_EQ(input[0].y, 20);
    EXPECT_EQ(input[0].width, 50);
    EXPECT_EQ(input[0].height, 40);
    // Only the areas are drawn.
    EXPECT_EQ(x.shape(overlay, ShapeBounding).size(), 1u);
    // The price window takes clicks everywhere.
    auto price_input = x.shape(price, ShapeInput);
    ASSERT_EQ(price_input.size(), 1u);
    EXPECT_EQ(price_input[0].width, 647);
  });
  EXPECT_EQ(code, 0);
}

class NoGamepads : public Gamepads {
 public:
  std::optional<std::uint32_t> poll(std::size_t) override { return std::nullopt; }
};

TEST_F(Shell, TheOverlayCoversTheGameTakesClicksOnlyInItsRegionAndLeavesAfterTheDelay) {
  XObserver x;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    quiet_overlay(shell);
    // The program's own engine leaves the overlay alone: nothing asks for it
    // from before the game starts, so the engine never places it (placed, it
    // would hide it again in its own time). This test drives the window with
    // an upkeep of its own state.
    shell.state()->settings.app_settings.with([](AppConfig& c) { c.overlay.shown = false; });
    testing::GameInFront front;
    ASSERT_TRUE(front.ready());
    testing::StandinGame& game = front.game;
    X11Platform* platform = front.platform.get();
    std::optional<ScreenPoint> origin = front.origin;
    Window overlay = xid(shell.window("overlay"));
    EXPECT_FALSE(shell.state()->overlay.overlay_state.copy().overlay_frame.has_value());
    // The program's engine sends its overlay view once it has read the
    // setting, in its own time, and lets every click through with it: that
    // comes first, and what it asked of the window is done, before this
    // test's own upkeep shapes the window.
    ASSERT_TRUE(pump_until(
        [&] {
          const auto view = shell.state()->overlay.overlay_state.copy().last_view;
          return view && !view->overlay.shown;
        },
        kLongWait));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(shell.state()->overlay.overlay_window.load(), overlay);
    Shared shared(data() / "config.json");
    // Page pixels at the zoom of a 600-line game (600 / 1080): 10, 20, 50 x 40 on screen.
    shared.overlay.overlay_state.with([](OverlayState& s) {
      s.fit_areas = {{18, 36, 90, 72}};
      s.notes_open = true;
    });
    RecordingEventSender events;
    NoGamepads pads;
    OverlayRecapUpkeep upkeep(shared, *platform, events, pads, &shell);
    const Instant t0 = std::chrono::steady_clock::now();
    auto pass = [&](Instant at, bool in_front) {
      StatusPassInput input;
      input.now = at;
      input.game = GameWindow{"PathOfExile", game.window(), 800, 600, in_front};
      input.game_in_front = in_front;
      upkeep.status_pass(input);
    };

    pass(t0, true);
    ASSERT_TRUE(pump_until(
        [&] {
          return x.origin(overlay) == std::make_pair(origin->x, origin->y) &&
                 x.size(overlay) == std::make_pair(800, 600);
        },
        kLongWait))
        << x.origin(overlay).first << "," << x.origin(overlay).second;
    ASSERT_TRUE(pump_until(
        [&] { return x.shape(overlay, ShapeInput).size() == 1 && x.shape(overlay, ShapeBounding).size() == 1; },
        kLongWait));
    auto input = x.shape(overlay, ShapeInput);
    EXPECT_EQ(input[0].x, 10);
    EXPECT_EQ(input[0].y, 20);
    EXPECT_EQ(input[0].width, 50);
    EXPECT_EQ(input[0].height, 40);
    EXPECT_EQ(x.shape(overlay, ShapeBounding).size(), 1u);

    // The open notes panel takes a click inside the region.
    std::size_t from = game.line_count();
    x.click(origin->x + 30, origin->y + 40);
    pump_for(300);
    EXPECT_FALSE(front.saw_click(from));

    // With no panel open every click goes to the game.
    shared.overlay.overlay_state.with([](OverlayState& s) { s.notes_open = false; });
    upkeep.apply_overlay();
    // The window manager copies the shape to its frame in its own time.
    ASSERT_TRUE(pump_until(
        [&] {
          return x.shape(overlay, ShapeInput).empty() && x.shape(x.parent(overlay), ShapeInput).empty() &&
                 x.pointer_reaches(origin->x + 30, origin->y + 40, game.window());
        },
        kLongWait));
    from = game.line_count();
    x.click(origin->x + 30, origin->y + 40);
    EXPECT_TRUE(pump_until([&] { return front.saw_click(from); }, kLongWait));

    // An empty region: nothing drawn, every click passes, panel or not.
    shared.overlay.overlay_state.with([](OverlayState& s) {
      s.fit_areas.clear();
      s.notes_open = true;
    });
    pass(t0 + 200ms, true);  // the same frame: nothing re-placed
    upkeep.apply_overlay();
    shell.set_overlay_region({});
    ASSERT_TRUE(pump_until([&] { return !x.viewable(overlay); }, kLongWait));
    EXPECT_TRUE(x.shape(overlay, ShapeBounding).empty());
    EXPECT_TRUE(x.shape(overlay, ShapeInput).empty());
    // The overlay has left; its frame goes once the window manager has seen it.
    ASSERT_TRUE(
        pump_until([&] { return x.pointer_reaches(origin->x + 30, origin->y + 40, game.window()); }, kLongWait));
    from = game.line_count();
    x.click(origin->x + 30, origin->y + 40);
    EXPECT_TRUE(pump_until([&] { return front.saw_click(from); }, kLongWait));

    // The game goes to the back: the overlay stays until 220 ms have passed.
    shared.overlay.overlay_state.with([](OverlayState& s) {
      s.fit_areas = {{18, 36, 90, 72}};
      s.notes_open = false;
    });
    shell.set_overlay_region({{10, 20, 60, 60}});
    ASSERT_TRUE(pump_until([&] { return x.viewable(overlay); }, kLongWait));
    pass(t0 + 400ms, false);
    pass(t0 + 619ms, false);
    pump_for(200);
    EXPECT_TRUE(x.viewable(overlay));
    EXPECT_EQ(x.origin(overlay), std::make_pair(origin->x, origin->y));
    pass(t0 + 620ms, false);
    EXPECT_TRUE(pump_until([&] { return !x.viewable(overlay); }, kLongWait));
    EXPECT_TRUE(x.shape(overlay, ShapeBounding).empty());
  });
  EXPECT_EQ(code, 0);
}

TEST_F(Shell, TheEngineKeepsTheOverlayOverTheGameWhileItIsInFront) {
  XObserver x;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    quiet_overlay(shell);
    testing::GameInFront front;
    ASSERT_TRUE(front.ready());
    Window overlay = xid(shell.window("overlay"));
    const auto over_game = std::make_pair(front.origin->x, front.origin->y);
    ASSERT_TRUE(
        pump_until([&] { return shell.state()->overlay.overlay_state.copy().overlay_frame.has_value(); }, kLongWait));
    auto frame = shell.state()->overlay.overlay_state.copy().overlay_frame;
    EXPECT_DOUBLE_EQ(frame->zoom, 600 / 1080.0);
    // Nothing to draw yet: it stays unmapped. Once it has a region it shows
    // over the game's client area.
    pump_for(300);
    EXPECT_FALSE(x.viewable(overlay));
    shell.set_overlay_region({{10, 20, 60, 60}});
    ASSERT_TRUE(pump_until(
        [&] {
          return x.viewable(overlay) && x.origin(overlay) == over_game && x.size(overlay) == std::make_pair(800, 600);
        },
        kLongWait))
        << x.origin(overlay).first << "," << x.origin(overlay).second;

    // Another window in front: the overlay leaves the game.
    Window main = xid(shell.window("main"));
    shell.show_main_window();
    ASSERT_TRUE(pump_until([&] { return front.platform->foreground_window() == main; }, kLongWait));
    EXPECT_TRUE(pump_until([&] { return !shell.state()->overlay.overlay_state.copy().overlay_frame; }, kLongWait));
    EXPECT_TRUE(pump_until([&] { return !x.viewable(overlay); }, kLongWait));
  });
  EXPECT_EQ(code, 0);
}

// The overlay, notes and stash keys, held while the game is in front, reach
// the overlay's panels: each press turns its flag over once.
TEST_F(Shell, TheOverlayNotesAndStashKeysTurnThePanelsOverWhileTheGameIsInFront) {
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    auto state = shell.state();
    testing::GameInFront front;
    ASSERT_TRUE(front.ready());
    auto overlay = [&] { return state->overlay.overlay_state.copy(); };
    // Placed over the game by a status pass, after the tick that took the keys.
    ASSERT_TRUE(pump_until([&] { return overlay().overlay_frame.has_value(); }, kLongWait));
    for (ShortcutSlot slot : {ShortcutSlot::overlay, ShortcutSlot::notes, ShortcutSlot::stash}) {
      EXPECT_FALSE(state->helper.shortcut_is_busy(slot));
    }

    struct Case {
      const char* keys;
      bool OverlayState::*flag;
    };
    const Case cases[] = {
        {"ctrl+shift+9", &OverlayState::editing},
        {"ctrl+shift+n", &OverlayState::notes_open},
        {"ctrl+shift+f", &OverlayState::stash_open},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.keys);
      EXPECT_EQ(run_and_pump({"xdotool", "key", c.keys}), 0);
      EXPECT_TRUE(pump_until([&] { return overlay().*c.flag; }, kLongWait));
      EXPECT_EQ(run_and_pump({"xdotool", "key", c.keys}), 0);
      EXPECT_TRUE(pump_until([&] { return !(overlay().*c.flag); }, kLongWait));
    }
  });
  EXPECT_EQ(code, 0);
}

// The overlay takes the keyboard while the player types in its stash panel
// and gives it back to the game afterwards; the rest of the time the window
// manager refuses it the focus.
TEST_F(Shell, TheOverlayTakesTheKeyboardOnlyWhileFocusable) {
  XObserver x;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    // The program's own engine leaves the overlay alone; the typing below
    // runs on a state of the test's own.
    shell.state()->settings.app_settings.with([](AppConfig& c) { c.overlay.shown = false; });
    testing::GameInFront front;
    ASSERT_TRUE(front.ready());
    X11Platform& platform = *front.platform;
    const Window game = front.game.window();
    const Window overlay = xid(shell.window("overlay"));
    OverlayWindowControl* focus = shell.services().overlay_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->native_handle(), std::optional<WindowHandle>(overlay));

    gtk_widget_show_all(GTK_WIDGET(shell.window("overlay")));
    ASSERT_TRUE(pump_until([&] { return x.viewable(overlay); }));
    pump_for(300);
    EXPECT_EQ(platform.foreground_window(), game) << "showing the overlay took the keyboard";
    EXPECT_FALSE(x.takes_focus(overlay));
    platform.bring_to_front(overlay);
    pump_for(500);
    EXPECT_EQ(platform.foreground_window(), game) << "the window manager gave an unfocusable overlay the keyboard";

    Shared typing(data() / "config.json");
    typing.helper.game_window.replace(GameWindow{"PathOfExile", game, 800, 600, true});
    typing.overlay.overlay_state.with([](OverlayState& s) { s.stash_open = true; });
    // From a thread of its own, as the commands call it, with the main loop
    // running meanwhile: the window's changes are made there.
    auto type = [&](bool on) {
      std::atomic<bool> done{false};
      std::thread caller([&] {
        set_overlay_typing(platform, focus, typing, on);
        done = true;
      });
      bool ended = pump_until([&] { return done.load(); }, kLongWait);
      caller.join();
      return ended;
    };

    ASSERT_TRUE(type(true));
    EXPECT_TRUE(pump_until([&] { return x.takes_focus(overlay); }, kLongWait));
    EXPECT_TRUE(pump_until([&] { return platform.foreground_window() == overlay; }, kLongWait));

    ASSERT_TRUE(type(false));
    EXPECT_TRUE(pump_until([&] { return !x.takes_focus(overlay); }, kLongWait));
    EXPECT_TRUE(pump_until([&] { return platform.foreground_window() == game; }, kLongWait));
    platform.bring_to_front(overlay);
    pump_for(500);
    EXPECT_EQ(platform.foreground_window(), game) << "the overlay kept taking the keyboard";
  });
  EXPECT_EQ(code, 0);
}

// The screen's own picture, as the player sees it: the colour of one pixel
// as 0xRRGGBB.
std::uint32_t screen_pixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFu;
  std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixel;
}

// With the game in front, the player sees the game wherever the overlay
// draws nothing: before it has anything to show, beside its panels, and
// after it has left; with a compositor and without one.
TEST_F(Shell, TheGameStaysVisibleUnderTheOverlay) {
  // The stand-in's colours: its background and its full life globe.
  constexpr std::uint32_t kGameBackground = 0x141418;
  constexpr std::uint32_t kGameLife = 0xC81E1E;
  for (bool composited : {false, true}) {
    SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
    XObserver x;
    std::optional<testing::Compositor> compositor;
    if (composited) {
      compositor.emplace(x.display());
      ASSERT_TRUE(compositor->running()) << "xcompmgr did not start";
    }
    int code = run_program({"brindlet"}, [&](GtkShell& shell) {
      quiet_overlay(shell);
      testing::GameInFront front;
      ASSERT_TRUE(front.ready());
      const ScreenPoint at = *front.origin;
      // Client points of the 800 x 600 stand-in: open ground, the middle of
      // the life globe's liquid, and the corner where the overlay starts.
      const std::array<std::pair<ScreenPoint, std::uint32_t>, 3> looks{{
          {{at.x + 400, at.y + 300}, kGameBackground},
          {{at.x + 52, at.y + 560}, kGameLife},
          {{at.x + 2, at.y + 2}, kGameBackground},
      }};
      auto game_shows = [&] {
        for (const auto& [point, colour] : looks) {
          if (screen_pixel(x.display(), point.x, point.y) != colour) return false;
        }
        return true;
      };
      auto shown = [&] {
        std::string out;
        char text[16];
        for (const auto& [point, colour] : looks) {
          std::snprintf(text, sizeof text, "%06x ", screen_pixel(x.display(), point.x, point.y));
          out += text;
        }
        return out;
      };
      Window overlay = xid(shell.window("overlay"));
      // What the screen shows once the overlay's page has drawn its next
      // frames (when it is up) and the screen has caught up with them.
      auto settled = [&] {
        if (x.viewable(overlay)) {
          EXPECT_TRUE(run_js(shell.view("overlay"),
                             "await new Promise((ok) => requestAnimationFrame(() => "
                             "requestAnimationFrame(ok))); return true;")
                          .ok);
        }
        EXPECT_TRUE(x.screen_caught_up(kLongWait));
      };
      ASSERT_TRUE(
          pump_until([&] { return shell.state()->overlay.overlay_state.copy().overlay_frame.has_value(); }, kLongWait));
      pump_for(500);  // time for a wrong map to show
      settled();
      EXPECT_TRUE(game_shows()) << shown();
      EXPECT_FALSE(x.viewable(overlay));

      // A panel at the top left: the game shows beside it.
      shell.set_overlay_region({{200, 100, 300, 200}});
      ASSERT_TRUE(pump_until([&] { return x.viewable(overlay); }, kLongWait));
      settled();
      EXPECT_TRUE(game_shows()) << shown();

      // The game goes behind the main window: the overlay leaves the screen.
      // Back in front, the game shows whole again.
      shell.show_main_window();
      ASSERT_TRUE(pump_until([&] { return !x.viewable(overlay); }, kLongWait));
      ASSERT_TRUE(front.ready());
      ASSERT_TRUE(
          pump_until([&] { return shell.state()->overlay.overlay_state.copy().overlay_frame.has_value(); }, kLongWait));
      settled();
      EXPECT_TRUE(game_shows()) << shown();
    });
    EXPECT_EQ(code, 0);
  }
}

TEST_F(Shell, TheRunningGamesFolderIsWrittenDownAndItsLogFollowed) {
  // The folder written down by an earlier start, with a log of its own.
  const fs::path earlier = root_ / "earlier game";
  testing::write_file(earlier / "logs" / "Client.txt",
                      "2025/12/12 15:00:00 1 2 [DEBUG Client 1] Generating level 9 area \"X\" with seed 3\n");
  testing::write_file(data() / "game-folder.txt", earlier.string());
  // The game installed elsewhere: its program is a copy of the stand-in (so
  // that its process's executable lies in that folder), its log real lines.
  const fs::path installed = root_ / "Path of Exile 2";
  const std::string lines =
      testing::read_data_file(std::string(BRINDLET_TEST_DATA) + "/logs/FullCampaign-Client.excerpt-lines207-686.txt");
  testing::write_file(installed / "logs" / "Client.txt", lines);
  fs::copy_file(testing::StandinGame::built_executable(), installed / "PathOfExile_x64.exe");
  const fs::path game = fs::canonical(installed);
  GameLog expected;
  std::istringstream feed(lines);
  for (std::string line; std::getline(feed, line);) apply_log_line(expected, line);
  ASSERT_EQ(expected.sessions.size(), 1u);
  ASSERT_GT(expected.sessions[0].zones.size(), 1u);

  testing::StandinGame standin(
      testing::StandinGame::Options{"PathOfExile_x64.exe", {}, (installed / "PathOfExile_x64.exe").string()});
  ASSERT_NE(standin.window(), 0u);
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    std::shared_ptr<Shared> state = shell.state();
    ASSERT_TRUE(state);
    ASSERT_TRUE(
        pump_until([&] { return state->recap.log_state.copy().path == game / "logs" / "Client.txt"; }, kLongWait))
        << "the log followed: " << state->recap.log_state.copy().path.value_or("none");
    EXPECT_EQ(testing::read_file(data() / "game-folder.txt"), game.string());
    GameLog log = state->recap.log_state.copy();
    EXPECT_EQ(log.sessions, expected.sessions);
    EXPECT_EQ(log.position, fs::file_size(game / "logs" / "Client.txt"));
  });
  EXPECT_EQ(code, 0);
}

TEST_F(Shell, QuittingSavesTheRunsOnceMore) {
  std::optional<RunStore> before;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    shell.state()->recap.progress_store.with([&](RunStore& store) {
      before = store;
      store.runs.push_back(brindlet::Run{
          -5, "Mira", {2, 0.5}, {2, 0.75}, 300.0, 12.0, {{.id = "G1_1", .seed = 7, .exp = 300.0, .level = 1}}});
    });
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->runs.empty());
  std::ifstream in(data() / "progress.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "[{\"start\":-5,\"who\":\"Mira\",\"from\":[2,0.5],\"now\":[2,0.75],\"earned\":300.0,"
            "\"seconds\":12.0,\"zones\":[[\"G1_1\",1,300.0,7]]}]");
}

TEST_F(Shell, ClosingTheMainWindowHidesItAndTheTrayBringsItBack) {
  XObserver x;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    Window main = xid(shell.window("main"));
    ASSERT_TRUE(pump_until([&] { return x.viewable(main); }));
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = main;
    close.xclient.message_type = XInternAtom(x.display(), "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x.display(), "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.display(), main, False, NoEventMask, &close);
    XFlush(x.display());
    ASSERT_TRUE(pump_until([&] { return !x.viewable(main); }));
    EXPECT_NE(shell.window("main"), nullptr);
    gtk_menu_item_activate(shell.tray_item("show"));
    EXPECT_TRUE(pump_until([&] { return x.viewable(main); }));
    EXPECT_TRUE(pump_until([&] { return x.active() == main; }, kLongWait));
  });
  EXPECT_EQ(code, 0);
}

TEST_F(Shell, PagesCallCommandsAndTheTrayFollowsTheWords) {
  std::shared_ptr<Shared> state;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    state = shell.state();
    WebKitWebView* main = shell.view("main");
    WebKitWebView* price = shell.view("price");
    ASSERT_TRUE(wait_loaded(price));
    // The main page hands over its own words once at start; ours must come after.
    ASSERT_TRUE(
        pump_until([&] { return run_js(main, "return document.body.classList.contains('ready');").value == "true"; }));
    EXPECT_EQ(run_js(main, "return await __BRINDLET__.core.invoke('app_version');").value,
              "\"" + std::string(kAppVersion) + "\"");
    EXPECT_EQ(run_js(price, "try { await __BRINDLET__.core.invoke('nope'); } catch (e) { return e; }").value,
              "\"Command nope not found\"");
    EXPECT_EQ(shell.tray_texts(), (std::vector<std::string>{"Open Brindlet", "Start / Stop", "Quit"}));
    auto set = run_js(main,
                      "return await __BRINDLET__.core.invoke('set_words', {words: {'Quit': 'Beenden', "
                      "'Open Brindlet': 'Brindlet öffnen'}});");
    EXPECT_EQ(set.value, "null");
    EXPECT_EQ(shell.tray_texts(), (std::vector<std::string>{"Brindlet öffnen", "Start / Stop", "Beenden"}));
    // Start / Stop flips the armed flag each time.
    EXPECT_FALSE(state->helper.engine_status.copy().armed);
    gtk_menu_item_activate(shell.tray_item("toggle"));
    EXPECT_TRUE(state->helper.engine_status.copy().armed);
    gtk_menu_item_activate(shell.tray_item("toggle"));
    EXPECT_FALSE(state->helper.engine_status.copy().armed);
    // The menu's quit item ends the loop.
    gtk_menu_item_activate(shell.tray_item("quit"));
    EXPECT_TRUE(state->quitting.load());
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->quitting.load());
}

// A scroll area of the pages takes a classic scrollbar, which is painted
// once, not an overlay one, whose fade after each show or scroll paints the
// whole view again for seconds. A classic bar takes room beside the
// content; an overlay bar takes none.
TEST_F(Shell, ScrollAreasOfThePagesHaveClassicScrollbars) {
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    WebKitWebView* main = shell.view("main");
    ASSERT_TRUE(
        pump_until([&] { return run_js(main, "return document.body.classList.contains('ready');").value == "true"; }));
    auto room = run_js(main, R"js(
      const box = document.createElement('div');
      box.style.cssText = 'position: fixed; top: 0; left: 0; width: 120px; height: 60px; overflow-y: scroll;';
      box.innerHTML = '<div style="height: 600px"></div>';
      document.body.append(box);
      const taken = box.offsetWidth - box.clientWidth;
      box.remove();
      return taken;
    )js");
    ASSERT_TRUE(room.ok) << room.value;
    EXPECT_GT(std::stoi(room.value), 0);
  });
  EXPECT_EQ(code, 0);
}

// The three pages run in one web process. When it dies they all come back
// in one new process, with their bridges, their events and the overlay's
// place; when it dies again right after, they stay down rather than start
// it again without end.
TEST_F(Shell, ThePagesShareOneWebProcessAndComeBackTogetherWhenItDies) {
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    const std::pair<const char*, const char*> pages[] = {
        {"main", "/index.html"}, {"price", "/price.html"}, {"overlay", "/overlay.html"}};
    for (const auto& [label, path] : pages) ASSERT_TRUE(wait_loaded(shell.view(label))) << label;
    ASSERT_TRUE(pump_until([] { return testing::web_processes().size() == 1; }));
    const int first = testing::web_processes().front();
    shell.place_overlay(OverlayFrame{1.5, 100, 80, 640, 360});
    ASSERT_EQ(webkit_web_view_get_zoom_level(shell.view("overlay")), 1.5);

    kill(first, SIGKILL);
    ASSERT_TRUE(pump_until([&] {
      auto now = testing::web_processes();
      return now.size() == 1 && now.front() != first;
    }));
    for (const auto& [label, path] : pages) {
      WebKitWebView* view = shell.view(label);
      ASSERT_TRUE(wait_loaded(view)) << label;
      EXPECT_EQ(run_js(view, "return location.pathname;").value, "\"" + std::string(path) + "\"") << label;
      EXPECT_EQ(run_js(view, "return await __BRINDLET__.core.invoke('app_version');").value,
                "\"" + std::string(kAppVersion) + "\"")
          << label;
    }
    EXPECT_EQ(testing::web_processes().size(), 1u);
    WebKitWebView* overlay = shell.view("overlay");
    EXPECT_EQ(webkit_web_view_get_zoom_level(overlay), 1.5);
    int width = 0, height = 0;
    gtk_widget_get_size_request(GTK_WIDGET(overlay), &width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(640, 360));
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(overlay)));
    // Events reach the pages made anew: one for the price window alone, one for all.
    const std::string listen =
        "window.seen = []; for (const name of ['past', 'notes']) await __BRINDLET__.event.listen(name, (e) => "
        "{ if (e.payload === 'after') window.seen.push(e.event); }); return true;";
    for (const char* label : {"price", "overlay"}) ASSERT_TRUE(run_js(shell.view(label), listen).ok) << label;
    ASSERT_TRUE(emit_text(shell.events(), "past", "\"after\"").ok());
    ASSERT_TRUE(emit_text(shell.events(), "notes", "\"after\"").ok());
    auto seen = [&](const char* label) { return run_js(shell.view(label), "return window.seen;").value; };
    EXPECT_TRUE(pump_until([&] { return seen("price") == "[\"past\",\"notes\"]"; })) << seen("price");
    EXPECT_TRUE(pump_until([&] { return seen("overlay") == "[\"notes\"]"; })) << seen("overlay");

    // Down again at once: it stays down.
    WebKitWebView* price = shell.view("price");
    kill(testing::web_processes().front(), SIGKILL);
    EXPECT_TRUE(pump_until([] { return testing::web_processes().empty(); }));
    pump_for(3000);
    EXPECT_TRUE(testing::web_processes().empty());
    EXPECT_EQ(shell.view("price"), price);
    EXPECT_FALSE(run_js(shell.view("main"), "return 1;").ok);
  });
  EXPECT_EQ(code, 0);
}

TEST_F(Shell, SecondStartsHandOverTheirArguments) {
  XObserver x;
  // The link starts a sign-in, whose browser is this stand-in.
  testing::StubOpener opener(root_ / "opener");
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    Window main = xid(shell.window("main"));
    WebKitWebView* view = shell.view("main");
    ASSERT_TRUE(run_js(view,
                       "window.asked = 0; await __BRINDLET__.event.listen('account_asked_for', () => "
                       "window.asked++); return true;")
                    .ok);
    // The account link, with a trailing slash.
    EXPECT_EQ(run_and_pump({BRINDLET_EXE, "brindlet://account/"}), 0);
    EXPECT_TRUE(pump_until([&] { return run_js(view, "return window.asked;").value == "1"; }));
    // The main page answers the event by taking the flag the link set.
    EXPECT_TRUE(pump_until([&] { return !shell.state()->account.sign_in_asked.load(); }));
    // The link also began a sign-in in the browser.
    std::optional<std::string> opened;
    EXPECT_TRUE(pump_until([&] { return (opened = opener.take()).has_value(); }));
    EXPECT_NE(opened.value_or("").find("/oauth/authorize?"), std::string::npos) << opened.value_or("");

    // A fresh launch by the game waiter leaves the hidden window alone.
    gtk_widget_hide(GTK_WIDGET(shell.window("main")));
    ASSERT_TRUE(pump_until([&] { return !x.viewable(main); }));
    auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_EQ(run_and_pump({BRINDLET_EXE, "--with-game=" + std::to_string(now), "brindlet://account"}), 0);
    pump_for(700);
    EXPECT_FALSE(x.viewable(main));
    EXPECT_EQ(run_js(view, "return window.asked;").value, "1");

    // A plain second start shows and focuses the main window, and sends nothing.
    EXPECT_EQ(run_and_pump({BRINDLET_EXE}), 0);
    EXPECT_TRUE(pump_until([&] { return x.viewable(main); }));
    EXPECT_TRUE(pump_until([&] { return x.active() == main; }, kLongWait));
    pump_for(300);
    EXPECT_EQ(run_js(view, "return window.asked;").value, "1");
  });
  EXPECT_EQ(code, 0);
}

TEST_F(Shell, StartStopKeyArmsOncePerPressAndWaitsForABusyKey) {
  XObserver x;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    auto state = shell.state();
    ASSERT_FALSE(state->helper.shortcut_is_busy(ShortcutSlot::toggle));
    EXPECT_EQ(run_and_pump({"xdotool", "key", "ctrl+9"}), 0);
    EXPECT_TRUE(pump_until([&] { return state->helper.engine_status.copy().armed; }, kLongWait));
    // Held for a second: one press.
    EXPECT_EQ(run_and_pump({"xdotool", "keydown", "ctrl+9", "sleep", "1.2", "keyup", "ctrl+9"}), 0);
    EXPECT_TRUE(pump_until([&] { return !state->helper.engine_status.copy().armed; }));
    pump_for(300);
    EXPECT_FALSE(state->helper.engine_status.copy().armed);

    // A key another program holds is refused with the player's text.
    Display* other = x.display();
    KeyCode f5 = XKeysymToKeycode(other, XK_F5);
    XGrabKey(other, f5, ControlMask | ShiftMask, DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    auto refused = shell.register_toggle_key("Ctrl+Shift+F5");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Ctrl+Shift+F5 can't be used. Another app may be using it.");
    EXPECT_EQ(shell.register_toggle_key("Ctrl+Nope").error(), "Ctrl+Nope can't be used. Another app may be using it.");

    // Setup found it busy: it is tried again every 3 seconds until free.
    state->settings.app_settings.with([](AppConfig& c) { c.toggle_shortcut = "Ctrl+Shift+F5"; });
    state->helper.set_shortcut_busy(ShortcutSlot::toggle, true);
    pump_for(3500);
    EXPECT_TRUE(state->helper.shortcut_is_busy(ShortcutSlot::toggle));
    XUngrabKey(other, f5, ControlMask | ShiftMask, DefaultRootWindow(other));
    XSync(other, False);
    EXPECT_TRUE(pump_until([&] { return !state->helper.shortcut_is_busy(ShortcutSlot::toggle); }, kLongWait));
    EXPECT_EQ(run_and_pump({"xdotool", "key", "ctrl+shift+F5"}), 0);
    EXPECT_TRUE(pump_until([&] { return state->helper.engine_status.copy().armed; }, kLongWait));
  });
  EXPECT_EQ(code, 0);
}

TEST_F(Shell, ASavedMaximisedPlacementMaximisesTheFirstShowOnly) {
  struct Case {
    const char* file;
    bool maximised;
  } cases[] = {
      {R"({"area":[50,60,1170,920],"maximized":true})", true},
      {R"({"area":[0,0,0,0],"maximized":true})", false},
      {R"({"area":[10,10,500,400]})", false},
  };
  for (const auto& c : cases) {
    fs::create_directories(data());
    std::ofstream(data() / "window.json", std::ios::trunc) << c.file;
    XObserver x;
    int code = run_program({"brindlet"}, [&](GtkShell& shell) {
      Window main = xid(shell.window("main"));
      ASSERT_TRUE(pump_until([&] { return x.viewable(main); }));
      auto maximised = [&] {
        auto state = x.atoms(main, "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != state.end();
      };
      if (c.maximised) {
        EXPECT_TRUE(pump_until(maximised, 5000)) << c.file;
        gtk_window_unmaximize(shell.window("main"));
        // Both the window manager and GTK must have seen the change before the
        // window is hidden, or GTK maps it maximised again.
        ASSERT_TRUE(
            pump_until([&] { return !maximised() && !gtk_window_is_maximized(shell.window("main")); }, kLongWait));
        gtk_widget_hide(GTK_WIDGET(shell.window("main")));
        gtk_menu_item_activate(shell.tray_item("show"));
        ASSERT_TRUE(pump_until([&] { return x.viewable(main); }));
      }
      pump_for(500);
      EXPECT_FALSE(maximised()) << c.file;
      EXPECT_FALSE(shell.state()->restore_maximized.load());
    });
    EXPECT_EQ(code, 0);
  }
}

TEST_F(Shell, MovingTheMainWindowIsSavedOnceItStops) {
  XObserver x;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    GtkWindow* main = shell.window("main");
    ASSERT_TRUE(pump_until([&] { return x.viewable(xid(main)); }));
    pump_for(300);
    gtk_window_move(main, 140, 90);
    const fs::path file = data() / "window.json";
    auto saved = [&] {
      std::ifstream in(file);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      return text.rfind(R"({"area":[140,90,)", 0) == 0 && text.find(R"(],"maximized":false})") != std::string::npos;
    };
    EXPECT_TRUE(pump_until(saved, 5000));
  });
  EXPECT_EQ(code, 0);
}

// Each file below `folder` with its inode number: a file written again is a
// new one, put in place by a rename.
std::map<fs::path, ino_t> files_in(const fs::path& folder) {
  std::map<fs::path, ino_t> out;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    struct stat info {};
    if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0) out[entry.path()] = info.st_ino;
  }
  return out;
}

// The logo is a disc: see-through in the corners, solid in the middle.
bool looks_like_the_logo(GdkPixbuf* picture) {
  if (!gdk_pixbuf_get_has_alpha(picture) || gdk_pixbuf_get_n_channels(picture) != 4) return false;
  int width = gdk_pixbuf_get_width(picture), height = gdk_pixbuf_get_height(picture);
  auto alpha = [&](int x, int y) {
    return gdk_pixbuf_get_pixels(picture)[y * gdk_pixbuf_get_rowstride(picture) + x * 4 + 3];
  };
  return alpha(0, 0) == 0 && alpha(width - 1, height - 1) == 0 && alpha(width / 2, height / 2) == 255;
}

TEST_F(Shell, TheTrayIconIsAPictureTheProgramWroteOnceAndTheWindowsCarryTheLogo) {
  const fs::path theme = data() / "icons";
  const fs::path svg = theme / "hicolor" / "scalable" / "apps" / (std::string(kIconName) + ".svg");
  const fs::path png48 = theme / "hicolor" / "48x48" / "apps" / (std::string(kIconName) + ".png");
  XObserver x;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    GtkShell::TrayIcon icon = shell.tray_icon();
    EXPECT_EQ(icon.name, kIconName);
    EXPECT_EQ(fs::path(icon.theme_path), theme);
    // Found by name, as a tray host does with the folder it is handed, at
    // each size; also as a PNG, for hosts that cannot draw SVG.
    GtkIconTheme* lookup = gtk_icon_theme_new();
    gtk_icon_theme_prepend_search_path(lookup, icon.theme_path.c_str());
    for (GtkIconLookupFlags flags : {GtkIconLookupFlags{}, GTK_ICON_LOOKUP_NO_SVG}) {
      for (int size : kIconSizes) {
        SCOPED_TRACE(std::to_string(size) + (flags ? " png" : ""));
        GtkIconInfo* info = gtk_icon_theme_lookup_icon(lookup, icon.name.c_str(), size, flags);
        ASSERT_NE(info, nullptr);
        fs::path file = gtk_icon_info_get_filename(info);
        EXPECT_EQ(file.string().rfind(theme.string() + "/", 0), 0u) << file;
        if (flags) {
          EXPECT_EQ(file.extension(), ".png");
        }
        GdkPixbuf* picture = gtk_icon_info_load_icon(info, nullptr);
        g_object_unref(info);
        ASSERT_NE(picture, nullptr) << file;
        EXPECT_EQ(gdk_pixbuf_get_width(picture), size);
        EXPECT_TRUE(looks_like_the_logo(picture)) << file;
        g_object_unref(picture);
      }
    }
    g_object_unref(lookup);

    for (const auto& record : kWindowRecords) {
      std::vector<unsigned long> argb = x.icon(xid(shell.window(record.label)));
      ASSERT_GE(argb.size(), 3u) << record.label;
      unsigned long width = argb[0], height = argb[1];
      EXPECT_EQ(width, 128u);
      EXPECT_EQ(argb[2] >> 24, 0u) << record.label;
      EXPECT_EQ(argb[2 + height / 2 * width + width / 2] >> 24, 255u) << record.label;
    }
  });
  EXPECT_EQ(code, 0);
  auto first = files_in(theme);
  EXPECT_EQ(first.size(), 1 + kIconSizes.size());
  ASSERT_TRUE(first.count(svg));

  // One picture gone and the SVG of another logo: those two are written again
  // at the next start, and only those.
  fs::remove(png48);
  ASSERT_FALSE(write_file_direct(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  auto before = files_in(theme);
  EXPECT_EQ(run_program({"brindlet"}, [](GtkShell&) {}), 0);
  auto after = files_in(theme);
  EXPECT_EQ(read_file_bytes(svg).value(), read_file_bytes(fs::path(BRINDLET_UI_DIR) / "logo.svg").value());
  EXPECT_TRUE(after.count(png48));
  ASSERT_EQ(after.size(), first.size());
  EXPECT_NE(after[svg], before[svg]);
  for (const auto& [file, inode] : after) {
    if (file != svg && file != png48) {
      EXPECT_EQ(inode, before[file]) << file;
    }
  }
}

TEST_F(Shell, MainWindowScreenshot) {
  XObserver x;
  int code = run_program({"brindlet"}, [&](GtkShell& shell) {
    GtkWindow* main = shell.window("main");
    ASSERT_TRUE(pump_until([&] { return x.viewable(xid(main)); }));
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(main));
    GdkPixbuf* shot = nullptr;
    // The page's dark background fills the window once the view has drawn.
    auto dark_middle = [&] {
      if (shot) g_object_unref(shot);
      shot = gdk_pixbuf_get_from_window(native, 0, 0, gdk_window_get_width(native), gdk_window_get_height(native));
      if (!shot || gdk_pixbuf_get_width(shot) < 1120) return false;
      const guchar* pixel =
          gdk_pixbuf_get_pixels(shot) + 400 * gdk_pixbuf_get_rowstride(shot) + 560 * gdk_pixbuf_get_n_channels(shot);
      return pixel[0] + pixel[1] + pixel[2] < 60;
    };
    EXPECT_TRUE(pump_until(dark_middle, 10000));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(shot), 1120);
    fs::path out = fs::path(BRINDLET_EXE).parent_path() / "main-window.png";
    EXPECT_TRUE(gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr));
    g_object_unref(shot);
    EXPECT_GT(fs::file_size(out), 100u);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace brindlet
