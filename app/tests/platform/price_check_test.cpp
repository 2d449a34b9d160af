// The price check in the whole program, run in this process on a private X
// session: the stand-in game in front with a rare under the cursor, the
// trade site on 127.0.0.1 serving the real static data and listings, and
// another program owning the CLIPBOARD. From the price shortcut to the
// whisper in the game's chat, and the price window around the game: its
// clickable areas, a click in the game, a pinned card with the game
// minimised, and typing. Then the card as the player tunes it, with clicks
// and keys on its real elements: the ribbon that keeps a search, a limit
// typed before searching again, and the waystone mods the player avoids.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "fake_trade_site.h"
#include "platform/linux/desktop_parts.h"
#include "platform/linux/x11_platform.h"
#include "support/game_front.h"
#include "support/gtk_shell.h"
#include "support/item_copies.h"
#include "support/program_home.h"
#include "support/shared_trade_data.h"
#include "support/standin_game.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/web_test.h"
#include "support/x_clipboard.h"
#include "support/x_observer.h"
#include "support/x_session.h"
#include "trade/placement.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using fake_trade::Endpoint;
using fake_trade::FakeTradeSite;
using nlohmann::json;
using testing::at_scale;
using testing::describe;
using testing::png_picture;
using testing::pump_for;
using testing::pump_until;
using testing::run_js;
using testing::same_region;
using testing::wait_loaded;
using testing::XObserver;

constexpr int kGameWidth = 1600, kGameHeight = 900;
// Long enough for a busy machine; the trade site's first rule lets one
// search through every 6 s, which a second search waits out.
constexpr int kWait = testing::kLongWait;
constexpr int kSecondSearchWait = 6000 + kWait;

// The text with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

Window xid(GtkWindow* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))); }

// Waits, running the main loop, for a line of the game starting with
// `prefix` after its first `from` lines; answers it.
std::optional<std::string> game_line(const testing::StandinGame& game, const std::string& prefix, std::size_t from,
                                     int ms = kWait) {
  std::optional<std::string> found;
  pump_until(
      [&] {
        auto lines = game.lines();
        for (std::size_t i = from; i < lines.size() && !found; ++i) {
          if (lines[i].starts_with(prefix)) found = lines[i];
        }
        return found.has_value();
      },
      ms);
  return found;
}

// Whether the stand-in has already reported a line starting with `prefix`
// after its first `from` lines; waits for nothing.
bool game_has_said(const testing::StandinGame& game, const std::string& prefix, std::size_t from) {
  auto lines = game.lines();
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i].starts_with(prefix)) return true;
  }
  return false;
}

// What the price page shows of its card beside what the view of the
// `price_view` command says it should show, through the page's own display
// functions: the title's lines, the estimate's money text, the sellers' rows
// (price text, seller) in the table's first order, and the whisper of the
// first row.
constexpr const char* kCardBesideView = R"js(
  const v = await __BRINDLET__.core.invoke('price_view');
  const c = v.checks.find((check) => check.id === v.active);
  const text = (node) => (node ? node.textContent : null);
  const shown = {
    names: [...document.querySelectorAll('#names > div')].map(text),
    price: text(document.querySelector('#summary .price span')),
    rows: [...document.querySelectorAll('#sellers .ask')].map((a) => [text(a.querySelector('.cut')), text(a.querySelector('.seller'))]),
  };
  if (!c || c.state !== 'found') return { shown, want: null };
  const order = c.listings.filter((l) => l.price).concat(c.listings.filter((l) => !l.price));
  const rows = order.slice(0, PriceSellers.ROWS - (v.sellers ? 1 : 0));
  const want = {
    names: [c.title.name, c.title.base].filter((t) => t),
    price: c.estimate ? money(c.estimate.price, c.currencies).text : null,
    rows: rows.map((l) => [l.price ? money(l.price, c.currencies).text : tr('No price'), v.sellers ? l.seller : null]),
  };
  return { shown, want, whisper: rows.length ? rows[0].whisper : null, open: $('card').classList.contains('open') };
)js";

// The program, the stand-in game and the other X clients of one test.
struct Scene {
  Scene(GtkShell& shell, XObserver& x) : shell(shell), x(x) {}

