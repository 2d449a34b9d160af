// The whole program's footprint beside the game: the built program, started
// as a player starts it on a private X session, in each state a player
// leaves it in. Players run it while they play, so what it takes of the
// processor and of memory is part of what it offers.
//
// Rows, in the order they run (each brings the program into its state from
// wherever the rows before left it, and checks the state before and after
// measuring; a state it cannot reach is a skipped row with the reason):
//   startup                     start to the main window mapped (mapped_s),
//                               to its tab bar drawn (drawn_s) and to the
//                               start's work done (settled_s, see kRestShare)
//   main_window/<tab>           the main window open on that tab, no game,
//                               once the tab came to rest after it showed
//                               (settled_s)
//   tray                        the main window closed to the tray, no game
//   game/tray                   the stand-in game (1920x1080, a painted
//                               HUD) in front, the program armed at 30
//                               checks a second with the HUD layout found,
//                               the main window closed
//   game/main_window_auto_helper  the same with the main window open on
//                               the Auto helper tab over the game
//   game/price_window           the price check window shown over the game
//   game/overlay                the overlay shown over the game
//
// Counters per process and in total: <who>_cpu, processor time (user and
// system, all threads) per wall second, 1.0 being one core; <who>_pss_mb,
// the proportional set size at the end of the span, in MB. Who: backend
// (the program's own process), web1, web2, ... (its WebKitWebProcess
// children in the order they started: the program loads its pages main,
// price check, overlay, so web1 serves the main window), network (the
// WebKitNetworkProcess) and any other process below the program by its
// name; total is all of them. A page shared with other programs counts in
// part in the PSS, so that falls while others on the machine map the same
// libraries (another WebKit program): total_private_mb, the pages each of
// the program's processes holds alone, does not. x_server_cpu is the X server's share,
// which serves the program's captures and drawing; it is not in the total.
//
// Each row settles for 1 s, then measures for BRINDLET_FOOTPRINT_SECONDS
// seconds (default 2; 10 gives steadier figures). With
// BRINDLET_FOOTPRINT_COMPOSITOR=1 the session runs a compositing manager
// (xcompmgr) from the start, as most desktops do: the overlay is then
// see-through, and drawn otherwise.
#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen/hud_detect.h"
#include "settings/settings.h"
#include "support/compositor.h"
#include "support/desktop_program.h"
#include "support/hud_painter.h"
#include "support/process_footprint.h"
#include "support/standin_game.h"
#include "support/temp_folder.h"
#include "support/x_session.h"

namespace {

using namespace brindlet;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The game in a window at 1920x1080 on a larger screen, so that it shows
// whole with the window manager's frame around it.
constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1440;
constexpr int kGameWidth = 1920;
constexpr int kGameHeight = 1080;
constexpr auto kSettle = 1s;
// After the window is drawn the pages still lay out, load their fonts and
// fetch their first answers for a few seconds, in bursts with short lulls
// between them. The start counts as done once two seconds pass in which the
// program and its web processes together use less than this share of a
// core; the rows after it measure the program at rest, not the tail of its
// start.
constexpr double kRestShare = 0.02;
constexpr auto kRestWindow = 2s;
constexpr auto kRestWaitMost = 20s;
// How long a window the program should show is given to appear before the
// row is skipped: the program maps its windows well within this.
constexpr int kShowWaitMs = 2000;

double span_seconds() {
  const char* text = std::getenv("BRINDLET_FOOTPRINT_SECONDS");
  const double seconds = text ? std::atof(text) : 2.0;
  return seconds > 0 ? seconds : 2.0;
}

// A painted HUD as a P6 file for the stand-in game.
void write_hud_picture(const fs::path& path, const testing::HudPicture& picture) {
  Frame frame = testing::draw_hud(kGameWidth, kGameHeight, picture);
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
  for (std::uint32_t y = 0; y < frame.height; ++y)
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::uint8_t* p = frame.at(x, y);
      out.put(static_cast<char>(p[2])).put(static_cast<char>(p[1])).put(static_cast<char>(p[0]));
    }
}

