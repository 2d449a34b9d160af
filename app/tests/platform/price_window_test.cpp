// The price window's operations in the whole program, run in this process on
// a private X session: where placing puts it, its drawn and clickable areas,
// parking, its focus, and its place among the windows while the player is
// elsewhere. The calls come from another thread, as the price check makes
// them.
#include <gtest/gtest.h>

#include "platform/linux/desktop_parts.h"
#include "platform/linux/x11_platform.h"
#include "support/game_front.h"
#include "support/gtk_shell.h"
#include "support/program_home.h"
#include "support/standin_game.h"
#include "support/web_test.h"
#include "support/x_observer.h"
#include "support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <thread>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::kLongWait;
using testing::pump_for;
using testing::pump_until;
using testing::wait_loaded;
using testing::XObserver;

Window xid(GtkWindow* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))); }

// Makes the call on a thread of its own, as the price check does; the call
// must return without the main loop running.
void from_another_thread(const std::function<void()>& call) { std::thread(call).join(); }

class PriceWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  // Runs the program in this process; `script` runs once it is up, with the
  // shell's price window and its X window, then the program quits.
  void run_program(const std::function<void(GtkShell&, PriceWindowShell&, Window)>& script) {
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      EXPECT_TRUE(wait_loaded(shell.view("main")));
      PriceWindowShell* price = shell.services().price_window();
      EXPECT_NE(price, nullptr);
      if (price) {
        Window window = xid(shell.window("price"));
        EXPECT_EQ(price->price_window_handle(), window);
        script(shell, *price, window);
      }
      shell.on_tray_menu("quit");
    };
    EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
  }

  testing::ProgramHome home_{"price-window"};
};

TEST_F(PriceWindow, PlacingShowsItAtThePhysicalPlaceAndSizeWithoutFocusAndParkingTakesItAway) {
  XObserver x;
  run_program([&](GtkShell& shell, PriceWindowShell& price, Window window) {
    Window main = xid(shell.window("main"));
    ASSERT_TRUE(pump_until([&] { return x.active() == main; }, kLongWait));
    EXPECT_FALSE(x.viewable(window));

    from_another_thread([&] { price.place_price_window(300, 200, 500, 700, 1.5); });
    ASSERT_TRUE(pump_until(
        [&] {
          return x.viewable(window) && x.origin(window) == std::make_pair(300, 200) &&
                 x.size(window) == std::make_pair(500, 700);
        },
        kLongWait))
        << x.origin(window).first << "," << x.origin(window).second << " " << x.size(window).first << "x"
        << x.size(window).second;
    // One page pixel is 1.5 physical pixels on this monitor of scale 1.
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(shell.view("price")), 1.5);
    EXPECT_TRUE(pump_until([&] { return x.kept_above(window); }, kLongWait));
    pump_for(300);
    EXPECT_EQ(x.active(), main);

    // Placed elsewhere while shown, smaller: it moves and shrinks.
    from_another_thread([&] { price.place_price_window(320, 180, 450, 600, 1.5); });
    ASSERT_TRUE(pump_until(
        [&] {
          return x.viewable(window) && x.origin(window) == std::make_pair(320, 180) &&
                 x.size(window) == std::make_pair(450, 600);
        },
        kLongWait))
        << x.origin(window).first << "," << x.origin(window).second << " " << x.size(window).first << "x"
        << x.size(window).second;

    // Parked, it leaves the screen; the next placement brings it back there.
    from_another_thread([&] { price.park_price_window(); });
    ASSERT_TRUE(pump_until([&] { return !x.viewable(window); }, kLongWait));
    from_another_thread([&] { price.place_price_window(40, 60, 647, 400, 1.0); });
    ASSERT_TRUE(pump_until(
        [&] {
          return x.viewable(window) && x.origin(window) == std::make_pair(40, 60) &&
                 x.size(window) == std::make_pair(647, 400);
        },
        kLongWait))
        << x.origin(window).first << "," << x.origin(window).second << " " << x.size(window).first << "x"
        << x.size(window).second;
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(shell.view("price")), 1.0);

    // Parked and placed again where it stood: back at that place.
    from_another_thread([&] { price.park_price_window(); });
    ASSERT_TRUE(pump_until([&] { return !x.viewable(window); }, kLongWait));
    from_another_thread([&] { price.place_price_window(40, 60, 647, 400, 1.0); });
    EXPECT_TRUE(pump_until(
        [&] {
          return x.viewable(window) && x.origin(window) == std::make_pair(40, 60) &&
                 x.size(window) == std::make_pair(647, 400);
        },
        kLongWait))
        << x.origin(window).first << "," << x.origin(window).second;
    EXPECT_EQ(x.active(), main);
  });
}