  GtkShell& shell;
  XObserver& x;
  std::shared_ptr<Shared> state = shell.state();
  Window window = xid(shell.window("price"));
  WebKitWebView* page = shell.view("price");
  std::unique_ptr<testing::StandinGame> game;
  std::unique_ptr<X11Platform> platform = X11Platform::open();
  ScreenPoint origin{};         // of the game's client area
  WindowPlacement placement{};  // where a check from the right half puts the window

  json view() const {
    auto answer = run_js(page, "return await __BRINDLET__.core.invoke('price_view');");
    return answer.ok ? json::parse(answer.value, nullptr, false) : json();
  }
  json card() const {
    auto answer = run_js(page, kCardBesideView);
    return answer.ok ? json::parse(answer.value, nullptr, false) : json();
  }
  bool in_place() const {
    return x.viewable(window) && x.origin(window) == std::make_pair(placement.x, placement.y) &&
           x.size(window) == std::make_pair(static_cast<int>(placement.width), static_cast<int>(placement.height));
  }
  std::string where() const {
    auto [left, top] = x.origin(window);
    auto [width, height] = x.size(window);
    return std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + "x" +
           std::to_string(height) + (x.viewable(window) ? " shown" : " not shown");
  }

  // The game in front, known to the program, and the price shortcut taken.
  bool game_in_front() {
    if (!game || !platform) return false;
    const auto client = testing::game_in_front(*platform, *state, x, game->window(), XK_d, ControlMask, kWait);
    if (!client) return false;
    origin = *client;
    const double right_half = origin.x + kGameWidth * 3.0 / 4;
    placement = price_window_placement(
        ClientArea{static_cast<double>(origin.x), static_cast<double>(origin.y), kGameWidth, kGameHeight}, right_half);
    return true;
  }

  // The player's press of the price shortcut with the cursor on the game's
  // right half.
  void press_price_shortcut() {
    x.move_pointer(origin.x + kGameWidth * 3 / 4, origin.y + kGameHeight / 2);
    x.press_chord({XK_Control_L, XK_d});
  }

  bool click_until(int left, int top, const std::function<bool()>& seen) {
    return testing::click_until(x, left, top, seen, kWait);
  }

  // Answers the script `body` run in the price page, parsed.
  json page_value(const std::string& body) const {
    auto answer = run_js(page, body);
    return answer.ok ? json::parse(answer.value, nullptr, false) : json();
  }

  // The centre of the page's element `node` (a script expression) on the
  // screen, once it stands still in view; none when the page has no such
  // element. Page pixels are at the window's scale.
  std::optional<std::pair<int, int>> on_screen(const std::string& node) const {
    return testing::element_centre([&](const std::string& body) { return page_value(body); }, node, false, x, window,
                                   placement.scale, kWait);
  }

  // The player's click on the page's element `node`.
  bool click_on(const std::string& node) {
    auto at = on_screen(node);
    if (!at) {
      ADD_FAILURE() << "the page shows no " << node;
      return false;
    }
    x.click(at->first, at->second);
    return true;
  }

  // Keys pressed for each digit of `digits`, into whatever has the focus.
  void type_digits(const std::string& digits) {
    for (char c : digits) x.press_chord({static_cast<KeySym>(XK_0 + (c - '0'))});
  }

  fs::path data_folder() const { return state->settings.settings_path.parent_path(); }

  // A check of the game's item shown found in its card, the window where
  // the check placed it. With `earlier`, the id of a check shown before,
  // the found check is another one, first and active; its search may wait
  // out the trade site's rate rule.
  bool found_card(const json& earlier = json()) {
    std::size_t from = game->line_count();
    press_price_shortcut();
    if (!game_line(*game, "copy advanced", from)) {
      ADD_FAILURE() << "the game was not asked for its advanced copy";
      return false;
    }
    if (!pump_until(
            [&] {
              json v = view();
              if (!v.is_object() || v["checks"].empty()) return false;
              const json& shown = v["checks"][0];
              return (earlier.is_null() ? v["checks"].size() == 1 : shown["id"] != earlier) &&
                     shown["id"] == v["active"] && shown["state"] == "found";
            },
            earlier.is_null() ? kWait : kSecondSearchWait)) {
      ADD_FAILURE() << "no found check: " << view().dump();
      return false;
    }
    if (!pump_until([&] { return in_place(); }, kWait)) {
      ADD_FAILURE() << "the window stands at " << where();
      return false;
    }
    json shown;
    if (!pump_until(
            [&] {
              shown = card();
              return shown.is_object() && shown["want"].is_object() && shown["open"] == true &&
                     shown["shown"] == shown["want"];
            },
            kWait)) {
      ADD_FAILURE() << "the card shows " << shown.dump();
      return false;
    }
    return true;
  }
};

class PriceCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  void SetUp() override {
    BRINDLET_NEEDS_SHARED_DATA();
    testing::serve_english_trade_data(site_);
    setenv("BRINDLET_TRADE_SITE", site_.base().c_str(), 1);
    item_ = root_ / "rare.txt";
    std::ofstream(item_, std::ios::binary) << testing::kRareBodyArmour;
  }

  // Runs the program in this process with the game started beside it;
  // `script` runs once the game is in front, then the program quits.
  void run_program(const std::function<void(Scene&)>& script) {
    XObserver x;
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      EXPECT_TRUE(wait_loaded(shell.view("main")));
      EXPECT_TRUE(wait_loaded(shell.view("price")));
      Scene scene(shell, x);
      scene.game = std::make_unique<testing::StandinGame>(
          testing::StandinGame::Options{"PathOfExile.exe", {"--size", "1600x900", "--item", item_.string()}});
      if (scene.game_in_front()) {
        script(scene);
      } else {
        ADD_FAILURE() << "the game did not come to the front with the price shortcut taken";
      }
      scene.game.reset();
      shell.on_tray_menu("quit");
    };
    EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
  }

  FakeTradeSite site_;
  testing::ProgramHome home_{"price-check", testing::ProgramHome::Cache::own};
  const fs::path root_ = home_.root();
  fs::path item_;
};

TEST_F(PriceCheck, FromTheShortcutToTheWhisperTheClipboardStaysThePlayers) {
  const std::string text = "the player's note", picture = png_picture();
  run_program([&](Scene& s) {
    testing::ClipboardOwner player(text, picture);
    ASSERT_TRUE(player.owns());
    const std::size_t from = s.game->line_count();
    ASSERT_TRUE(s.found_card());
    EXPECT_FALSE(game_has_said(*s.game, "copy plain", from));

    // The card: the rare's name and base, its estimate and its sellers.
    json shown = s.card();
    EXPECT_EQ(shown["shown"]["names"], json::array({"Dragon Shelter", "Sacrificial Regalia"}));
    EXPECT_TRUE(shown["want"]["price"].is_string()) << shown.dump();
    EXPECT_FALSE(shown["want"]["rows"].empty()) << shown.dump();
    json view = s.view();
    ASSERT_EQ(view["checks"][0]["listings"].size(), 7u) << view.dump();

    // The site: the four kinds of static data, one search, one fetch of the
    // seven listings.
    std::vector<std::string> data;
    for (const auto& r : site_.requests(Endpoint::data)) data.push_back(r.method + " " + r.target);
    EXPECT_EQ(data, (std::vector<std::string>{"GET /api/trade2/data/leagues", "GET /api/trade2/data/items",
                                              "GET /api/trade2/data/stats", "GET /api/trade2/data/static"}));
    EXPECT_EQ(site_.requests(Endpoint::search).size(), 1u);
    auto fetches = site_.requests(Endpoint::fetch);
    ASSERT_EQ(fetches.size(), 1u);
    std::string ids = fetches[0].target.substr(std::string("/api/trade2/fetch/").size());
    ids = ids.substr(0, ids.find('?'));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ',') + 1, 7) << fetches[0].target;

    // The player's clipboard is served again, text and picture alike.
    auto players = [&] {
      auto targets = testing::clipboard_targets();
      return std::find(targets.begin(), targets.end(), "UTF8_STRING") != targets.end() &&
             std::find(targets.begin(), targets.end(), "image/png") != targets.end() &&
             testing::read_clipboard("UTF8_STRING") == text && testing::read_clipboard("image/png") == picture;
    };
    EXPECT_TRUE(pump_until(players, kWait)) << testing::read_clipboard("UTF8_STRING").value_or("(none)");

    // The first row's visit button writes its whisper into the game's chat;
    // then the clipboard is the player's again.
    ASSERT_TRUE(shown["whisper"].is_string()) << shown.dump();
    const std::string whisper = shown["whisper"];
    std::size_t before_visit = s.game->line_count();
    ASSERT_TRUE(run_js(s.page, "document.querySelector('#sellers .visit').click(); return true;").ok);
    ASSERT_TRUE(game_line(*s.game, "chat open", before_visit));
    auto pasted = game_line(*s.game, "paste ", before_visit);
    EXPECT_EQ(pasted.value_or("(no paste)"), "paste " + whisper);
    EXPECT_TRUE(pump_until(players, kWait)) << testing::read_clipboard("UTF8_STRING").value_or("(none)");

    // A second press on the same item searches again in the same card.
    const std::size_t second = s.game->line_count();
    s.press_price_shortcut();
    EXPECT_TRUE(game_line(*s.game, "copy advanced", second));
    EXPECT_TRUE(pump_until([&] { return site_.requests(Endpoint::search).size() == 2; }, kSecondSearchWait));
    EXPECT_TRUE(pump_until(
        [&] {
          json v = s.view();
          return v.is_object() && v["checks"].size() == 1 && v["checks"][0]["state"] == "found";
        },
        kWait))
        << s.view().dump();
    EXPECT_EQ(s.view()["checks"].size(), 1u);
    EXPECT_TRUE(pump_until(players, kWait));
  });
}

