// The overlay tools in the whole program, run in this process on a private
// X session beside the stand-in game: the overlay key's editing mode with
// its clickable shape, its "Done" and a drag of the block; a note with a
// picture written in the Tools tab, shown over the game by the notes key and
// back after a restart; the stash panel typing a search into the game's
// stash box while the player's CLIPBOARD is kept; and the run recap that the
// game's log and an idle player bring up. What the player does is checked
// where it lands: config.json, notes.json and the picture folder, the
// stand-in's lines, the overlay's X shape and the CLIPBOARD.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "overlay/overlay_part.h"
#include "platform/linux/desktop_parts.h"
#include "platform/linux/x11_platform.h"
#include "settings/settings.h"
#include "support/compositor.h"
#include "support/game_front.h"
#include "support/gtk_shell.h"
#include "support/program_home.h"
#include "support/shared_trade_data.h"
#include "support/standin_game.h"
#include "support/test_files.h"
#include "support/web_test.h"
#include "support/x_clipboard.h"
#include "support/x_observer.h"
#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <glib.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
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
// The overlay draws the page at the game's height over 1080 pixels.
constexpr double kZoom = kGameHeight / 1080.0;
// Long enough for a busy machine under the sanitizers: only a broken run reaches it.
constexpr int kWait = testing::kLongWait;
// The recap comes after 30 s without input; the wait allows for that.
constexpr int kRecapWait = 30000 + kWait;
constexpr unsigned kCtrlShift = ControlMask | ShiftMask;

Window xid(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

// The page's fitted areas at the overlay's zoom, as the window holds them.
std::vector<XObserver::Rect> at_zoom(const json& areas, double zoom) {
  std::vector<XObserver::Rect> out;
  if (!areas.is_array()) return out;
  for (const auto& a : areas) {
    XObserver::Rect r = at_scale(a[0], a[1], a[2], a[3], zoom);
    if (r.width > 0 && r.height > 0) out.push_back(r);
  }
  return out;
}

// Names the parts of a page by what the player reads; put before each
// script. `named` finds the shown controls whose label or text is the text,
// under `root`; `put` types a text into a box as the player does.
constexpr const char* kPage = R"js(
  const says = (node) => (node ? (node.textContent || '').replace(/\s+/g, ' ').trim() : '');
  const shown = (node) => Boolean(node) && !node.closest('[hidden], [inert]') && getComputedStyle(node).visibility === 'visible';
  const controls = (root) => [...root.querySelectorAll('button, [role="button"], input, textarea')].filter(shown);
  const named = (text, root = document) => controls(root)
    .filter((n) => n.getAttribute('aria-label') === text || n.dataset.tip === text || says(n) === text);
  const put = (box, text) => { box.value = text; box.dispatchEvent(new Event('input', { bubbles: true })); };
  const has = (name) => document.body.classList.contains(name);
)js";

// The search the stash panel's "Life" chip makes: one row, no bounds.
const json kLifeRow = {{"text", "+# to maximum Life"}, {"min", nullptr}, {"max", nullptr}, {"not", false}};
const json kFireRow = {{"text", "+#% to Fire Resistance"}, {"min", nullptr}, {"max", nullptr}, {"not", false}};
json search_of(const json& rows) { return {{"name", ""}, {"any", false}, {"rows", rows}}; }

// The program, the stand-in game and the X clients of one run.
struct Scene {
  Scene(GtkShell& shell, XObserver& x, fs::path data) : shell(shell), x(x), data(std::move(data)) {}

  GtkShell& shell;
  XObserver& x;
  fs::path data;
  std::shared_ptr<Shared> state = shell.state();
  WebKitWebView* main = shell.view("main");
  WebKitWebView* overlay = shell.view("overlay");
  std::unique_ptr<testing::StandinGame> game;
  std::unique_ptr<X11Platform> platform = X11Platform::open();

  // Answers the script `body` run in `page` after kPage, parsed; null when
  // the script failed.
  json value(WebKitWebView* page, const std::string& body) const {
    return testing::page_value(page, std::string(kPage) + body);
  }
  bool until(WebKitWebView* page, const std::string& body, int ms = kWait) const {
    return testing::page_until(page, std::string(kPage) + body, ms);
  }
  // A command's answer, asked from the page as the page asks it.
  json ask(WebKitWebView* page, const std::string& command, const json& args = json()) const {
    return value(page, "return await __BRINDLET__.core.invoke(" + json(command).dump() +
                           (args.is_null() ? "" : ", " + args.dump()) + ");");
  }

  Window overlay_window() const { return xid(shell.window("overlay")); }
  // The part of the overlay's page that the player sees and clicks, for
  // failure messages.
  std::string overlay_text() const {
    return value(overlay, "return [document.body.className, says(document.body).slice(0, 500)];").dump();
  }

  // The game in front, known to the program, and the key taken.
  bool game_in_front(KeySym key, unsigned modifiers) {
    return game && platform &&
           testing::game_in_front(*platform, *state, x, game->window(), key, modifiers, kWait).has_value();
  }

