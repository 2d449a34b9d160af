// From the press of the price shortcut over the game to the price window
// mapped with the "found" card drawn: the whole program in this process on a
// private X session, the stand-in game (1600x900) in front with the tests'
// rare body armour as the item under the cursor, the cursor on the game's
// right half, the trade site a stand-in on 127.0.0.1 that answers at once
// from memory with the 7 listings of a real fetch answer, and the trade
// site's four static data files already fresh in the program's trade
// folder, so that a check asks the site only for its search and its fetch.
//
// Each press: Ctrl+D through XTest (down and at once up again), then the
// clock runs until both the price window is viewable (watched from an X
// connection of its own) and the page's card is open on the found check's
// sellers (a MutationObserver in the page notes the time of that change; the
// card's 240-ms slide-in starts in that frame). The page's time and the
// press's are both wall-clock milliseconds. Between presses the check is
// closed through `price_close`, as the card's Close button does, and the
// window leaves; one untimed press first warms the program, the page and the
// site's connection.
//
// The program's folders are in the temporary folder (TMPDIR): each found
// check is written into searches.json, synced to the disk, before its view
// goes out, so the disk's sync time is part of the figures.
//
// Counters, medians of the presses but p95_ms: median_ms and p95_ms to the
// window viewable with the found card drawn; mapped_ms to the window
// viewable alone; search_ms to the search arriving at the site (the copy
// from the game before it); site_ms, the same search and fetch asked of the
// stand-in site by a plain client: the site's share of a press, which the
// other figures include and a real site's time would replace.
#include <benchmark/benchmark.h>
// Before Xlib, whose macros (Success) its names would meet.
#include <httplib.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_trade_site.h"
#include "platform/linux/desktop_parts.h"
#include "platform/linux/x11_platform.h"
#include "program/app.h"
#include "support/desktop_program.h"
#include "support/gtk_shell.h"
#include "support/item_copies.h"
#include "support/standin_game.h"
#include "support/temp_folder.h"
#include "support/web_test.h"
#include "support/x_session.h"

namespace {

using namespace brindlet;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kData = BRINDLET_TEST_DATA;
constexpr int kPresses = 40;
constexpr int kGameWidth = 1600;
constexpr int kGameHeight = 900;
// How long a press is given to show its found card before the row fails:
// far beyond any time the program should take.
constexpr int kShowWaitMs = 5000;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Window xid(GtkWindow* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))); }

// Runs `body` as an async function in the page and waits for its number,
// blocking in the main loop as the program's own loop does, so that the
// wait adds no delay of its own to the program's work on this thread.
std::optional<double> await_number(WebKitWebView* view, const std::string& body) {
  struct State {
    bool done = false;
    std::optional<double> value;
  } state;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& s = *static_cast<State*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          if (jsc_value_is_number(value)) s.value = jsc_value_to_double(value);
          g_object_unref(value);
        }
        if (error) g_error_free(error);
        s.done = true;
      },
      &state);
  while (!state.done) g_main_context_iteration(nullptr, TRUE);
  return state.value;
}

// Notes in the page the first time its card is open on a found check's
// sellers; answers whether it already is.
const char* const kWatchCard = R"(
  const card = document.getElementById('card');
  const sellers = document.getElementById('sellers');
  const shows = () => card.classList.contains('open') && sellers.childElementCount > 0 &&
                      !sellers.classList.contains('old');
  window.benchDrawn = new Promise((done) => {
    const observer = new MutationObserver(() => {
      if (!shows()) return;
      observer.disconnect();
      done(performance.timeOrigin + performance.now());
    });
    observer.observe(card, { subtree: true, childList: true, attributes: true });
  });
  return shows();
)";

// The time noted, or null when the card did not show in time.
std::string wait_card() {
  return "return await Promise.race([window.benchDrawn, new Promise((done) => setTimeout(() => done(null), " +
         std::to_string(kShowWaitMs) + "))]);";
}

// Closes every check as the card's Close button does; answers how many.
const char* const kCloseChecks = R"(
  const view = await __BRINDLET__.core.invoke('price_view');
  for (const check of view.checks) await __BRINDLET__.core.invoke('price_close', { id: check.id });
  return view.checks.length;
)";

const char* const kCardOpen = "return document.getElementById('card').classList.contains('open');";

// The wall-clock time the window is first viewable after start(), seen from
// a connection of its own.
class MapWatch {
 public:
  explicit MapWatch(Window window) : display_(XOpenDisplay(nullptr)), window_(window) {}
  ~MapWatch() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (display_) XCloseDisplay(display_);
  }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  void start() {
    if (thread_.joinable()) thread_.join();
    seen_ = 0;
    thread_ = std::thread([this] {
      if (!display_) return;
      const double until = wall_ms() + kShowWaitMs;
      while (!stopping_ && wall_ms() < until) {
        if (testing::viewable(display_, window_)) {
          seen_ = wall_ms();
          return;
        }
        std::this_thread::sleep_for(200us);
      }
    });
  }
  // The time, or none when it did not map.
  std::optional<double> finish() {
    if (thread_.joinable()) thread_.join();
    return seen_ > 0 ? std::optional<double>(seen_.load()) : std::nullopt;
  }

 private:
  Display* display_;
  Window window_;
  std::atomic<double> seen_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The nearest-rank percentile.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(v.size())));
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