TEST_F(PriceCheck, ThePagesAreasAreTheWindowsClickableShapeAtThePlacementsScale) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.found_card());
    const double scale = s.placement.scale;
    ASSERT_NE(scale, 1.0);

    // The page's own sizing: its tiles and its open card.
    json boxes;
    std::vector<XObserver::Rect> drawn;
    EXPECT_TRUE(pump_until(
        [&] {
          auto answer = run_js(s.page, R"js(
        const box = (n) => [n.offsetLeft, n.offsetTop, n.offsetWidth, n.offsetHeight];
        const card = $('card');
        return [...$('rail').children].map(box).concat([[card.offsetLeft, 0, card.offsetWidth, card.offsetHeight]]);
      )js");
          boxes = json::parse(answer.value, nullptr, false);
          drawn.clear();
          for (const auto& b : boxes) drawn.push_back(at_scale(b[0], b[1], b[2], b[3], scale));
          return same_region(s.x.shape(s.window, ShapeInput), drawn);
        },
        kWait))
        << "page " << boxes.dump() << " wants " << describe(drawn) << ", the window has "
        << describe(s.x.shape(s.window, ShapeInput));

    struct Case {
      const char* name;
      const char* areas;
      std::vector<XObserver::Rect> region;
    };
    const Case cases[] = {
        {"a tile beside the card",
         "[[0, 12, 173, 60], [173, 0, 474, 318]]",
         {at_scale(0, 12, 173, 60, scale), at_scale(173, 0, 474, 318, scale)}},
        {"edges between pixels", "[[10.5, 3.3, 100.2, 41.7]]", {at_scale(10.5, 3.3, 100.2, 41.7, scale)}},
        {"nothing drawn", "[]", {}},
    };
    // The card at rest: no animation left whose end fits the window again.
    EXPECT_TRUE(pump_until(
        [&] { return run_js(s.page, "return $('card').getAnimations({ subtree: true }).length;").value == "0"; },
        kWait));
    pump_for(300);

    // The page fits the window again whenever its card settles (an
    // animation that ends late on a busy machine does so after the areas
    // below were sent), so each case's areas are sent again until the
    // window takes them.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto sent_at = std::chrono::steady_clock::time_point{};
      EXPECT_TRUE(pump_until(
          [&] {
            if (same_region(s.x.shape(s.window, ShapeInput), c.region) &&
                same_region(s.x.shape(s.window, ShapeBounding), c.region)) {
              return true;
            }
            if (std::chrono::steady_clock::now() - sent_at > std::chrono::seconds(1)) {
              auto sent = run_js(s.page, std::string("return await __BRINDLET__.core.invoke('price_fit', { areas: ") +
                                             c.areas + " });");
              EXPECT_TRUE(sent.ok) << sent.value;
              sent_at = std::chrono::steady_clock::now();
            }
            return false;
          },
          kWait))
          << "want " << describe(c.region) << ", the window has " << describe(s.x.shape(s.window, ShapeInput));
    }

    // Areas that are not four numbers each are refused and change nothing.
    auto refused = run_js(s.page, "return await __BRINDLET__.core.invoke('price_fit', { areas: [[1, 2, 3]] });");
    EXPECT_FALSE(refused.ok);
    pump_for(300);
    EXPECT_TRUE(s.x.shape(s.window, ShapeInput).empty()) << describe(s.x.shape(s.window, ShapeInput));
  });
}