  // The centre of the element `node` (a script expression) of the overlay
  // page on the screen, once it stands still; none when there is none.
  std::optional<std::pair<int, int>> on_overlay(const std::string& node) const {
    return testing::element_centre([&](const std::string& body) { return value(overlay, body); }, node, true, x,
                                   overlay_window(), kZoom, kWait);
  }

  bool click_overlay(const std::string& node) {
    auto at = on_overlay(node);
    if (!at) {
      ADD_FAILURE() << "the overlay shows no " << node << ": " << overlay_text();
      return false;
    }
    // As a player's hand: the pointer comes to rest on it before the click,
    // and moves on a little after it.
    x.move_pointer(at->first, at->second);
    pump_for(300);
    x.click(at->first, at->second);
    pump_for(100);
    x.move_pointer(at->first + 1, at->second + 1);
    return true;
  }

  // The areas the overlay page last sent to be drawn and clicked, and the
  // zoom of the frame the overlay lies in (0 without one).
  std::pair<json, double> fitted() const {
    return state->overlay.overlay_state.with([](const OverlayState& o) {
      json areas = json::array();
      for (const auto& a : o.fit_areas) areas.push_back({a[0], a[1], a[2], a[3]});
      return std::pair{areas, o.overlay_frame ? o.overlay_frame->zoom : 0.0};
    });
  }

  // Whether the overlay's clickable shape becomes what the page last
  // fitted, at the zoom of the frame over the 1600 by 900 game, with the
  // whole of the page's element `id` inside one of the fitted rectangles.
  bool takes_clicks_on(const std::string& id) const {
    json fitted;
    double zoom = 0;
    std::vector<XObserver::Rect> wanted;
    const std::string box = "const r = document.getElementById(" + json(id).dump() + ").getBoundingClientRect();";
    auto holds = [&] {
      return value(overlay, "const areas = " + fitted.dump() + "; " + box +
                                " return areas.some(([x, y, w, h]) => x <= r.left && y <= r.top && x + w >= r.right && "
                                "y + h >= r.bottom);") == true;
    };
    if (pump_until(
            [&] {
              std::tie(fitted, zoom) = this->fitted();
              wanted = at_zoom(fitted, zoom);
              return zoom == kZoom && !wanted.empty() && same_region(x.shape(overlay_window(), ShapeInput), wanted) &&
                     holds();
            },
            kWait)) {
      return true;
    }
    ADD_FAILURE() << "zoom " << zoom << ", page " << fitted.dump() << " wants " << describe(wanted)
                  << ", the window has " << describe(x.shape(overlay_window(), ShapeInput)) << "; " << id << " "
                  << value(overlay, box + " return [r.left, r.top, r.width, r.height];").dump();
    return false;
  }

  // The main window shown with the tab of `name` open.
  bool open_tab(const std::string& name) const {
    return testing::open_main_tab([&](const std::string& body) { return value(main, body); }, name, kWait);
  }
};

class OverlayTools : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  void SetUp() override {
    // Nothing reaches a trade site: the stash texts are built without its
    // mod list.
    setenv("BRINDLET_TRADE_SITE", "http://127.0.0.1:9", 1);
    AppConfig config = default_config();
    config.welcomed = true;
    fs::create_directories(home_.data());
    std::ofstream(home_.data() / "config.json") << config_file_text(config);
  }

  // Runs the program in this process with the game started beside it;
  // `script` runs once both pages are loaded, then the program quits.
  void run_program(const std::function<void(Scene&)>& script) {
    XObserver x;
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      EXPECT_TRUE(wait_loaded(shell.view("main")));
      EXPECT_TRUE(wait_loaded(shell.view("overlay")));
      Scene scene(shell, x, home_.data());
      scene.game = std::make_unique<testing::StandinGame>(
          testing::StandinGame::Options{"PathOfExile_x64.exe", {"--size", "1600x900"}});
      if (scene.game->window() != 0) {
        script(scene);
      } else {
        ADD_FAILURE() << "the game did not start";
      }
      scene.game.reset();
      shell.on_tray_menu("quit");
    };
    EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
  }

  testing::ProgramHome home_{"overlay-tools", testing::ProgramHome::Cache::own};
  const fs::path root_ = home_.root();
};

