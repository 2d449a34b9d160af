// The desktop shell's own logic over a recording desktop: how it places,
// shapes and shows the overlay and the price window, how the pages come
// back after their process ended, the tray it asks for, and how the pages'
// calls are served or refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "desktop/app_icon.h"
#include "desktop/desktop_shell.h"
#include "desktop/page_site.h"
#include "shell/assets.h"
#include "shell/page_bridge.h"
#include "shell/tray_menu.h"
#include "support/recording_web_desktop.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

using Lines = std::vector<std::string>;
using Step = std::function<void(DesktopShell&)>;

class ShellLogic : public ::testing::Test {
 protected:
  // Runs the shell over the recording desktop: each step once the loop is
  // idle again after the one before (so after all the shell asked for in
  // between), then the tray's quit.
  int run_shell(std::vector<Step> steps) {
    // A name of the test's own, so that parallel tests never hand over to
    // each other.
    AppContext context{
        "Brindlet", "0.0.0",
        std::string("app.brindlet.logic-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    AppAssembly assembly;
    assembly.args = {"brindlet"};
    auto shared = std::make_shared<Shared>(home_.path() / "config.json");
    assembly.state = [shared] { return shared; };
    assembly.setup = []() -> Result<void> { return {}; };
    assembly.command_handler = [](CommandCall) { return false; };
    steps.push_back([](DesktopShell& shell) { shell.on_tray_menu("quit"); });
    std::size_t next = 0;
    std::function<void()> step = [&] {
      steps[next++](shell_);
      if (next < steps.size()) desktop_.when_idle(step);
    };
    shell_.on_ready = step;
    return shell_.run(context, assembly);
  }

  testing::TempFolder home_{"shell-logic"};
  testing::RecordingWebDesktop desktop_;
  DesktopShell shell_{desktop_};
};

TEST_F(ShellLogic, MakesTheThreeWindowsWithTheOthersInTheMainPagesProcess) {
  EXPECT_EQ(run_shell({[&](DesktopShell&) {
              ASSERT_EQ(desktop_.windows.size(), kWindowRecords.size());
              for (const WindowRecord& record : kWindowRecords) {
                const WebWindowSpec& spec = desktop_.windows.at(std::string(record.label)).spec;
                SCOPED_TRACE(spec.label);
                EXPECT_EQ(spec.page_uri, page_uri(record.page));
                EXPECT_EQ(spec.beside, record.label == kMainWindow ? "" : std::string(kMainWindow));
                EXPECT_EQ(spec.reports_moves, record.label == kMainWindow);
                EXPECT_EQ(spec.focusable, record.focusable);
                EXPECT_EQ(spec.keep_above, record.always_on_top);
                EXPECT_FALSE(spec.icon_svg.empty());
              }
              // A first start shows the main window alone, with the focus.
              EXPECT_TRUE(desktop_.visible(kMainWindow));
              EXPECT_FALSE(desktop_.visible(kPriceWindow));
              EXPECT_FALSE(desktop_.visible(kOverlayWindow));
              // The overlay's view is ready, its window hidden until it has
              // something to draw.
              EXPECT_TRUE(desktop_.windows.at(std::string(kOverlayWindow)).view_shown);
            }}),
            kExitOk);
}

TEST_F(ShellLogic, TheOverlayIsPlacedWhileHiddenAndShownOnlyWithARegionToDraw) {
  desktop_.monitor_scale = 2;
  desktop_.scale = 2;
  auto overlay = [&] { return desktop_.windows.at(std::string(kOverlayWindow)); };
  EXPECT_EQ(
      run_shell({[&](DesktopShell& shell) {
        desktop_.take_calls();
        // Physical pixels in, logical ones to the desktop.
        shell.place_overlay(OverlayFrame{1.5, 100, 80, 640, 360});
        EXPECT_EQ(desktop_.take_calls(),
                  (Lines{"zoom overlay 0.750000", "hide overlay", "move overlay 50 40", "resize overlay 320 180"}));
        EXPECT_FALSE(desktop_.visible(kOverlayWindow));

        // A region: shaped before it shows, every click passing.
        shell.set_overlay_region({PixelEdges{10, 20, 70, 60}, PixelEdges{5, 5, 5, 9}});
        EXPECT_EQ(desktop_.take_calls(),
                  (Lines{"shape overlay 1 drawn 0 clickable", "shape overlay 1 drawn 0 clickable", "show overlay"}));
        EXPECT_EQ(overlay().drawn, (std::vector<PixelEdges>{{10, 20, 70, 60}}));

        // The same frame again leaves the window where it is.
        shell.place_overlay(OverlayFrame{1.5, 100, 80, 640, 360});
        EXPECT_EQ(desktop_.take_calls(), (Lines{"zoom overlay 0.750000"}));

        // Taking clicks: the region takes them.
        shell.set_overlay_passes_clicks(false);
        EXPECT_EQ(desktop_.take_calls(), (Lines{"shape overlay 1 drawn 1 clickable"}));
        EXPECT_EQ(overlay().clickable, overlay().drawn);

        // An empty region: nothing drawn, and the window goes.
        shell.set_overlay_region({});
        EXPECT_EQ(desktop_.take_calls(), (Lines{"shape overlay 0 drawn 0 clickable", "hide overlay"}));
        shell.set_overlay_region({PixelEdges{10, 20, 70, 60}});
        EXPECT_TRUE(desktop_.visible(kOverlayWindow));
        desktop_.take_calls();
        shell.hide_overlay();
        EXPECT_EQ(desktop_.take_calls(), (Lines{"shape overlay 0 drawn 0 clickable", "hide overlay"}));
        // Away from the game, a region alone does not bring it back.
        shell.set_overlay_region({PixelEdges{10, 20, 70, 60}});
        EXPECT_FALSE(desktop_.visible(kOverlayWindow));
      }}),
      kExitOk);
}

TEST_F(ShellLogic, ThePriceWindowIsHeldAtItsSizeAndMovedTwiceOnlyWhenItMoves) {
  desktop_.monitor_scale = 2;
  const double no_number = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::int32_t x, y, width, height;
    double scale;
    Lines calls;
  } cases[] = {
      {"first placing",
       100,
       60,
       400,
       200,
       3.0,
       {"zoom price 1.500000", "hide price", "move price 50 30", "resize exactly price 200 100", "show price",
        "move price 50 30"}},
      {"the same place",
       100,
       60,
       400,
       200,
       3.0,
       {"zoom price 1.500000", "move price 50 30", "resize exactly price 200 100", "show price"}},
      // No zoom that is no number, and never an empty window.
      {"a zoom that is no number",
       100,
       60,
       1,
       0,
       no_number,
       {"hide price", "move price 50 30", "resize exactly price 1 1", "show price", "move price 50 30"}},
      {"a zoom of nothing", 100, 60, 1, 0, 0.0, {"move price 50 30", "resize exactly price 1 1", "show price"}},
  };
  EXPECT_EQ(run_shell({[&](DesktopShell& shell) {
              desktop_.take_calls();
              for (const Case& c : cases) {
                shell.place_price_window(c.x, c.y, c.width, c.height, c.scale);
                EXPECT_EQ(desktop_.take_calls(), c.calls) << c.what;
              }
              shell.park_price_window();
              shell.put_price_above_game(42);
              EXPECT_EQ(desktop_.take_calls(), (Lines{"hide price", "not above price", "stack above price 42"}));
            }}),
            kExitOk);
}

TEST_F(ShellLogic, ThePagesComeBackTogetherOnceAndNotAgainRightAfter) {
  EXPECT_EQ(run_shell({[&](DesktopShell&) {
                         desktop_.take_calls();
                         // One process ends: its views hear of it one after another.
                         for (std::string_view label : {kOverlayWindow, kMainWindow, kPriceWindow}) {
                           desktop_.news.view_ended(label);
                         }
                         EXPECT_TRUE(desktop_.take_calls().empty());
                       },
                       [&](DesktopShell&) {
                         // The main page first, the others beside it afterwards.
                         EXPECT_EQ(desktop_.take_calls(), (Lines{"reload main", "reload overlay", "reload price"}));
                         desktop_.news.view_ended(kMainWindow);
                       },
                       [&](DesktopShell&) { EXPECT_TRUE(desktop_.take_calls().empty()); }}),
            kExitOk);
}

TEST_F(ShellLogic, TheTrayHasTheItemsAndTheProgramsOwnIconFolder) {
  const std::filesystem::path theme = home_.path() / "icons";
  EXPECT_EQ(run_shell({[&](DesktopShell& shell) {
                         ASSERT_TRUE(desktop_.tray);
                         EXPECT_EQ(desktop_.tray->icon_name, kIconName);
                         EXPECT_EQ(desktop_.tray->theme_folder, theme.string());
                         Lines ids;
                         for (const TrayEntry& item : desktop_.tray->items) ids.push_back(item.id);
                         Lines wanted;
                         for (const auto& item : kTrayItems) wanted.emplace_back(item.id);
                         EXPECT_EQ(ids, wanted);
                         EXPECT_EQ(shell.tray_texts(), tray_item_texts(*shell.state()));
                         // Its show item brings the hidden main window back.
                         desktop_.hide(kMainWindow);
                         desktop_.tray->on_click("show");
                       },
                       [&](DesktopShell&) { EXPECT_TRUE(desktop_.visible(kMainWindow)); }}),
            kExitOk);
  // The pictures the desktop drew, at each size.
  for (int size : kIconSizes) {
    const auto png = theme / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                     (std::string(kIconName) + ".png");
    EXPECT_EQ(testing::file_bytes(png), "png " + std::to_string(size)) << size;
  }
}

TEST_F(ShellLogic, AStopRequestQuitsAsTheTrayDoes) {
  bool after = false;
  EXPECT_EQ(run_shell({[&](DesktopShell& shell) {
                         desktop_.ask_to_stop();
                         EXPECT_TRUE(shell.state()->quitting.load());
                       },
                       [&](DesktopShell&) { after = true; }}),
            kExitOk);
  EXPECT_FALSE(after);
}

// The answer a page call got.
struct RecordedReply : PageReply {
  std::optional<std::string> answered;
  std::optional<std::string> refused;
  void answer(std::string json_text) override { answered = std::move(json_text); }
  void refuse(std::string text) override { refused = std::move(text); }
};

TEST(PageSite, CallsAreServedOnlyForTheProgramsPagesAndUnknownOnesAnswerAnError) {
  std::vector<std::string> served;
  CommandHandler handler = [&](CommandCall call) {
    if (call.name != "known") return false;
    served.push_back(call.window);
    call.respond(CommandAnswer::json("7"));
    return true;
  };
  const PageSite site = page_site(&handler);
  const std::string page = page_uri("index.html");
  const std::string call = R"({"id":3,"name":"known","args":{}})";
  const std::string unknown = R"({"id":4,"name":"nope","args":{}})";
  struct Case {
    const char* what;
    std::string shown;
    std::optional<std::string> text;
    std::optional<std::string> answered;
    std::optional<std::string> refused;
    Lines served;  // the windows the handler served
  } cases[] = {
      {"a call from a page", page, call, page_answer(3, CommandAnswer::json("7")), std::nullopt, {"price"}},
      {"an unknown command",
       page,
       unknown,
       page_answer(4, CommandAnswer::error(command_not_found_text("nope"))),
       std::nullopt,
       {}},
      {"a page elsewhere", "http://127.0.0.1:9/index.html", call, std::nullopt, std::string(kPageRefusedText), {}},
      {"a picture of the program", page_uri("logo.svg"), call, std::nullopt, std::string(kPageRefusedText), {}},
      {"no text", page, std::nullopt, std::nullopt, std::string(kPageRefusedText), {}},
  };
  for (const Case& c : cases) {
    served.clear();
    auto reply = std::make_shared<RecordedReply>();
    site.on_call("price", c.shown, c.text ? std::optional<std::string_view>(*c.text) : std::nullopt, reply);
    EXPECT_EQ(reply->answered, c.answered) << c.what;
    EXPECT_EQ(reply->refused, c.refused) << c.what;
    EXPECT_EQ(served, c.served) << c.what;
  }
  // What the page cannot read is refused with the reader's own words.
  auto reply = std::make_shared<RecordedReply>();
  site.on_call("main", page, std::string_view("not json"), reply);
  EXPECT_FALSE(reply->answered);
  EXPECT_EQ(reply->refused, read_page_call("not json").error());
}

TEST(PageSite, PastedPicturesReachOnlyTheProgramsPages) {
  const PageSite site = page_site(nullptr);
  EXPECT_TRUE(site.pasted_picture(page_uri("index.html"), "image/png", "\x89PNG"));
  EXPECT_FALSE(site.pasted_picture("http://127.0.0.1:9/index.html", "image/png", "\x89PNG"));
  EXPECT_FALSE(site.pasted_picture(page_uri("logo.svg"), "image/png", "\x89PNG"));
  EXPECT_TRUE(site.may_show(page_uri("price.html")));
  EXPECT_FALSE(site.may_show("file:///etc/hostname"));
}

}  // namespace
}  // namespace brindlet
