// A stand-in for the game in desktop tests.
//
// Opens one window titled like the game and draws a picture into it: a P6
// PPM file (--picture FILE) placed at the top-left corner, or a generated HUD
// with a life and a mana globe filled to given levels (--hud LIFE MANA, both
// 0 to 1; the default). Start it with the game's program name as argv[0]
// ("PathOfExile_x64.exe") so it is found like the game.
//
// Options: --title TEXT (default "Path of Exile 2"), --size WxH (default
// 800x600), --picture FILE, --hud LIFE MANA, --item FILE, --stash-limit N
// (default 50).
//
// Commands on standard input, one per line: "hud LIFE MANA", "picture FILE",
// "title TEXT", "minimize", "item FILE", "item plain FILE", "item none",
// "quit".
//
// The item is what the game would copy of the item under the cursor. With
// "item FILE" Ctrl+Alt+C (the game's advanced copy) makes the stand-in the
// CLIPBOARD's owner serving the file's text as UTF8_STRING; with "item plain
// FILE" only Ctrl+C does, as a game without the advanced copy; with "item
// none" (the start, without --item) no key copies anything.
//
// Everything it receives is written to standard output, one line each:
//   ready WINDOW                      (mapped and drawn; WINDOW in decimal)
//   key down|up KEYSYM TIME           (TIME: the server's milliseconds)
//   button down|up N TIME
//   chat open | chat select | chat closed | chat sent TEXT | chat TEXT
//   paste TEXT                        (what Ctrl+V took from the CLIPBOARD)
//   copy advanced | copy plain        (the item went to the CLIPBOARD)
//   copy refused                      (the server kept another owner)
//   drawn                             (after a command redrew the picture)
//   item ready | item unreadable      (after an item command)
//   stash focus | stash TEXT | stash refused
// The chat input works like the game's: Enter opens it (and sends and closes
// it when open), Esc closes it, Ctrl+A selects its text so that the next
// paste replaces it, Ctrl+V pastes the clipboard's text.
//
// The stash search box works like the game's: Ctrl+F puts the keys into it
// ("stash focus"), Ctrl+A selects its text, Backspace deletes the selection
// or the last character, Ctrl+V puts the clipboard's text in place of the
// selection, and Enter leaves the box ("stash TEXT", the text it keeps)
// without opening the chat. A paste that would make the text longer than
// the limit (in characters) inserts nothing ("stash refused").
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

bool read_ppm(const std::string& path, Picture& out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || w <= 0 || h <= 0 || max != 255) return false;
  in.get();
  out.width = w;
  out.height = h;
  out.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size()));
  return static_cast<std::size_t>(in.gcount()) == out.rgb.size();
}

// An item's text is a few kilobytes; one property change carries it whole.
constexpr std::size_t kMostItemBytes = 64 * 1024;

bool read_item(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad() || text.str().size() > kMostItemBytes) return false;
  out = text.str();
  return true;
}

// The characters of a UTF-8 text: its bytes that start one.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Takes the text's last character away, all of its bytes.
void drop_last_character(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty()) text.pop_back();
}

// A reader may close its window before the answer reaches it.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Which copy key copies the item.
enum class CopyKey { none, advanced, plain };

struct Game {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  int width = 800;
  int height = 600;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
  bool hud = true;
  double life = 1.0;
  double mana = 1.0;
  Picture picture;
  bool chat_open = false;
  bool chat_selected = false;
  std::string chat;
  bool stash_focused = false;
  bool stash_selected = false;
  std::string stash;  // the stash search box's text, kept when it loses the keys
  std::size_t stash_limit = 50;
  CopyKey copy_key = CopyKey::none;
  std::string item;    // the text a copy puts on the clipboard
  std::string copied;  // the text of the last copy, served while we own the clipboard
  bool owning = false;
  Atom clipboard = 0, utf8 = 0, targets = 0, paste_property = 0, wm_delete = 0, net_wm_name = 0;