TEST_F(OverlayTools, TheOverlayKeyEditsTheBlockWhoseShapeTakesTheClicksAndDoneEndsIt) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.game_in_front(XK_9, kCtrlShift)) << "the overlay key is not taken while the game is in front";
    ASSERT_TRUE(s.until(s.overlay, "return has('on') && !has('editing');")) << s.overlay_text();
    // Not editing, nothing on the overlay takes a click.
    EXPECT_TRUE(pump_until([&] { return s.x.shape(s.overlay_window(), ShapeInput).empty(); }, kWait))
        << describe(s.x.shape(s.overlay_window(), ShapeInput));

    s.x.press_chord({XK_Control_L, XK_Shift_L, XK_9});
    ASSERT_TRUE(
        s.until(s.overlay,
                "const panel = document.getElementById('panel');"
                " return has('editing') && !panel.inert && shown(panel) && named(tr('Done'), panel).length === 1;"))
        << s.overlay_text() << (s.x.viewable(s.overlay_window()) ? " shown" : " not shown");
    EXPECT_EQ(s.ask(s.overlay, "overlay_view")["editing"], true);

    // The clickable shape is what the page fitted, at the frame's zoom, and
    // it holds the settings panel.
    EXPECT_TRUE(s.takes_clicks_on("panel"));

    // A drag of the block by the player: its place lands in config.json.
    json before = s.value(s.overlay, R"js(
      const r = document.getElementById('block').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height, room: [innerWidth - r.width, innerHeight - r.height] };
    )js");
    ASSERT_TRUE(before.is_object()) << s.overlay_text();
    auto from = s.on_overlay("document.getElementById('seal')");
    ASSERT_TRUE(from.has_value());
    const int dx = -300, dy = -240;
    s.x.move_pointer(from->first, from->second);
    XTestFakeButtonEvent(s.x.display(), 1, True, CurrentTime);
    XSync(s.x.display(), False);
    pump_for(200);
    for (int step = 1; step <= 10; ++step) {
      s.x.move_pointer(from->first + dx * step / 10, from->second + dy * step / 10);
      pump_for(50);
    }
    pump_for(200);
    XTestFakeButtonEvent(s.x.display(), 1, False, CurrentTime);
    XSync(s.x.display(), False);
    const double want_x = (before["left"].get<double>() + dx / kZoom) / before["room"][0].get<double>();
    const double want_y = (before["top"].get<double>() + dy / kZoom) / before["room"][1].get<double>();
    // One screen pixel either way.
    const double slack_x = 1.5 / kZoom / before["room"][0].get<double>();
    const double slack_y = 1.5 / kZoom / before["room"][1].get<double>();
    json config;
    EXPECT_TRUE(pump_until(
        [&] {
          config = testing::json_file(s.data / "config.json");
          if (!config.is_object() || !config["overlay"]["x"].is_number()) return false;
          return std::abs(config["overlay"]["x"].get<double>() - want_x) <= slack_x &&
                 std::abs(config["overlay"]["y"].get<double>() - want_y) <= slack_y;
        },
        kWait))
        << "want " << want_x << ", " << want_y << "; config.json " << config["overlay"].dump();

    // "Done" under the pointer ends editing; the game takes the clicks again.
    ASSERT_TRUE(s.until(s.overlay, "return has('editing') && !has('moving');")) << s.overlay_text();
    ASSERT_TRUE(s.click_overlay("named(tr('Done'), document.getElementById('panel'))[0]"));
    EXPECT_TRUE(s.until(s.overlay, "return !has('editing') && document.getElementById('panel').inert;"))
        << s.overlay_text();
    EXPECT_EQ(s.ask(s.overlay, "overlay_view")["editing"], false);
    EXPECT_TRUE(pump_until([&] { return s.x.shape(s.overlay_window(), ShapeInput).empty(); }, kWait))
        << describe(s.x.shape(s.overlay_window(), ShapeInput));
    // The block stays where it was dragged.
    json placed = testing::json_file(s.data / "config.json")["overlay"];
    EXPECT_EQ(placed["x"], config["overlay"]["x"]);
    EXPECT_EQ(placed["y"], config["overlay"]["y"]);
  });
}

// Reads the picture `name` through `note_picture`, as Base64; a text that
// starts with "(" says what came instead.
constexpr const char* kPictureBytes = R"js(
  const got = await __BRINDLET__.core.invoke('note_picture', { name: NAME });
  let bytes = null;
  if (got instanceof ArrayBuffer) bytes = new Uint8Array(got);
  else if (ArrayBuffer.isView(got)) bytes = new Uint8Array(got.buffer, got.byteOffset, got.byteLength);
  else if (got instanceof Blob) bytes = new Uint8Array(await got.arrayBuffer());
  if (!bytes) return '(' + typeof got + ')';
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
)js";

std::string with_name(std::string script, const std::string& name) {
  const auto at = script.find("NAME");
  script.replace(at, 4, json(name).dump());
  return script;
}