TEST_F(PriceWindow, TheRegionIsThePagesRectanglesAtTheScale) {
  XObserver x;
  using Rect = XObserver::Rect;
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double scale;
    std::vector<PriceArea> areas;
    std::vector<Rect> region;
  };
  const Case cases[] = {
      {"halves go away from zero", 1, {{10.5, 20.5, 100, 50}}, {{11, 21, 100, 50}}},
      {"below zero too", 1, {{-2.5, -0.5, 10, 10}}, {{-3, -1, 11, 11}}},
      {"page pixels times the scale", 1.5, {{0, 0, 10, 10}}, {{0, 0, 15, 15}}},
      {"edges between pixels", 1.25, {{10.4, 20.5, 100, 50}}, {{13, 26, 125, 62}}},
      {"several rectangles", 1, {{0, 0, 10, 10}, {30, 0, 10, 10}}, {{0, 0, 10, 10}, {30, 0, 10, 10}}},
      // Held at the window system's largest coordinate, not wrapped round.
      {"a huge width", 1, {{0, 0, 1e12, 10}}, {{0, 0, 32767, 10}}},
      {"a width that is no number", 1, {{5, 5, kNaN, 10}}, {}},
      {"a scale that is no number", kNaN, {{0, 0, 10, 10}}, {}},
      {"no rectangles", 1, {}, {}},
  };
  run_program([&](GtkShell&, PriceWindowShell& price, Window window) {
    from_another_thread([&] { price.place_price_window(100, 100, 647, 400, 1.0); });
    ASSERT_TRUE(pump_until([&] { return x.viewable(window); }, kLongWait));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // A different region first, so that each case's own shows it was set.
      from_another_thread([&] { price.set_price_region(1, {{1, 2, 3, 4}}); });
      ASSERT_TRUE(pump_until(
          [&] {
            return x.shape(window, ShapeInput) == std::vector<Rect>{{1, 2, 3, 4}};
          },
          kLongWait));
      from_another_thread([&] { price.set_price_region(c.scale, c.areas); });
      EXPECT_TRUE(pump_until([&] { return x.shape(window, ShapeInput) == c.region; }, kLongWait));
      EXPECT_EQ(x.shape(window, ShapeBounding), c.region);
    }
  });
}