// The program's folders, its environment, the stand-in site and the item.
struct Desk {
  testing::TempFolder home{"brindlet-price-bench"};
  fake_trade::FakeTradeSite site{"100:1:1", [] { return static_cast<std::uint64_t>(wall_ms()); }};
  fs::path item = home.path() / "rare.txt";
  std::string broken;

  Desk() {
    testing::XSession::start({1920, 1080, true});
    fs::create_directories(home.path() / "run");
    chmod((home.path() / "run").c_str(), 0700);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    setenv("BRINDLET_TRADE_SITE", site.base().c_str(), 1);
    // No mod export to load from.
    setenv("BRINDLET_MOD_EXPORT", "http://127.0.0.1:9", 1);
    // Nor a names repository: the shipped data serves, and its refresh
    // meets a closed port.
    setenv("BRINDLET_NAMES_DATA", "http://127.0.0.1:9", 1);
    // Written now, so fresh: the program takes them without asking the site.
    for (const char* kind : {"leagues", "items", "stats", "static"}) {
      const std::string body = read_file(kData + "/trade2/en/" + kind + ".json");
      if (body.empty()) broken = std::string("no ") + kind + ".json in the shared data";
      write_file(home.path() / "cache" / "brindlet" / "trade" / (std::string(kind) + ".json"), body);
      site.set_data(kind, body);
    }
    const std::string listings = read_file(kData + "/trade2/samples/ee2/fetch-standard-7-items.json");
    if (listings.empty())
      broken = "no fetch answer in the shared data";
    else
      site.add_listings(listings);
    write_file(item, testing::kRareBodyArmour);
  }
};

// The game in front, the cursor on its right half.
struct Game {
  Display* x;
  testing::StandinGame standin{testing::StandinGame::Options{
      "PathOfExile_x64.exe", {"--size", std::to_string(kGameWidth) + "x" + std::to_string(kGameHeight)}}};
  std::unique_ptr<X11Platform> platform = X11Platform::open();

  explicit Game(Display* display) : x(display) {}

  std::string ready(const fs::path& item) {
    if (!standin.window() || !platform) return "the stand-in game did not start";
    if (!standin.item(item.string())) return "the stand-in game did not take the item";
    if (!to_front()) return "the game did not come to the front";
    auto origin = platform->client_origin(standin.window());
    if (!origin) return "the game's client area is not to be found";
    XTestFakeMotionEvent(x, -1, origin->x + kGameWidth * 3 / 4, origin->y + kGameHeight / 2, CurrentTime);
    XSync(x, False);
    return {};
  }
  bool to_front() {
    platform->bring_to_front(standin.window());
    return in_front(5000);
  }
  bool in_front(int ms) {
    return testing::pump_until([&] { return platform->foreground_window() == standin.window(); }, ms);
  }

  // Ctrl+D, down and up.
  void press() {
    const KeyCode control = XKeysymToKeycode(x, XK_Control_L), d = XKeysymToKeycode(x, XK_d);
    XTestFakeKeyEvent(x, control, True, CurrentTime);
    XTestFakeKeyEvent(x, d, True, CurrentTime);
    XTestFakeKeyEvent(x, d, False, CurrentTime);
    XTestFakeKeyEvent(x, control, False, CurrentTime);
    XFlush(x);
  }
  bool got_key_d(std::size_t from) const {
    auto lines = standin.lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (lines[i].starts_with("key down d ")) return true;
    }
    return false;
  }
};

struct Press {
  double drawn_ms = 0;  // from the press to the card drawn and the window viewable
  double mapped_ms = 0;
  double pressed = 0;
};

// One press, timed; answers why it failed, or empty.
std::string press_once(Game& game, WebKitWebView* page, MapWatch& watch, Press& out) {
  if (testing::run_js(page, kWatchCard).value != "false") return "the found card shows before the press";
  const std::size_t lines = game.standin.line_count();
  watch.start();
  const double pressed = wall_ms();
  game.press();
  auto drawn = await_number(page, wait_card());
  auto mapped = watch.finish();
  if (!drawn || !mapped) {
    std::string why = !drawn ? "the found card did not show" : "the price window did not map";
    if (game.got_key_d(lines)) why += " (Ctrl+D went to the game: the program did not hold the key)";
    return why + " within " + std::to_string(kShowWaitMs / 1000) + " s of the press";
  }
  out.mapped_ms = *mapped - pressed;
  out.pressed = pressed;
  out.drawn_ms = std::max(*drawn, *mapped) - pressed;
  return {};
}