TEST_F(OverlayTools, ANoteWithAPictureShowsOverTheGameAndIsBackAfterARestart) {
  const std::string picture = png_picture();
  const std::string title = "Arbiter of Ash", words = "Stand behind the pillar.\nDodge the slam.";
  std::string name;
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab("tools"));
    ASSERT_EQ(s.value(s.main, "App.openTool(2); return true;"), true);
    const std::string pane = "const pane = document.getElementById('tools');";
    ASSERT_TRUE(
        s.until(s.main, pane + " const b = named(tr('New note'), pane)[0]; if (b) b.click(); return Boolean(b);"));
    json notes;
    ASSERT_TRUE(pump_until(
        [&] {
          notes = testing::json_file(s.data / "notes.json");
          return notes.is_object() && notes["all"].size() == 1;
        },
        kWait))
        << notes.dump();
    const json id = notes["all"][0]["id"];
    ASSERT_TRUE(s.until(
        s.main, pane + " return named(tr('Title'), pane).length === 1 && named(tr('Note'), pane).length === 1;"));
    ASSERT_EQ(s.value(s.main, pane + " put(named(tr('Title'), pane)[0], " + json(title).dump() +
                                  "); put(named(tr('Note'), pane)[0], " + json(words).dump() + "); return true;"),
              true);
    EXPECT_TRUE(pump_until(
        [&] {
          notes = testing::json_file(s.data / "notes.json");
          return notes.is_object() && notes["all"].size() == 1 && notes["all"][0]["title"] == title &&
                 notes["all"][0]["text"] == words;
        },
        kWait))
        << notes.dump();

    // The picture, chosen in the note's file chooser.
    ASSERT_EQ(
        s.value(s.main, pane +
                            " const chooser = pane.querySelector('input[type=file]');"
                            " const bytes = Uint8Array.from(atob(" +
                            json(base64(picture)).dump() +
                            "), (c) => c.charCodeAt(0));"
                            " const files = new DataTransfer(); files.items.add(new File([bytes], 'boss.png', { type: "
                            "'image/png' }));"
                            " chooser.files = files.files; chooser.dispatchEvent(new Event('change')); return true;"),
        true);
    ASSERT_TRUE(pump_until(
        [&] {
          notes = testing::json_file(s.data / "notes.json");
          return notes.is_object() && notes["all"].size() == 1 && notes["all"][0]["pictures"].size() == 1;
        },
        kWait))
        << notes.dump();
    name = notes["all"][0]["pictures"][0];
    // The counter gave the note 1 and the picture 2.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(name, "2.png");
    EXPECT_EQ(notes["open"], id);
    EXPECT_EQ(testing::read_file((s.data / "notes" / name).string()), picture);
    EXPECT_TRUE(s.until(
        s.main, pane + " const img = pane.querySelector('.picture-box img');"
                       " return Boolean(img && img.complete && img.naturalWidth === 4 && img.naturalHeight === 3);"));

    // Over the game, the notes key opens the panel with the note.
    ASSERT_TRUE(s.game_in_front(XK_n, kCtrlShift)) << "the notes key is not taken while the game is in front";
    s.x.press_chord({XK_Control_L, XK_Shift_L, XK_n});
    const std::string notes_panel = "const notes = document.getElementById('notes');";
    EXPECT_TRUE(
        s.until(s.overlay, notes_panel +
                               " const img = notes.querySelector('.read img');"
                               " return has('notes') && !notes.inert && shown(notes) &&"
                               " says(notes.querySelector('.names')) === " +
                               json(title).dump() +
                               " &&"
                               " notes.querySelector('.words').textContent === " +
                               json(words).dump() +
                               " &&"
                               " Boolean(img && img.complete && img.naturalWidth === 4 && img.naturalHeight === 3);"))
        << s.overlay_text();
    EXPECT_EQ(s.ask(s.overlay, "overlay_view")["notes"], true);
    // The panel takes clicks.
    EXPECT_TRUE(s.takes_clicks_on("notes"));

    // The key again closes it.
    s.x.press_chord({XK_Control_L, XK_Shift_L, XK_n});
    EXPECT_TRUE(s.until(s.overlay, notes_panel + " return !has('notes') && notes.inert;")) << s.overlay_text();
  });
  ASSERT_EQ(name, "2.png");

  // The same home again: the note, its picture file and its bytes.
  run_program([&](Scene& s) {
    json view = s.ask(s.main, "notes_view");
    ASSERT_TRUE(view.is_object()) << view.dump();
    EXPECT_EQ(view["unread"], false);
    ASSERT_EQ(view["all"].size(), 1u) << view.dump();
    EXPECT_EQ(view["all"][0]["title"], title);
    EXPECT_EQ(view["all"][0]["text"], words);
    EXPECT_EQ(view["all"][0]["pictures"], json::array({name}));
    EXPECT_EQ(testing::read_file((s.data / "notes" / name).string()), picture);
    EXPECT_EQ(s.value(s.main, with_name(kPictureBytes, name)), base64(picture));
    // A name no note holds reads as nothing.
    EXPECT_EQ(s.value(s.main, with_name(kPictureBytes, "3.png")), "");

    ASSERT_TRUE(s.open_tab("tools"));
    ASSERT_EQ(s.value(s.main, "App.openTool(2); return true;"), true);
    EXPECT_TRUE(s.until(s.main,
                        "const pane = document.getElementById('tools');"
                        " const img = pane.querySelector('.picture-box img');"
                        " return named(tr('Title'), pane)[0].value === " +
                            json(title).dump() +
                            " &&"
                            " Boolean(img && img.complete && img.naturalWidth === 4);"));
  });
}