std::string tail(const std::string& text) { return text.size() > 600 ? text.substr(text.size() - 600) : text; }

// The main window's top bar as drawn: where the tab labels are and which one
// the gold line stands under, read from its pixels.
struct TopBar {
  std::vector<std::pair<int, int>> tabs;  // x ranges of the labels, left to right
  std::pair<int, int> line{0, 0};         // x range of the gold line
  int label_y = 0;                        // the labels' middle row
  bool start_button_gold = false;         // gold while the program is not armed

  // The tab whose label the line stands under, once it has come to rest
  // there; -1 while it moves or stands elsewhere.
  int chosen() const {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (std::abs(line.first - tabs[i].first) <= 3 && std::abs(line.second - tabs[i].second) <= 3) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
};

constexpr std::size_t kTabs = 5;  // Auto helper, Builds, Market, Tools, Settings

struct Rgb {
  int r, g, b;
};

bool tab_line_gold(Rgb c) {  // --gold, #d6a65a
  return std::abs(c.r - 214) <= 25 && std::abs(c.g - 166) <= 25 && std::abs(c.b - 90) <= 30;
}
bool button_gold(Rgb c) { return c.r > 170 && c.g > 120 && c.b < 140 && c.r - c.b > 60; }
bool ink(Rgb c) { return std::max({c.r, c.g, c.b}) > 60 && !tab_line_gold(c); }

std::optional<TopBar> read_top_bar(Display* d, Window main) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, main, &a) || a.map_state != IsViewable || a.width < 400) return std::nullopt;
  const int width = a.width, height = std::min(a.height, 100);
  XImage* image =
      XGetImage(d, main, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels[static_cast<std::size_t>(y) * width + x] = {static_cast<int>((p >> 16) & 0xff),
                                                         static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
    }
  XDestroyImage(image);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };

  // The line is two pixels high: a gold run with no gold three rows above
  // or below, unlike the start button's block.
  TopBar bar;
  int line_y = -1;
  for (int y = 3; y + 3 < height && line_y < 0; ++y) {
    for (int x = 0; x < width;) {
      if (!tab_line_gold(at(x, y))) {
        ++x;
        continue;
      }
      int end = x;
      while (end + 1 < width && tab_line_gold(at(end + 1, y))) ++end;
      const int middle = (x + end) / 2;
      if (end - x >= 20 && !tab_line_gold(at(middle, y - 3)) && !tab_line_gold(at(middle, y + 3))) {
        line_y = y;
        bar.line = {x, end};
        break;
      }
      x = end + 1;
    }
  }
  if (line_y < 40) return std::nullopt;

  // The labels stand above the line; words of one label are closer than
  // the labels are to each other.
  const int top = line_y - 36, bottom = line_y - 6;
  int low = bottom, high = top;
  for (int x = 0, last_inked = -100; x < width && bar.tabs.size() <= kTabs; ++x) {
    bool inked = false;
    for (int y = top; y < bottom; ++y) inked |= ink(at(x, y));
    if (!inked) continue;
    if (!bar.tabs.empty() && x - last_inked <= 12) {
      bar.tabs.back().second = x;
    } else {
      bar.tabs.push_back({x, x});
    }
    last_inked = x;
    if (bar.tabs.size() == 1) {
      for (int y = top; y < bottom; ++y) {
        if (ink(at(x, y))) low = std::min(low, y), high = std::max(high, y);
      }
    }
  }
  if (bar.tabs.size() < kTabs) return std::nullopt;
  bar.tabs.resize(kTabs);
  bar.label_y = (low + high) / 2;
  int gold = 0;
  for (int y = 0; y < line_y; ++y)
    for (int x = width / 2; x < width; ++x) gold += button_gold(at(x, y));
  bar.start_button_gold = gold > 1500;
  return bar;
}