  void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  void render() {
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    if (hud) {
      for (std::uint32_t& p : pixels) p = 0x141418;
      auto globe = [&](double cx_frac, double fill, std::uint32_t full, std::uint32_t empty) {
        double cx = cx_frac * width, cy = 0.902 * height, r = 0.075 * height;
        double level = cy + r - 2 * r * fill;
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y) {
          for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy > r * r) continue;
            pixels[static_cast<std::size_t>(y) * width + x] = y + 0.5 >= level ? full : empty;
          }
        }
      };
      globe(0.0645, life, 0xC81E1E, 0x280A0A);
      globe(0.9355, mana, 0x1E3CC8, 0x0A0F28);
    } else {
      for (int y = 0; y < std::min(height, picture.height); ++y) {
        for (int x = 0; x < std::min(width, picture.width); ++x) {
          const std::uint8_t* c = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
          pixels[static_cast<std::size_t>(y) * width + x] = (std::uint32_t{c[0]} << 16) | (c[1] << 8) | c[2];
        }
      }
    }
    draw();
  }

  void draw() {
    XImage* image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, width * 4);
    if (!image) return;
    XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    image->data = nullptr;
    XDestroyImage(image);
    XSync(display, False);
  }

  void set_title(const std::string& title) {
    XStoreName(display, window, title.c_str());
    XChangeProperty(display, window, net_wm_name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  }

  void on_key(XKeyEvent& e, bool down) {
    KeySym sym = XLookupKeysym(&e, 0);
    const char* name = XKeysymToString(sym);
    say(std::string("key ") + (down ? "down " : "up ") + (name ? name : "NoSymbol") + " " + std::to_string(e.time));
    if (!down) return;
    bool ctrl = (e.state & ControlMask) != 0;
    bool alt = (e.state & Mod1Mask) != 0;
    // Only Ctrl+F: the program's own stash key, Ctrl+Shift+F, must not
    // look like the game's when it reaches the game.
    if (ctrl && !alt && (e.state & ShiftMask) == 0 && sym == XK_f) {
      stash_focused = true;
      stash_selected = false;
      say("stash focus");
    } else if (stash_focused && !ctrl && (sym == XK_Return || sym == XK_KP_Enter)) {
      stash_focused = false;
      stash_selected = false;
      say("stash " + stash);
    } else if (stash_focused && ctrl && sym == XK_a) {
      stash_selected = true;
    } else if (stash_focused && !ctrl && sym == XK_BackSpace) {
      if (stash_selected) {
        stash.clear();
      } else {
        drop_last_character(stash);
      }
      stash_selected = false;
    } else if (sym == XK_Return || sym == XK_KP_Enter) {
      if (chat_open) {
        say("chat sent " + chat);
        chat_open = false;
        chat.clear();
      } else {
        chat_open = true;
        chat_selected = false;
        say("chat open");
      }
    } else if (sym == XK_Escape) {
      if (chat_open) say("chat closed");
      chat_open = false;
      chat.clear();
    } else if (ctrl && sym == XK_a) {
      if (chat_open) {
        chat_selected = true;
        say("chat select");
      }
    } else if (ctrl && sym == XK_c) {
      if (copy_key == (alt ? CopyKey::advanced : CopyKey::plain)) copy_item(e.time, alt);
    } else if (ctrl && sym == XK_v) {
      XConvertSelection(display, clipboard, utf8, paste_property, window, e.time);
    } else if (!ctrl && chat_open) {
      char text[8];
      int n = XLookupString(&e, text, sizeof text, nullptr, nullptr);
      if (n == 1 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f) {
        if (chat_selected) chat.clear();
        chat_selected = false;
        chat += text[0];
        say("chat " + chat);
      }
    }
  }

  // Takes the CLIPBOARD as of the key press that asked for the copy.
  void copy_item(Time time, bool advanced) {
    XSetSelectionOwner(display, clipboard, window, time);
    if (XGetSelectionOwner(display, clipboard) != window) {
      say("copy refused");
      return;
    }
    owning = true;
    copied = item;
    say(advanced ? "copy advanced" : "copy plain");
  }

  // Answers a reader of the CLIPBOARD: its TARGETS and the text as
  // UTF8_STRING; anything else is refused.
  void serve(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Old clients name no property: the target's name stands for it.
    Atom property = request.property != None ? request.property : request.target;
    // Only the answer's own errors are passed over: earlier requests' come first.
    XSync(display, False);
    auto earlier = XSetErrorHandler(ignore_x_error);
    if (owning && request.selection == clipboard) {
      if (request.target == targets) {
        Atom list[] = {targets, utf8};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 2);
        reply.xselection.property = property;
      } else if (request.target == utf8) {
        XChangeProperty(display, request.requestor, property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(copied.data()), static_cast<int>(copied.size()));
        reply.xselection.property = property;
      }
    }
    XSendEvent(display, request.requestor, False, 0, &reply);
    XSync(display, False);
    XSetErrorHandler(earlier);
  }

  void on_paste(XSelectionEvent& e) {
    if (e.property == None) {
      say("paste refused");
      return;
    }
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, paste_property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    std::string text = data ? std::string(reinterpret_cast<char*>(data), count) : std::string();
    if (data) XFree(data);
    say("paste " + text);
    if (stash_focused) {
      std::string next = (stash_selected ? std::string() : stash) + text;
      if (characters(next) > stash_limit) {
        say("stash refused");
      } else {
        stash = std::move(next);
        stash_selected = false;
      }
    } else if (chat_open) {
      if (chat_selected) chat.clear();
      chat_selected = false;
      chat += text;
      say("chat " + chat);
    }
  }

  bool command(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "quit") return false;
    if (word == "hud") {
      in >> life >> mana;
      hud = true;
      render();
      say("drawn");
    } else if (word == "picture") {
      std::string path;
      std::getline(in >> std::ws, path);
      if (read_ppm(path, picture)) {
        hud = false;
        render();
        say("drawn");
      } else {
        say("bad picture");
      }
    } else if (word == "title") {
      std::string title;
      std::getline(in >> std::ws, title);
      set_title(title);
      XSync(display, False);
      say("drawn");
    } else if (word == "item") {
      std::string rest;
      std::getline(in >> std::ws, rest);
      if (rest == "none") {
        copy_key = CopyKey::none;
        item.clear();
        say("item ready");
      } else {
        CopyKey key = CopyKey::advanced;
        if (rest.rfind("plain ", 0) == 0) {
          key = CopyKey::plain;
          rest.erase(0, 6);
        }
        if (read_item(rest, item)) {
          copy_key = key;
          say("item ready");
        } else {
          say("item unreadable");
        }
      }
    } else if (word == "minimize") {
      XIconifyWindow(display, window, DefaultScreen(display));
      XSync(display, False);
      say("drawn");
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  Game game;
  std::string title = "Path of Exile 2";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--title" && i + 1 < argc) {
      title = argv[++i];
    } else if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &game.width, &game.height) != 2) return 2;
    } else if (a == "--picture" && i + 1 < argc) {
      if (!read_ppm(argv[++i], game.picture)) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 2;
      }
      game.hud = false;
    } else if (a == "--item" && i + 1 < argc) {
      if (!read_item(argv[++i], game.item)) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 2;
      }
      game.copy_key = CopyKey::advanced;
    } else if (a == "--stash-limit" && i + 1 < argc) {
      char* end = nullptr;
      long limit = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == 0 || *end != 0 || limit < 0) {
        std::fprintf(stderr, "bad stash limit %s\n", argv[i]);
        return 2;
      }
      game.stash_limit = static_cast<std::size_t>(limit);
    } else if (a == "--hud" && i + 2 < argc) {
      game.life = std::atof(argv[++i]);
      game.mana = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  game.display = d;
  int screen = DefaultScreen(d);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          StructureNotifyMask | FocusChangeMask;
  game.window = XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(game.width),
                              static_cast<unsigned>(game.height), 0, 24, InputOutput, DefaultVisual(d, screen),
                              CWBackPixmap | CWEventMask, &attributes);
  game.gc = XCreateGC(d, game.window, 0, nullptr);
  game.clipboard = XInternAtom(d, "CLIPBOARD", False);
  game.utf8 = XInternAtom(d, "UTF8_STRING", False);
  game.targets = XInternAtom(d, "TARGETS", False);
  game.paste_property = XInternAtom(d, "STANDIN_PASTE", False);
  game.wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  game.net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  game.set_title(title);
  XSetWMProtocols(d, game.window, &game.wm_delete, 1);
  long pid = static_cast<long>(getpid());
  XChangeProperty(d, game.window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XClassHint hint{const_cast<char*>("standin"), const_cast<char*>("Standin")};
  XSetClassHint(d, game.window, &hint);
  // A fixed size, as the game's windowed mode has.
  XSizeHints* size = XAllocSizeHints();
  size->flags = PMinSize | PMaxSize | PPosition;
  size->min_width = size->max_width = game.width;
  size->min_height = size->max_height = game.height;
  XSetWMNormalHints(d, game.window, size);
  XFree(size);
  XMapRaised(d, game.window);
  game.render();

  bool ready = false;
  bool running = true;
  bool stdin_open = true;
  // A window manager that is still starting may drop the first map request:
  // ask again until the window shows.
  auto asked = std::chrono::steady_clock::now();
  std::string input;
  while (running) {
    while (running && XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      switch (e.type) {
        case Expose:
          if (e.xexpose.count == 0) game.draw();
          if (!ready) {
            ready = true;
            game.say("ready " + std::to_string(game.window));
          }
          break;
        case MapNotify:
          game.draw();
          if (!ready) {
            ready = true;
            game.say("ready " + std::to_string(game.window));
          }
          break;
        case ConfigureNotify:
          if (e.xconfigure.width != game.width || e.xconfigure.height != game.height) {
            game.width = e.xconfigure.width;
            game.height = e.xconfigure.height;
            game.render();
          }
          break;
        case KeyPress:
        case KeyRelease:
          game.on_key(e.xkey, e.type == KeyPress);
          break;
        case ButtonPress:
        case ButtonRelease:
          game.say(std::string("button ") + (e.type == ButtonPress ? "down " : "up ") +
                   std::to_string(e.xbutton.button) + " " + std::to_string(e.xbutton.time));
          break;
        case SelectionNotify:
          game.on_paste(e.xselection);
          break;
        case SelectionRequest:
          game.serve(e.xselectionrequest);
          break;
        case SelectionClear:
          if (e.xselectionclear.selection == game.clipboard) game.owning = false;
          break;
        case ClientMessage:
          if (static_cast<Atom>(e.xclient.data.l[0]) == game.wm_delete) running = false;
          break;
        default:
          break;
      }
    }
    if (!running) break;
    if (!ready && std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(500)) {
      XMapRaised(d, game.window);
      XFlush(d);
      asked = std::chrono::steady_clock::now();
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {stdin_open ? 0 : -1, POLLIN, 0}};
    ::poll(fds, 2, 100);
    if (stdin_open && (fds[1].revents & (POLLIN | POLLHUP))) {
      char buffer[4096];
      ssize_t n = ::read(0, buffer, sizeof buffer);
      if (n <= 0) {
        stdin_open = false;  // the window stays until closed or killed
        continue;
      }
      input.append(buffer, static_cast<std::size_t>(n));
      std::size_t end;
      while (running && (end = input.find('\n')) != std::string::npos) {
        std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        if (!game.command(line)) running = false;
      }
    }
  }
  XDestroyWindow(d, game.window);
  XFreeGC(d, game.gc);
  XCloseDisplay(d);
  return 0;
}