TEST_F(OverlayTools, TheStashPanelTypesEachSearchIntoTheGameAndKeepsThePlayersClipboard) {
  const std::string text = "the player's note", picture = png_picture();
  run_program([&](Scene& s) {
    testing::ClipboardOwner player(text, picture);
    ASSERT_TRUE(player.owns());
    auto players = [&] {
      auto targets = testing::clipboard_targets();
      return std::find(targets.begin(), targets.end(), "UTF8_STRING") != targets.end() &&
             std::find(targets.begin(), targets.end(), "image/png") != targets.end() &&
             testing::read_clipboard("UTF8_STRING") == text && testing::read_clipboard("image/png") == picture;
    };
    ASSERT_TRUE(s.game_in_front(XK_f, kCtrlShift)) << "the stash key is not taken while the game is in front";
    s.x.press_chord({XK_Control_L, XK_Shift_L, XK_f});
    const std::string panel = "const panel = document.getElementById('stash');";
    ASSERT_TRUE(s.until(s.overlay, panel + " return has('stash') && !panel.inert && shown(panel) &&"
                                           " says(panel.querySelector('h2')) === tr('Find in your stash');"))
        << s.overlay_text();
    EXPECT_EQ(s.ask(s.overlay, "overlay_view")["stash"], true);
    EXPECT_TRUE(s.takes_clicks_on("stash"));

    const json life = s.ask(s.overlay, "stash_text", {{"search", search_of(json::array({kLifeRow}))}});
    const json both = s.ask(s.overlay, "stash_text", {{"search", search_of(json::array({kLifeRow, kFireRow}))}});
    ASSERT_TRUE(life.is_string() && both.is_string()) << life.dump() << both.dump();
    ASSERT_LE(life.get<std::string>().size(), 50u) << life.dump();
    ASSERT_GT(g_utf8_strlen(both.get<std::string>().c_str(), -1), 50) << both.dump();
    auto chip = [](const std::string& shown) {
      return "named(tr(" + json(shown).dump() + "), document.getElementById('stash'))[0]";
    };

    struct Step {
      const char* what;
      std::string click;        // the element the player clicks
      std::optional<json> box;  // what the box then holds; none: the game refuses the paste
    };
    const Step steps[] = {
        {"the Life chip adds its row", chip("Life"), life},
        {"a text over the box's 50 characters", chip("Fire resistance"), std::nullopt},
        {"the chip again takes its row away", chip("Fire resistance"), life},
        {"removing the last row clears the box",
         "named(tr('Remove {0}', '+# to maximum Life'), document.getElementById('stash'))[0]", json("")},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      const std::size_t from = s.game->line_count();
      ASSERT_TRUE(s.click_overlay(step.click));
      EXPECT_TRUE(testing::game_said(*s.game, "stash focus", from)) << [&] {
        std::string said;
        auto lines = s.game->lines();
        for (std::size_t i = from; i < lines.size(); ++i) said += lines[i] + " | ";
        return said + s.overlay_text();
      }();
      if (step.box) {
        auto typed = testing::game_stash_text(*s.game, from);
        EXPECT_EQ(typed.value_or("(nothing typed)"), step.box->get<std::string>());
        EXPECT_FALSE(s.game->wait_for("stash refused", from, std::chrono::milliseconds(0)));
      } else {
        EXPECT_TRUE(testing::game_said(*s.game, "stash refused", from));
      }
      // The player's CLIPBOARD is served again, text and picture alike.
      EXPECT_TRUE(pump_until(players, kWait)) << testing::read_clipboard("UTF8_STRING").value_or("(none)");
    }
    EXPECT_EQ(s.value(s.overlay, panel + " return [...panel.querySelectorAll('[aria-pressed=\"true\"]')].length;"), 0);

    // The Tools tab's "Copy" puts the search on the CLIPBOARD.
    GtkWindow* window = s.shell.window("main");
    gtk_window_present(window);
    const Window main = xid(window);
    s.platform->bring_to_front(main);
    ASSERT_TRUE(pump_until([&] { return s.x.active() == main; }, kWait)) << "active " << s.x.active();
    // With the game behind, the game-time keys are the other programs' again.
    for (KeySym key : {XK_9, XK_n, XK_f}) {
      bool free = false;
      for (int tries = 0; tries < kWait / 100 && !free; ++tries) {
        free = !s.x.key_grabbed(key, kCtrlShift);
        if (!free) pump_for(100);
      }
      EXPECT_TRUE(free) << XKeysymToString(key);
    }
    ASSERT_TRUE(s.open_tab("tools"));
    ASSERT_EQ(s.value(s.main, "App.openTool(0); return true;"), true);
    const std::string pane = "const pane = document.getElementById('tools');";
    // The mod typed into the finder and taken with Enter, as any text.
    ASSERT_EQ(
        s.value(
            s.main,
            pane + " const box = pane.querySelector('.stash-find input');"
                   " if (!box || !shown(box)) return false; box.focus(); put(box, '+# to maximum Life'); return true;"),
        true);
    ASSERT_TRUE(s.until(
        s.main, pane + " const hits = pane.querySelector('.stash-find [role=listbox]');"
                       " return Boolean(hits) && !hits.hidden && hits.querySelectorAll('[role=option]').length > 0;"));
    ASSERT_EQ(
        s.value(s.main,
                pane + " pane.querySelector('.stash-find input')"
                       ".dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); return true;"),
        true);
    ASSERT_TRUE(s.until(s.main, pane + " return says(pane.querySelector('code.written')) === " + life.dump() + ";"))
        << s.value(s.main, pane + " return says(pane.querySelector('code.written'));").dump();
    // The button's centre on the screen once it stands still, two frames
    // alike, and a press there reaches the main window: a busy machine lays
    // the pane out, and takes the overlay off the screen, late.
    json at;
    std::pair<int, int> point{-1, -1};
    ASSERT_TRUE(pump_until(
        [&] {
          at = s.value(s.main, pane + R"js(
        const copy = named(tr('Copy'), pane)[0];
        if (!copy || copy.disabled) return null;
        copy.scrollIntoView({ block: 'nearest' });
        await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
        const r = copy.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2, innerWidth];
      )js");
          if (!at.is_array()) return false;
          auto [left, top] = s.x.origin(main);
          const double scale = s.x.size(main).first / at[2].get<double>();
          const std::pair<int, int> now{left + static_cast<int>(std::lround(at[0].get<double>() * scale)),
                                        top + static_cast<int>(std::lround(at[1].get<double>() * scale))};
          const bool still = now == point;
          point = now;
          return still && s.x.pointer_reaches(point.first, point.second, main);
        },
        kWait))
        << at.dump() << " at " << point.first << "," << point.second;
    s.x.click(point.first, point.second);
    EXPECT_TRUE(pump_until([&] { return testing::read_clipboard("UTF8_STRING") == life.get<std::string>(); }, kWait))
        << testing::read_clipboard("UTF8_STRING").value_or("(none)");
  });
}