TEST_F(PriceCheck, AClickInTheGameHidesTheWindowAndTheGameStaysActive) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.found_card());
    // On the game's left half, far from the window beside its right panel.
    EXPECT_TRUE(s.click_until(s.origin.x + kGameWidth / 4, s.origin.y + kGameHeight / 2, [&] {
      return !s.x.viewable(s.window);
    })) << s.where();
    EXPECT_EQ(s.x.active(), s.game->window());
    json view = s.view();
    EXPECT_EQ(view["shown"], "hidden") << view.dump();
    EXPECT_TRUE(view["checks"].empty()) << view.dump();
  });
}

TEST_F(PriceCheck, APinnedCardLeavesWithTheMinimisedGameAndComesBackInPlace) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.found_card());
    ASSERT_TRUE(run_js(s.page, "document.getElementById('pin').click(); return true;").ok);
    ASSERT_TRUE(pump_until([&] { return s.view()["checks"][0]["pinned"] == true; }, kWait)) << s.view().dump();

    s.game->send("minimize");
    EXPECT_TRUE(pump_until([&] { return !s.x.viewable(s.window); }, kWait)) << s.where();
    json view = s.view();
    EXPECT_EQ(view["checks"].size(), 1u) << view.dump();

    s.platform->bring_to_front(s.game->window());
    EXPECT_TRUE(pump_until([&] { return s.x.active() == s.game->window() && s.in_place(); }, kWait)) << s.where();
    EXPECT_EQ(s.view()["shown"], "card");
  });
}

TEST_F(PriceCheck, TypingMakesTheWindowActiveAndStoppingGivesTheGameBack) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.found_card());
    EXPECT_EQ(s.x.active(), s.game->window());
    EXPECT_FALSE(s.x.takes_focus(s.window));

    ASSERT_TRUE(run_js(s.page, "return await __BRINDLET__.core.invoke('price_typing', { on: true });").ok);
    EXPECT_TRUE(pump_until([&] { return s.x.active() == s.window; }, kWait)) << "active " << s.x.active();
    EXPECT_TRUE(s.x.viewable(s.window));

    ASSERT_TRUE(run_js(s.page, "return await __BRINDLET__.core.invoke('price_typing', { on: false });").ok);
    EXPECT_TRUE(pump_until([&] { return s.x.active() == s.game->window(); }, kWait)) << "active " << s.x.active();
    EXPECT_TRUE(pump_until([&] { return !s.x.takes_focus(s.window); }, kWait));
    // Given back, the card stays.
    EXPECT_TRUE(s.in_place()) << s.where();
  });
}