// The X session, the program's folders, the running program and the game.
class Desk {
 public:
  Desk() {
    testing::XSession::start({kScreenWidth, kScreenHeight, true});
    // Windows may go away while they are looked at.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    x_ = XOpenDisplay(nullptr);
    if (!x_) {
      broken_ = "no connection to the private X session";
      return;
    }
    if (const char* composited = std::getenv("BRINDLET_FOOTPRINT_COMPOSITOR"); composited && *composited == '1') {
      compositor_.emplace(x_);
      if (!compositor_->running()) {
        broken_ = "xcompmgr did not start (BRINDLET_FOOTPRINT_COMPOSITOR)";
        return;
      }
    }
    std::vector<std::string> desktop{"DISPLAY=" + testing::XSession::start().display()};
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      desktop.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
    }
    environment_ = home_.environment(desktop);

    playing_ = pictures_.path() / "playing.ppm";
    low_life_ = pictures_.path() / "low-life.ppm";
    write_hud_picture(playing_, {.life_level = 0.6, .mana_level = 0.8});
    write_hud_picture(low_life_, {.life_level = 0.3, .mana_level = 0.8});

    // As a player who has set it up: 30 checks a second, the HUD layout as
    // found in town (full globes), and the life rule pressing its key, so
    // that a low globe shows from outside that the program reads the game.
    auto town = detect_hud_layout(testing::draw_hud(kGameWidth, kGameHeight, testing::HudPicture{}));
    if (!town) {
      broken_ = "no HUD layout in the painted HUD: " + town.error();
      return;
    }
    AppConfig config = default_config();
    config.welcomed = true;
    config.captures_per_second = 30;
    config.hud = *town;
    config.autopress_acknowledged = true;
    for (RuleConfig& rule : config.rules) {
      if (rule.id == "life-flask") rule.mode = RuleMode::auto_press;
    }
    std::ofstream(home_.path("data") / "app.brindlet" / "config.json") << config_file_text(config);
  }

  ~Desk() {
    game_.reset();
    if (program_) program_->stop();
    compositor_.reset();
    if (x_) XCloseDisplay(x_);
  }

  static Desk& get() {
    static Desk desk;
    return desk;
  }

  pid_t program_pid() const { return program_ ? program_->pid() : -1; }

  // Starts the program afresh, without the game.
  std::string start(double* mapped_s = nullptr, double* drawn_s = nullptr) {
    if (!broken_.empty()) return broken_;
    game_.reset();
    if (program_) program_->stop();
    program_.reset();
    armed_ = false;
    const auto started = std::chrono::steady_clock::now();
    program_ = std::make_unique<testing::Program>(std::vector<std::string>{"brindlet"},
                                                  testing::Program::Options{environment_, log_path()});
    if (!testing::wait_for([&] { return main_viewable() || !program_->running(); }, 30000) || !main_viewable()) {
      return "the main window did not show within 30 s: " + tail(testing::read_text(log_path()));
    }
    const auto mapped = std::chrono::steady_clock::now();
    if (!testing::wait_for([&] { return top_bar().has_value(); }, 20000)) {
      return "the main window's tab bar was not drawn within 20 s";
    }
    const auto drawn = std::chrono::steady_clock::now();
    if (mapped_s) *mapped_s = std::chrono::duration<double>(mapped - started).count();
    if (drawn_s) *drawn_s = std::chrono::duration<double>(drawn - started).count();
    return {};
  }

  // Waits until the program's processes use less than kRestShare of a core
  // over kRestWindow; answers the seconds that took, nothing when they were
  // still busy after kRestWaitMost.
  std::optional<double> wait_for_rest() const {
    const auto started = std::chrono::steady_clock::now();
    auto used = [&] {
      double seconds = 0;
      for (const auto& one : testing::process_tree(program_pid())) seconds += one.cpu_seconds;
      return seconds;
    };
    while (std::chrono::steady_clock::now() - started < kRestWaitMost) {
      const double before = used();
      const auto from = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(kRestWindow);
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
      if ((used() - before) / wall < kRestShare) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      }
    }
    return std::nullopt;
  }

  std::string ensure_running() {
    if (!broken_.empty()) return broken_;
    if (program_ && program_->running()) return {};
    if (program_) return "the program ended: " + tail(testing::read_text(log_path()));
    return start();
  }

  Window main_window() const {
    if (!program_) return 0;
    // The tray's stand-in icon is titled like the main window; it is an
    // embedded plug.
    const Atom embed = XInternAtom(x_, "_XEMBED_INFO", False);
    for (Window w : testing::find_windows(x_, DefaultRootWindow(x_), program_->pid(), "Brindlet")) {
      Atom type = None;
      int format;
      unsigned long n, after;
      unsigned char* data = nullptr;
      const bool read =
          XGetWindowProperty(x_, w, embed, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data) == Success;
      if (data) XFree(data);
      if (read && type == None) return w;
    }
    return 0;
  }
  bool main_viewable() const {
    Window main = main_window();
    return main && testing::viewable(x_, main);
  }
  bool window_viewable(const std::string& title) const {
    Window w = program_ ? testing::find_window(x_, DefaultRootWindow(x_), program_->pid(), title) : 0;
    return w && testing::viewable(x_, w);
  }
  std::optional<TopBar> top_bar() const {
    Window main = main_window();
    return main ? read_top_bar(x_, main) : std::nullopt;
  }

  // The main window shown (a later start hands over to the running one and
  // it shows its main window, as from the desktop's menu) and drawn.
  std::string open_main() {
    if (main_viewable() && top_bar()) return {};
    if (!main_viewable()) {
      testing::Program again({"brindlet"}, {environment_, home_.path("again.log")});
      if (int code = again.wait(15000); code != 0) {
        return "a later start did not hand over (exit " + std::to_string(code) +
               "): " + tail(testing::read_text(home_.path("again.log")));
      }
      if (!testing::wait_for([&] { return main_viewable(); }, 10000)) return "the main window did not show again";
    }
    if (!testing::wait_for([&] { return top_bar().has_value(); }, 10000)) {
      return "the main window's tab bar is not to be seen (covered, or not drawn)";
    }
    return {};
  }

  std::string close_main() {
    Window main = main_window();
    if (!main) return "no main window";
    if (!testing::viewable(x_, main)) return {};
    // What the window manager sends for the title bar's close button.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = main;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, main, False, NoEventMask, &event);
    XSync(x_, False);
    if (!testing::wait_for([&] { return !main_viewable(); }, 5000)) return "the main window did not close";
    return program_->running() ? std::string() : "the program ended when its window closed";
  }

  // Clicks the tab's label and waits for the line to come to rest under it.
  std::string show_tab(int tab) {
    std::optional<TopBar> bar = top_bar();
    if (!bar) return "the main window's tab bar is not to be seen";
    if (bar->chosen() == tab) return {};
    auto [left, top] = testing::root_origin(x_, main_window());
    const auto& label = bar->tabs[static_cast<std::size_t>(tab)];
    XTestFakeMotionEvent(x_, -1, left + (label.first + label.second) / 2, top + bar->label_y, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XSync(x_, False);
    const bool changed = testing::wait_for(
        [&] {
          auto now = top_bar();
          return now && now->chosen() == tab;
        },
        5000);
    // Out of the way, so that no label stays lit under the pointer.
    XTestFakeMotionEvent(x_, -1, 0, kScreenHeight - 1, CurrentTime);
    XSync(x_, False);
    return changed ? std::string() : "the tab did not change after a click on its label";
  }

  std::string start_game() {
    if (game_ && kill(game_->pid(), 0) == 0) return {};
    game_ = std::make_unique<testing::StandinGame>(testing::StandinGame::Options{
        "PathOfExile_x64.exe",
        {"--size", std::to_string(kGameWidth) + "x" + std::to_string(kGameHeight), "--picture", playing_.string()}});
    if (!game_->window()) return "the stand-in game did not start";
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_, game_->window(), &a) || a.width != kGameWidth || a.height != kGameHeight) {
      return "the stand-in game's window is not 1920x1080";
    }
    auto [left, top] = testing::root_origin(x_, game_->window());
    if (left < 0 || top < 0 || left + a.width > kScreenWidth || top + a.height > kScreenHeight) {
      return "the stand-in game's window is not wholly on the screen";
    }
    return {};
  }
  void stop_game() { game_.reset(); }
  bool game_running() const { return game_ && kill(game_->pid(), 0) == 0; }

  Window active_window() const {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    Window active = 0;
    if (XGetWindowProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data && n == 1) {
      active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return active;
  }
  bool game_in_front() const { return game_ && active_window() == game_->window(); }

  std::string bring_game_to_front() {
    if (!game_) return "no game";
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = game_->window();
    event.xclient.message_type = XInternAtom(x_, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // as from a pager: window managers obey it
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, DefaultRootWindow(x_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(x_, False);
    return testing::wait_for([&] { return game_in_front(); }, 5000) ? std::string()
                                                                    : "the game did not come to the front";
  }

  // Presses keys through XTest, all down in order and up in reverse.
  void press(std::initializer_list<KeySym> keys) {
    std::vector<KeyCode> codes;
    for (KeySym key : keys) codes.push_back(XKeysymToKeycode(x_, key));
    for (KeyCode code : codes) XTestFakeKeyEvent(x_, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(x_, *it, False, CurrentTime);
    XSync(x_, False);
  }

  // With the game in front: arms the program (its start shortcut) if it is
  // not, and shows that it reads the game: with the life globe painted low,
  // the life rule's key "1" comes to the game.
  std::string arm_and_check_reading() {
    if (!game_in_front()) return "the game is not in front";
    if (!armed_) {
      press({XK_Control_L, XK_9});
      armed_ = true;
    }
    const std::size_t from = game_->line_count();
    if (!game_->command("picture " + low_life_.string())) return "the stand-in game did not take a picture";
    // The rule's pause between presses (2.5 s) may still run from the row
    // before.
    const bool pressed = game_->wait_for("key down 1", from, 5s).has_value();
    game_->command("picture " + playing_.string());
    if (!pressed) {
      return "no key came to the game over a low life globe: the program is not armed, or did not find the game or "
             "its HUD";
    }
    return {};
  }

  // The number of lines the game has reported, and whether one after the
  // first `from` starts with `prefix`.
  std::size_t game_lines() const { return game_ ? game_->line_count() : 0; }
  bool game_said(const std::string& prefix, std::size_t from) const {
    if (!game_) return false;
    auto lines = game_->lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (lines[i].rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

 private:
  fs::path log_path() const { return home_.path("program.log"); }

  Display* x_ = nullptr;
  std::optional<testing::Compositor> compositor_;
  testing::Home home_{"footprint"};
  testing::TempFolder pictures_{"brindlet-footprint-pictures"};
  fs::path playing_, low_life_;
  std::vector<std::string> environment_;
  std::unique_ptr<testing::Program> program_;
  std::unique_ptr<testing::StandinGame> game_;
  bool armed_ = false;
  std::string broken_;
};

// The bench's own child named Xvfb: the private X server.
pid_t x_server() {
  for (const testing::ProcessSample& one : testing::process_tree(getpid())) {
    if (one.program == "Xvfb") return one.pid;
  }
  return -1;
}

double cpu_seconds_of(pid_t pid) {
  auto tree = testing::process_tree(pid);
  return tree.empty() ? 0.0 : tree.front().cpu_seconds;
}

// Names the processes of the tree: the program's own is the backend, the
// web processes are numbered in the order they started.
std::map<pid_t, std::string> roles(std::vector<testing::ProcessSample> tree) {
  std::map<pid_t, std::string> named;
  if (tree.empty()) return named;
  named[tree.front().pid] = "backend";
  std::sort(tree.begin() + 1, tree.end(), [](const auto& a, const auto& b) {
    return a.started != b.started ? a.started < b.started : a.pid < b.pid;
  });
  std::map<std::string, int> count;
  for (std::size_t i = 1; i < tree.size(); ++i) {
    std::string base = tree[i].program == "WebKitWebProcess"       ? "web"
                       : tree[i].program == "WebKitNetworkProcess" ? "network"
                                                                   : tree[i].program;
    const int n = ++count[base];
    named[tree[i].pid] = base == "web" ? base + std::to_string(n) : n == 1 ? base : base + std::to_string(n);
  }
  return named;
}

// Settles, then measures the program's processes over the span. `holds`
// answers why the state was left while measured (empty: it held).
void measure(benchmark::State& state, Desk& desk, const std::function<std::string()>& holds) {
  const auto span = std::chrono::duration<double>(span_seconds());
  const pid_t server = x_server();
  for (auto _ : state) {
    std::this_thread::sleep_for(kSettle);
    std::map<pid_t, double> before;
    for (const auto& one : testing::process_tree(desk.program_pid())) before[one.pid] = one.cpu_seconds;
    const double server_before = cpu_seconds_of(server);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const auto after = testing::process_tree(desk.program_pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double server_after = cpu_seconds_of(server);
    const std::map<pid_t, std::string> named = roles(after);
    double cpu_total = 0, pss_total = 0, private_total = 0;
    for (const auto& one : after) {
      const std::string& who = named.at(one.pid);
      const double cpu = (one.cpu_seconds - (before.count(one.pid) ? before[one.pid] : 0.0)) / wall;
      const testing::ProcessMemory memory = testing::process_memory(one.pid).value_or(testing::ProcessMemory{});
      state.counters[who + "_cpu"] = cpu;
      state.counters[who + "_pss_mb"] = memory.pss;
      cpu_total += cpu;
      pss_total += memory.pss;
      private_total += memory.private_only;
    }
    state.counters["total_cpu"] = cpu_total;
    state.counters["total_pss_mb"] = pss_total;
    state.counters["total_private_mb"] = private_total;
    if (server > 0) state.counters["x_server_cpu"] = (server_after - server_before) / wall;
  }
  if (std::string left = holds(); !left.empty())
    state.SkipWithError(("left the state while measured: " + left).c_str());
}

// Runs the steps in order; answers the first one's failure.
std::string steps(std::initializer_list<std::function<std::string()>> list) {
  for (const auto& step : list) {
    if (std::string why = step(); !why.empty()) return why;
  }
  return {};
}

void skip(benchmark::State& state, const std::string& why) { state.SkipWithError(why.c_str()); }

void startup(benchmark::State& state) {
  Desk& desk = Desk::get();
  for (auto _ : state) {
    double mapped = 0, drawn = 0;
    if (std::string why = desk.start(&mapped, &drawn); !why.empty()) {
      skip(state, why);
      break;
    }
    state.counters["mapped_s"] = mapped;
    state.counters["drawn_s"] = drawn;
    const std::optional<double> settled = desk.wait_for_rest();
    if (!settled) {
      skip(state, "the program was still busy " + std::to_string(kRestWaitMost.count()) + " s after its window showed");
      break;
    }
    state.counters["settled_s"] = drawn + *settled;
  }
}

std::string main_on_tab(Desk& desk, int tab) {
  auto bar = desk.top_bar();
  if (!bar) return "the main window is not to be seen";
  if (bar->chosen() != tab) return "the main window is on another tab";
  return {};
}

void main_window(benchmark::State& state, int tab) {
  Desk& desk = Desk::get();
  std::string why = steps({[&] { return desk.ensure_running(); },
                           [&] {
                             desk.stop_game();
                             return std::string();
                           },
                           [&] { return desk.open_main(); }, [&] { return desk.show_tab(tab); }});
  if (!why.empty()) return skip(state, why);
  // A tab shown lays out and paints its lists for a moment; the row is the
  // window left open on it, so it waits for that to end and says how long
  // it took.
  const std::optional<double> settled = desk.wait_for_rest();
  if (!settled)
    return skip(state, "the tab was still busy " + std::to_string(kRestWaitMost.count()) + " s after it showed");
  measure(state, desk, [&] { return main_on_tab(desk, tab); });
  state.counters["settled_s"] = *settled;
}

void tray(benchmark::State& state) {
  Desk& desk = Desk::get();
  std::string why = steps({[&] { return desk.ensure_running(); },
                           [&] {
                             desk.stop_game();
                             return std::string();
                           },
                           [&] { return desk.close_main(); }});
  if (!why.empty()) return skip(state, why);
  measure(state, desk, [&] { return desk.main_viewable() ? "the main window showed" : ""; });
}

// The game in front, the program armed and reading it, the main window
// closed.
std::string playing(Desk& desk) {
  return steps({[&] { return desk.ensure_running(); }, [&] { return desk.start_game(); },
                [&] { return desk.close_main(); }, [&] { return desk.bring_game_to_front(); },
                [&] { return desk.arm_and_check_reading(); }});
}

std::string still_playing(Desk& desk) {
  if (!desk.game_running()) return "the game ended";
  if (!desk.game_in_front()) return "the game left the front";
  if (desk.main_viewable()) return "the main window showed";
  return {};
}

void game_tray(benchmark::State& state) {
  Desk& desk = Desk::get();
  if (std::string why = playing(desk); !why.empty()) return skip(state, why);
  measure(state, desk, [&] { return still_playing(desk); });
}

void game_main_window(benchmark::State& state) {
  Desk& desk = Desk::get();
  std::string why =
      steps({[&] { return playing(desk); }, [&] { return desk.open_main(); }, [&] { return desk.show_tab(0); },
             [&] {
               auto bar = desk.top_bar();
               if (!bar) return "the main window is not to be seen";
               return bar->start_button_gold ? "the main window shows the program not armed" : "";
             }});
  if (!why.empty()) return skip(state, why);
  measure(state, desk, [&] {
    if (!desk.game_running()) return std::string("the game ended");
    return main_on_tab(desk, 0);
  });
}

void game_price_window(benchmark::State& state) {
  Desk& desk = Desk::get();
  if (std::string why = playing(desk); !why.empty()) return skip(state, why);
  // The price check's shortcut over the game, as a player asks for one.
  const std::size_t from = desk.game_lines();
  desk.press({XK_Control_L, XK_d});
  if (!testing::wait_for([&] { return desk.window_viewable("Brindlet price check"); }, kShowWaitMs)) {
    const bool taken = !desk.game_said("key down d", from);
    return skip(state, std::string("the price check window (\"Brindlet price check\") is made but stayed unmapped ") +
                           std::to_string(kShowWaitMs / 1000) + " s after Ctrl+D over the game" +
                           (taken ? ", which the program took: nothing in it shows the window yet"
                                  : ", which went to the game: the program did not hold the key"));
  }
  measure(state, desk,
          [&] { return desk.window_viewable("Brindlet price check") ? "" : "the price check window closed"; });
}

void game_overlay(benchmark::State& state) {
  Desk& desk = Desk::get();
  if (std::string why = playing(desk); !why.empty()) return skip(state, why);
  // Shown over the game by the settings (overlay.shown), once its page has
  // something to draw.
  if (!testing::wait_for([&] { return desk.window_viewable("Brindlet overlay"); }, kShowWaitMs)) {
    return skip(state, "the overlay window (\"Brindlet overlay\") is made but stayed unmapped " +
                           std::to_string(kShowWaitMs / 1000) +
                           " s with the game in front: its page draws nothing yet, so it is never shown");
  }
  measure(state, desk, [&] { return desk.window_viewable("Brindlet overlay") ? "" : "the overlay closed"; });
}

#define FOOTPRINT(row) row->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()

FOOTPRINT(BENCHMARK(startup));
FOOTPRINT(BENCHMARK_CAPTURE(main_window, auto_helper, 0));
FOOTPRINT(BENCHMARK_CAPTURE(main_window, builds, 1));
FOOTPRINT(BENCHMARK_CAPTURE(main_window, market, 2));
FOOTPRINT(BENCHMARK_CAPTURE(main_window, tools, 3));
FOOTPRINT(BENCHMARK_CAPTURE(main_window, settings, 4));
FOOTPRINT(BENCHMARK(tray));
FOOTPRINT(BENCHMARK(game_tray)->Name("game/tray"));
FOOTPRINT(BENCHMARK(game_main_window)->Name("game/main_window_auto_helper"));
FOOTPRINT(BENCHMARK(game_price_window)->Name("game/price_window"));
FOOTPRINT(BENCHMARK(game_overlay)->Name("game/overlay"));

}  // namespace

BENCHMARK_MAIN();