TEST_F(OverlayTools, AnIdlePlayerSeesTheRunSoFarFromTheGamesLog) {
  const fs::path game_folder = root_ / "Path of Exile 2";
  fs::create_directories(game_folder / "logs");
  fs::copy_file(std::string(BRINDLET_TEST_DATA) + "/logs/FullCampaign-Client.txt", game_folder / "logs" / "Client.txt");
  std::ofstream(home_.data() / "game-folder.txt") << game_folder.string();
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.game_in_front(XK_9, kCtrlShift));
    json log;
    ASSERT_TRUE(pump_until(
        [&] {
          log = s.ask(s.main, "log_view", {{"start", nullptr}, {"now", 0}});
          return log.is_object() && log["found"] == true && log["sessions"].size() == 2;
        },
        kWait))
        << log.dump();

    // From here on no input: the recap comes once the player has been idle.
    const std::string recap = "const recap = document.getElementById('recap');";
    EXPECT_TRUE(s.until(s.overlay, recap + " return has('recap') && !recap.inert && shown(recap);", kRecapWait))
        << s.overlay_text();
    json rows = s.value(s.overlay, recap + R"js(
      return {
        head: says(recap.querySelector('h2')),
        rows: [...recap.querySelectorAll('tbody tr')].map((tr) => [...tr.children].map(says)),
      };
    )js");
    EXPECT_EQ(rows["head"], "Your run so far") << rows.dump();
    ASSERT_FALSE(rows["rows"].empty()) << rows.dump();
    EXPECT_EQ(rows["rows"][0][0], "Spider Woods") << rows.dump();
    EXPECT_EQ(rows["rows"][0][1], "65") << rows.dump();
    EXPECT_EQ(s.ask(s.overlay, "overlay_view")["recap"], true);

    // The player moves: the recap goes.
    auto [left, top] = s.x.origin(static_cast<Window>(s.game->window()));
    s.x.move_pointer(left + kGameWidth / 2, top + kGameHeight / 3);
    s.x.move_pointer(left + kGameWidth / 2 + 40, top + kGameHeight / 3 + 20);
    EXPECT_TRUE(s.until(s.overlay, recap + " return !has('recap') && recap.inert;")) << s.overlay_text();
    EXPECT_EQ(s.ask(s.overlay, "overlay_view")["recap"], false);

    // The Progress pane lists both sessions, the newest first and drawn.
    ASSERT_TRUE(s.open_tab("tools"));
    ASSERT_EQ(s.value(s.main, "App.openTool(1); return true;"), true);
    const std::string pane = "const pane = document.getElementById('tools');";
    json sessions;
    EXPECT_TRUE(pump_until(
        [&] {
          sessions = s.value(s.main, pane +
                                         " return [...pane.querySelectorAll('button.session')].filter(shown)"
                                         ".map((b) => [says(b), b.getAttribute('aria-pressed')]);");
          return sessions.is_array() && sessions.size() == 2;
        },
        kWait))
        << sessions.dump();
    ASSERT_EQ(sessions.size(), 2u) << sessions.dump();
    EXPECT_EQ(sessions[0][1], "true");
    EXPECT_EQ(sessions[1][1], "false");
    log = s.ask(s.main, "log_view", {{"start", nullptr}, {"now", 0}});
    ASSERT_EQ(log["sessions"].size(), 2u);
    EXPECT_GT(log["sessions"][0]["start"].get<double>(), log["sessions"][1]["start"].get<double>())
        << log["sessions"].dump();
    EXPECT_EQ(log["played"]["start"], log["sessions"][0]["start"]);
    EXPECT_TRUE(s.until(
        s.main, pane + " return [...pane.querySelectorAll('.zone')].some((z) => says(z).includes('Spider Woods'));"));
  });
}

}  // namespace
}  // namespace brindlet