TEST_F(PriceCheck, TheRibbonKeepsTheSearchAndAgainMovesItToRecent) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.found_card());
    const json search = s.view()["checks"][0]["search"];
    ASSERT_TRUE(search.is_object());
    const fs::path file = s.data_folder() / "searches.json";
    const std::string ribbon = "document.getElementById('save')";
    auto pressed = [&] { return s.page_value("return " + ribbon + ".getAttribute('aria-pressed');"); };
    json stored;
    // The answer of the check is in Recent before the player keeps it.
    ASSERT_TRUE(pump_until(
        [&] {
          stored = testing::json_file(file);
          return stored.is_object() && stored["recent"].size() == 1 && stored["saved"].empty();
        },
        kWait))
        << stored.dump();
    ASSERT_TRUE(pump_until([&] { return pressed() == "false"; }, kWait)) << pressed().dump();

    ASSERT_TRUE(s.click_on(ribbon));
    EXPECT_TRUE(pump_until(
        [&] {
          stored = testing::json_file(file);
          return stored.is_object() && stored["saved"].size() == 1;
        },
        kWait))
        << stored.dump();
    ASSERT_EQ(stored["saved"].size(), 1u) << stored.dump();
    EXPECT_EQ(stored["saved"][0]["search"], search);
    EXPECT_EQ(stored["saved"][0]["item"]["name"], "Dragon Shelter");
    // Kept from the recent entry, with the answer the check got.
    EXPECT_TRUE(stored["saved"][0]["last"].is_object()) << stored.dump();
    EXPECT_EQ(stored["saved"][0]["last"], stored["recent"][0]["last"]);
    EXPECT_TRUE(pump_until([&] { return pressed() == "true"; }, kWait)) << pressed().dump();

    // The ribbon again: Saved is empty and Recent holds the search.
    ASSERT_TRUE(s.click_on(ribbon));
    EXPECT_TRUE(pump_until(
        [&] {
          stored = testing::json_file(file);
          return stored.is_object() && stored["saved"].empty();
        },
        kWait))
        << stored.dump();
    ASSERT_EQ(stored["recent"].size(), 1u) << stored.dump();
    EXPECT_EQ(stored["recent"][0]["search"], search);
    EXPECT_EQ(stored["recent"][0]["item"]["name"], "Dragon Shelter");
    EXPECT_TRUE(pump_until([&] { return pressed() == "false"; }, kWait)) << pressed().dump();

    json past = s.page_value("return await __BRINDLET__.core.invoke('price_past');");
    ASSERT_TRUE(past.is_object()) << past.dump();
    EXPECT_TRUE(past["saved"].empty()) << past.dump();
    ASSERT_EQ(past["recent"].size(), 1u) << past.dump();
    EXPECT_EQ(past["recent"][0]["name"], "Dragon Shelter");
    EXPECT_EQ(past["recent"][0]["saved"], false);
    EXPECT_EQ(past["unsaved"], false);
  });
}

TEST_F(PriceCheck, ALimitTypedOnTheCardGoesWithTheNextSearch) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.found_card());
    // A stat row of one trade stat that counts upward; its first box is
    // the lowest value.
    json row = s.page_value(R"js(
      const v = await __BRINDLET__.core.invoke('price_view');
      const stats = v.checks.find((c) => c.id === v.active).search.stats;
      const node = [...document.querySelectorAll('#filters .stats .filter')].find((r) => {
        const stat = stats[Number(r.dataset.place)];
        return stat && stat.enabled && !stat.lower && stat.ids.length === 1 && r.querySelector('.limits input');
      });
      if (!node) return null;
      const stat = stats[Number(node.dataset.place)];
      return { place: node.dataset.place, id: stat.ids[0], min: stat.min === undefined ? null : stat.min };
    )js");
    ASSERT_TRUE(row.is_object()) << s.view().dump();
    const std::string id = row["id"], typed = row["min"] == 61 ? "62" : "61";
    const std::string box = "document.querySelector('#filters .stats .filter[data-place=\"" +
                            row["place"].get<std::string>() + "\"] .limits input')";

    // A click in the box makes the window take the keys; the player types
    // over what it holds.
    ASSERT_TRUE(s.click_on(box));
    ASSERT_TRUE(pump_until([&] { return s.x.active() == s.window; }, kWait)) << "active " << s.x.active();
    s.x.press_chord({XK_Control_L, XK_a});
    s.type_digits(typed);
    EXPECT_TRUE(pump_until([&] { return s.page_value("return " + box + ".value;") == typed; }, kWait))
        << s.page_value("return " + box + ".value;").dump();

    ASSERT_TRUE(s.click_on("document.getElementById('again')"));
    ASSERT_TRUE(pump_until([&] { return site_.requests(Endpoint::search).size() == 2; }, kSecondSearchWait));
    auto min_sent = [&](const std::string& body) {
      json query = json::parse(body, nullptr, false);
      if (!query.is_object()) return json("(not JSON)");
      for (const auto& group : query["query"]["stats"]) {
        for (const auto& filter : group.value("filters", json::array())) {
          if (filter.value("id", "") == id) return filter.value("value", json::object()).value("min", json());
        }
      }
      return json("(not sent)");
    };
    auto searches = site_.requests(Endpoint::search);
    EXPECT_EQ(min_sent(searches[0].body), row["min"]) << searches[0].body;
    EXPECT_EQ(min_sent(searches[1].body), std::stoi(typed)) << searches[1].body;
    // The card's check took the search it sent.
    const std::size_t place = std::stoul(row["place"].get<std::string>());
    EXPECT_TRUE(pump_until(
        [&] {
          json v = s.view();
          return v.is_object() && v["checks"].size() == 1 && v["checks"][0]["state"] == "found" &&
                 v["checks"][0]["search"]["stats"][place]["min"] == std::stoi(typed);
        },
        kWait))
        << s.view().dump();
  });
}