TEST_F(PriceWindow, OnlyTheRegionTakesClicksAndAnEmptyOneLetsAllThrough) {
  XObserver x;
  run_program([&](GtkShell&, PriceWindowShell& price, Window window) {
    testing::GameInFront front;
    ASSERT_TRUE(front.ready());
    const int left = front.origin->x + 100, top = front.origin->y + 50;
    // Over the game, 400 x 300, a card of 100 x 100 page pixels at its corner.
    from_another_thread([&] {
      price.set_price_region(2, {{0, 0, 50, 50}});
      price.place_price_window(left, top, 400, 300, 2);
    });
    ASSERT_TRUE(
        pump_until([&] { return x.viewable(window) && x.origin(window) == std::make_pair(left, top); }, kLongWait));
    // The window manager copies the shape to its frame in its own time: the
    // server sends a press beside the card to the game once it has.
    const Window game = front.game.window();
    ASSERT_TRUE(pump_until(
        [&] { return x.pointer_reaches(left + 200, top + 200, game) && !x.pointer_reaches(left + 50, top + 50, game); },
        kLongWait));

    std::size_t from = front.game.line_count();
    x.click(left + 50, top + 50);
    pump_for(400);
    EXPECT_FALSE(front.saw_click(from)) << "the card took the click";
    from = front.game.line_count();
    x.click(left + 200, top + 200);
    EXPECT_TRUE(pump_until([&] { return front.saw_click(from); }, kLongWait)) << "beside the card the game has it";

    from_another_thread([&] { price.set_price_region(2, {}); });
    ASSERT_TRUE(pump_until([&] { return x.shape(window, ShapeInput).empty(); }, kLongWait));
    ASSERT_TRUE(pump_until([&] { return x.pointer_reaches(left + 50, top + 50, game); }, kLongWait));
    from = front.game.line_count();
    x.click(left + 50, top + 50);
    EXPECT_TRUE(pump_until([&] { return front.saw_click(from); }, kLongWait)) << "nothing is left to take it";
    EXPECT_TRUE(x.viewable(window));
  });
}

TEST_F(PriceWindow, ItTakesTheFocusOnlyWhileFocusable) {
  XObserver x;
  run_program([&](GtkShell&, PriceWindowShell& price, Window window) {
    testing::GameInFront front;
    ASSERT_TRUE(front.ready());
    from_another_thread([&] { price.place_price_window(50, 50, 647, 400, 1); });
    ASSERT_TRUE(pump_until([&] { return x.viewable(window); }, kLongWait));
    EXPECT_FALSE(x.takes_focus(window));

    // Made focusable while shown, it takes the focus of its own: a request
    // for it sent on another connection may have come before the hints.
    from_another_thread([&] { price.set_price_focusable(true); });
    ASSERT_TRUE(pump_until([&] { return x.takes_focus(window); }, kLongWait));
    EXPECT_TRUE(pump_until([&] { return x.active() == window; }, kLongWait));

    from_another_thread([&] { price.set_price_focusable(false); });
    EXPECT_TRUE(pump_until([&] { return !x.takes_focus(window); }, kLongWait));
  });
}

TEST_F(PriceWindow, JustAboveTheGameItLeavesTheTopBandAndStandsOverTheGame) {
  XObserver x;
  run_program([&](GtkShell&, PriceWindowShell& price, Window window) {
    testing::GameInFront front;
    ASSERT_TRUE(front.ready());
    const Window game = front.game.window();
    from_another_thread([&] { price.place_price_window(front.origin->x + 100, front.origin->y + 50, 647, 400, 1); });
    ASSERT_TRUE(pump_until([&] { return x.viewable(window); }, kLongWait));
    ASSERT_TRUE(x.kept_above(window));

    from_another_thread([&] { price.put_price_above_game(game); });
    EXPECT_TRUE(
        pump_until([&] { return !x.kept_above(window) && x.stack_place(window) > x.stack_place(game); }, kLongWait))
        << "game " << x.stack_place(game) << ", price " << x.stack_place(window);

    // Out of the top band, the game raised comes over it; asked again, it
    // stands just above the game.
    front.platform->bring_to_front(game);
    ASSERT_TRUE(pump_until([&] { return x.stack_place(game) > x.stack_place(window); }, kLongWait));
    from_another_thread([&] { price.put_price_above_game(game); });
    EXPECT_TRUE(pump_until([&] { return x.stack_place(window) == x.stack_place(game) + 1; }, kLongWait))
        << "game " << x.stack_place(game) << ", price " << x.stack_place(window);
    EXPECT_FALSE(x.kept_above(window));

    // Back above every window, the game raised or not.
    from_another_thread([&] { price.keep_price_on_top(); });
    EXPECT_TRUE(pump_until([&] { return x.kept_above(window); }, kLongWait));
    front.platform->bring_to_front(game);
    pump_for(300);
    EXPECT_GT(x.stack_place(window), x.stack_place(game));
  });
}

}  // namespace
}  // namespace brindlet