namespace brindlet {
namespace {

// What the screen shows of a rectangle, as the player sees it: 0xRRGGBB per
// pixel, row by row.
struct ScreenPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The rectangle of `window` (the root: what the screen shows), at `left`,
// `top` of the window. A window a compositor redirects answers with its own
// picture, before the compositor has put it on the screen.
ScreenPicture window_picture(Display* display, Window window, int left, int top, int width, int height) {
  ScreenPicture out;
  XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return out;
  out.width = width;
  out.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      out.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
  }
  XDestroyImage(image);
  return out;
}

ScreenPicture screen_picture(Display* display, int left, int top, int width, int height) {
  return window_picture(display, DefaultRootWindow(display), left, top, width, height);
}

// Two colours a screen shows alike: the seal's blurred shadow may come out
// a few steps apart between two drawings (more so under a compositor on a
// busy machine, whose shadow lands a frame late); a glyph left behind, light
// on the dark backdrop, is far off.
bool alike(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int one = static_cast<int>((a >> shift) & 0xFF), other = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(one - other) > 32) return false;
  }
  return true;
}

// Writes the picture as a PNG beside the test program, for a look.
void keep_picture(const ScreenPicture& picture, const std::string& name) {
  if (picture.pixels.empty()) return;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, picture.width, picture.height);
  guchar* row = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < picture.height; ++y, row += stride) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.at(x, y);
      row[x * 3] = static_cast<guchar>(p >> 16);
      row[x * 3 + 1] = static_cast<guchar>(p >> 8);
      row[x * 3 + 2] = static_cast<guchar>(p);
    }
  }
  const fs::path out = fs::path(BRINDLET_EXE).parent_path() / name;
  gdk_pixbuf_save(pixbuf, out.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
}