// Closes the check and waits until the window has left and the game is in
// front again, with the card folded.
std::string close_check(Game& game, WebKitWebView* page, Display* x, Window window) {
  if (testing::run_js(page, kCloseChecks).value == "0") return "no check to close";
  if (!testing::pump_until([&] { return !testing::viewable(x, window); }, kShowWaitMs)) {
    return "the price window stayed after its check was closed";
  }
  if (!game.in_front(kShowWaitMs)) return "the game did not come back to the front";
  if (!testing::pump_until([&] { return testing::run_js(page, kCardOpen).value == "false"; }, kShowWaitMs)) {
    return "the card stayed open";
  }
  // The window's follow thread and the check's copy steps end.
  testing::pump_for(300);
  return {};
}

// The search and the fetch of one check asked of the site by a plain client,
// in milliseconds.
double site_round_trip(const fake_trade::FakeTradeSite& site, const fake_trade::LoggedRequest& search,
                       const fake_trade::LoggedRequest& fetch) {
  httplib::Client client(site.base());
  const double start = wall_ms();
  auto searched = client.Post(search.target, search.body, "application/json");
  auto fetched = client.Get(fetch.target);
  const double spent = wall_ms() - start;
  return searched && fetched ? spent : -1;
}

void price_shortcut_to_found_card(benchmark::State& state) {
  Desk desk;
  if (!desk.broken.empty()) return state.SkipWithError(desk.broken.c_str());
  Display* x = XOpenDisplay(nullptr);
  if (!x) return state.SkipWithError("no connection to the private X session");
  // Windows may go away while they are looked at.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

  std::string failed;
  std::vector<Press> presses;
  double site_ms = -1;
  {
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      [&] {
        WebKitWebView* page = shell.view("price");
        if (!testing::wait_loaded(shell.view("main")) || !testing::wait_loaded(page)) {
          failed = "the pages did not load";
          return;
        }
        const Window window = xid(shell.window("price"));
        Game game(x);
        if (failed = game.ready(desk.item); !failed.empty()) return;
        MapWatch watch(window);

        // The engine holds the shortcut once it has seen the game in front.
        if (!testing::pump_until(
                [&] {
                  auto seen = shell.state()->helper.game_window.copy();
                  return seen && seen->focused;
                },
                kShowWaitMs)) {
          failed = "the program did not find the game in front";
          return;
        }
        testing::pump_for(300);
        // The first press, untimed.
        Press warm;
        if (failed = press_once(game, page, watch, warm); !failed.empty()) return;
        if (failed = close_check(game, page, x, window); !failed.empty()) return;

        const std::size_t searches = desk.site.requests(fake_trade::Endpoint::search).size();
        const std::size_t fetches = desk.site.requests(fake_trade::Endpoint::fetch).size();
        for (auto _ : state) {
          Press press;
          if (failed = press_once(game, page, watch, press); !failed.empty()) return;
          state.SetIterationTime(press.drawn_ms / 1000);
          presses.push_back(press);
          if (failed = close_check(game, page, x, window); !failed.empty()) return;
        }
        auto searched = desk.site.requests(fake_trade::Endpoint::search);
        auto fetched = desk.site.requests(fake_trade::Endpoint::fetch);
        if (searched.size() != searches + presses.size() || fetched.size() != fetches + presses.size()) {
          failed = "a press did not make exactly one search and one fetch";
          return;
        }
        if (!desk.site.requests(fake_trade::Endpoint::data).empty()) {
          failed = "the program asked the site for its static data: the cached files were not taken";
          return;
        }
        std::vector<double> trips;
        for (int i = 0; i < 20; ++i) trips.push_back(site_round_trip(desk.site, searched.back(), fetched.back()));
        site_ms = *std::min_element(trips.begin(), trips.end()) < 0 ? -1 : median(trips);
      }();
      shell.on_tray_menu("quit");
    };
    if (int code = run({"brindlet"}, shell, desktop); code != 0 && failed.empty()) {
      failed = "the program ended with " + std::to_string(code);
    }
  }
  XCloseDisplay(x);
  if (!failed.empty()) return state.SkipWithError(failed.c_str());

  // The site's clock is the wall clock in whole milliseconds.
  const auto searches = desk.site.requests(fake_trade::Endpoint::search);
  std::vector<double> drawn, mapped, searched;
  for (const Press& p : presses) {
    drawn.push_back(p.drawn_ms);
    mapped.push_back(p.mapped_ms);
    auto first = std::find_if(searches.begin(), searches.end(),
                              [&](const fake_trade::LoggedRequest& r) { return r.at >= std::floor(p.pressed); });
    if (first != searches.end()) searched.push_back(static_cast<double>(first->at) - p.pressed);
  }
  state.counters["median_ms"] = median(drawn);
  state.counters["p95_ms"] = percentile(drawn, 95);
  state.counters["mapped_ms"] = median(mapped);
  state.counters["search_ms"] = searched.empty() ? -1 : median(searched);
  state.counters["site_ms"] = site_ms;
}

BENCHMARK(price_shortcut_to_found_card)->Iterations(kPresses)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