TEST_F(PriceCheck, AWaystoneModClickedIsAvoidedAndMarkedOnTheNextWaystone) {
  const std::string copy = testing::shared_test_file("items/copies/English/waystone-rare.txt");
  std::ofstream(item_, std::ios::binary | std::ios::trunc) << copy;
  // Another waystone of the kind, its mods rolled otherwise.
  const fs::path other = root_ / "waystone.txt";
  std::ofstream(other, std::ios::binary) << replaced(replaced(copy, "85% increased Rarity", "62% increased Rarity"),
                                                     "10% increased Quantity", "7% increased Quantity");
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.found_card());
    const json first = s.view()["checks"][0];
    ASSERT_TRUE(first["waystone"].is_array()) << first.dump();
    std::string key;
    for (const auto& line : first["waystone"]) {
      const std::string text = line.value("text", "");
      if (text.find("increased Rarity of Items") != std::string::npos) key = line.value("key", "");
    }
    ASSERT_FALSE(key.empty()) << first["waystone"].dump();

    // What the page shows: the heading, and which of the mods' buttons
    // stand pressed.
    constexpr const char* kShown = R"js(
      const area = document.getElementById('mods');
      const heading = area.querySelector('.count');
      return {
        hidden: area.hidden,
        heading: heading ? heading.textContent : null,
        buttons: area.querySelectorAll('button.mod').length,
        pressed: [...area.querySelectorAll('button.mod')].filter((b) => b.getAttribute('aria-pressed') === 'true')
          .map((b) => b.dataset.key),
        check: PriceState.shownId,
      };
    )js";
    const json none = {{"hidden", false},
                       {"heading", "No mods you avoid"},
                       {"buttons", first["waystone"].size()},
                       {"pressed", json::array()},
                       {"check", first["id"]}};
    json shown;
    ASSERT_TRUE(pump_until([&] { return (shown = s.page_value(kShown)) == none; }, kWait)) << shown.dump();

    ASSERT_TRUE(s.click_on(
        "[...document.querySelectorAll('#mods button.mod')].find((b) => b.dataset.key === " + json(key).dump() + ")"));
    const fs::path config = s.data_folder() / "config.json";
    json settings;
    EXPECT_TRUE(pump_until(
        [&] {
          settings = testing::json_file(config);
          return settings.is_object() && settings["price"]["avoid"] == json::array({key});
        },
        kWait))
        << settings.dump();
    json one = none;
    one["heading"] = "1 mod you avoid";
    one["pressed"] = json::array({key});
    EXPECT_TRUE(pump_until([&] { return (shown = s.page_value(kShown)) == one; }, kWait)) << shown.dump();

    // The next waystone: a check of its own, the same mod marked.
    ASSERT_TRUE(s.game->item(other.string()));
    ASSERT_TRUE(s.found_card(first["id"]));
    const json next = s.view()["checks"][0];
    ASSERT_NE(next["id"], first["id"]);
    EXPECT_NE(next["waystone"], first["waystone"]);
    one["check"] = next["id"];
    one["buttons"] = next["waystone"].size();
    EXPECT_TRUE(pump_until([&] { return (shown = s.page_value(kShown)) == one; }, kWait)) << shown.dump();
  });
}

}  // namespace
}  // namespace brindlet