// As the game's life falls the seal's percentage changes, and the screen
// then shows the new number only: each frame of the overlay replaces what
// the one before drew, without a compositing manager (the session runs
// openbox alone) and with one. The reference is the same number drawn
// afresh, after the overlay was hidden and shown again.
TEST_F(OverlayTools, TheSealShowsOnlyTheNewNumberWithAndWithoutACompositor) {
  for (bool composited : {false, true}) {
    SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
    const std::string suffix = composited ? "-composited.png" : ".png";
    XObserver watch;
    std::optional<testing::Compositor> compositor;
    if (composited) {
      compositor.emplace(watch.display());
      ASSERT_TRUE(compositor->running()) << "xcompmgr did not start";
    }
    run_program([&](Scene& s) {
      const Atom manager = XInternAtom(s.x.display(), "_NET_WM_CM_S0", False);
      const bool managed = XGetSelectionOwner(s.x.display(), manager) != None;
      ASSERT_EQ(managed, composited);
      // Under the compositor the overlay is see-through: a window with an
      // alpha channel.
      XWindowAttributes overlay{};
      ASSERT_TRUE(XGetWindowAttributes(s.x.display(), s.overlay_window(), &overlay));
      ASSERT_EQ(overlay.depth, composited ? 32 : 24);
      ASSERT_TRUE(s.game_in_front(XK_9, kCtrlShift));
      const std::string life = "const b = document.querySelector('#shares .share.on b');";
      ASSERT_TRUE(s.until(s.overlay, life + " return Boolean(b) && says(b) === '100%';")) << s.overlay_text();
      // The block's place on the screen, with room around it.
      auto box = [&] {
        json r = s.value(s.overlay,
                         "const r = document.getElementById('block').getBoundingClientRect();"
                         " return [r.left, r.top, r.width, r.height];");
        auto [left, top] = s.x.origin(s.overlay_window());
        return std::array<int, 4>{left + static_cast<int>(r[0].get<double>() * kZoom) - 4,
                                  top + static_cast<int>(r[1].get<double>() * kZoom) - 4,
                                  static_cast<int>(r[2].get<double>() * kZoom) + 8,
                                  static_cast<int>(r[3].get<double>() * kZoom) + 8};
      };
      // The screen once it stands still: the page's fades and moves have
      // ended, it has drawn two more frames and the screen shows all that was
      // drawn since, the same picture two times running. A busy machine runs
      // a fade and paints a frame late; this waits for them, however late,
      // not for a time.
      auto drawn_picture = [&](const std::array<int, 4>& at) {
        EXPECT_EQ(s.value(s.overlay, R"js(
          await new Promise((ok) => {
            const still = () => document.getAnimations().some((a) => a.playState === 'running')
              ? requestAnimationFrame(still) : ok();
            still();
          });
          await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
          return true;)js"),
                  true);
        EXPECT_TRUE(s.x.screen_caught_up(kWait));
        return screen_picture(s.x.display(), at[0], at[1], at[2], at[3]);
      };
      auto settled_picture = [&](const std::array<int, 4>& at) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
        ScreenPicture last = drawn_picture(at);
        while (std::chrono::steady_clock::now() < give_up) {
          ScreenPicture now = drawn_picture(at);
          if (now.pixels == last.pixels) return now;
          last = std::move(now);
        }
        ADD_FAILURE() << "the screen kept changing";
        return last;
      };
      // The block's place once the page has laid it out: alike two frames running.
      std::array<int, 4> wide = box();
      ASSERT_TRUE(pump_until(
          [&] {
            s.value(s.overlay, "await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));");
            const std::array<int, 4> now = box();
            const bool still = now == wide;
            wide = now;
            return still;
          },
          kWait));
      keep_picture(settled_picture(wide), "seal-full" + suffix);

      ASSERT_TRUE(s.game->command("hud 0.28 1"));
      // The globe's reading is near the fill: the number it settles at.
      json shown;
      ASSERT_TRUE(pump_until(
          [&] {
            json now = s.value(s.overlay, life + " return b ? says(b) : null;");
            const bool settled = now.is_string() && now != "100%" && now == shown;
            shown = now;
            if (!settled) pump_for(300);
            return settled;
          },
          kWait))
          << s.overlay_text();
      const std::string says_low = life + " return Boolean(b) && says(b) === " + shown.dump() + ";";

      // The reference: hidden and shown again, the overlay draws the whole of
      // its page anew, once the status it gets on showing has set the page
      // as it was (the seal's marks come from the status).
      const std::string marks_now = "[...document.body.classList].sort().join(' ')";
      const json marks = s.value(s.overlay, "return " + marks_now + ";");
      s.state->settings.app_settings.with([](AppConfig& c) { c.overlay.shown = false; });
      ASSERT_TRUE(pump_until([&] { return !s.x.viewable(s.overlay_window()); }, kWait));
      ASSERT_TRUE(s.x.screen_caught_up(kWait));
      s.state->settings.app_settings.with([](AppConfig& c) { c.overlay.shown = true; });
      ASSERT_TRUE(pump_until([&] { return s.x.viewable(s.overlay_window()); }, kWait));
      ASSERT_TRUE(s.until(s.overlay,
                          says_low.substr(0, says_low.size() - 1) + " && " + marks_now + " === " + marks.dump() + ";"))
          << s.overlay_text() << " " << marks.dump();
      const ScreenPicture fresh = settled_picture(wide);
      keep_picture(fresh, "seal-low-fresh" + suffix);
      // The overlay window's own picture beside each screen picture tells a
      // frame the page kept from one the compositor kept.
      auto own_picture = [&] {
        auto [left, top] = s.x.origin(s.overlay_window());
        return window_picture(s.x.display(), s.overlay_window(), wide[0] - left, wide[1] - top, wide[2], wide[3]);
      };
      keep_picture(own_picture(), "seal-low-fresh-own" + suffix);

      // Full again, then down to the same number: each frame drawn over the
      // one before.
      ASSERT_TRUE(s.game->command("hud 1 1"));
      ASSERT_TRUE(s.until(s.overlay, life + " return Boolean(b) && says(b) === '100%';")) << s.overlay_text();
      (void)settled_picture(wide);
      ASSERT_TRUE(s.game->command("hud 0.28 1"));
      ASSERT_TRUE(s.until(s.overlay, says_low)) << s.overlay_text();

      // The screen shows the new number alone once the compositor has painted
      // the frame, however late a busy machine paints it; a glyph left
      // behind stays.
      std::size_t differ = 0;
      std::string where;
      ScreenPicture changed;
      pump_until(
          [&] {
            changed = drawn_picture(wide);
            if (changed.pixels.size() != fresh.pixels.size()) return false;
            differ = 0;
            where.clear();
            for (int y = 0; y < fresh.height; ++y) {
              for (int x = 0; x < fresh.width; ++x) {
                if (alike(changed.at(x, y), fresh.at(x, y))) continue;
                ++differ;
                char text[48];
                std::snprintf(text, sizeof text, " (%d,%d) %06x/%06x", x, y, changed.at(x, y), fresh.at(x, y));
                where += text;
              }
            }
            return differ == 0;
          },
          kWait);
      keep_picture(changed, "seal-low" + suffix);
      keep_picture(own_picture(), "seal-low-own" + suffix);
      ASSERT_EQ(changed.pixels.size(), fresh.pixels.size());
      EXPECT_EQ(differ, 0u) << "of " << fresh.pixels.size() << " pixels differ; see seal-low" << suffix
                            << " and seal-low-fresh" << suffix << " (the overlay window's own pictures: seal-low-own"
                            << suffix << ", seal-low-fresh-own" << suffix << ");" << where.substr(0, 2000);
    });
  }
}

}  // namespace
}  // namespace brindlet
