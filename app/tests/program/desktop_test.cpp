// The built program on a private X session: the main window's placement is
// written once after a move and used at the next start, and a stop request
// ends it with code 0; its windows carry the class of the installed menu
// entry. The desktop entry and icon that the install script puts in the
// user's folders.
#include <gtest/gtest.h>

#include "support/desktop_program.h"
#include "support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/store_file.h"
#include "desktop/app_icon.h"
#include "shell/window_placement.h"

extern char** environ;

namespace brindlet {
namespace {

namespace fs = std::filesystem;

using testing::find_window;
using testing::kLongWait;
using testing::Program;
using testing::root_origin;
using testing::viewable;
using testing::wait_for;

// Counts the times window.json is put in place in a folder.
class Replacements {
 public:
  explicit Replacements(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~Replacements() { close(fd_); }
  int count() {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        if (event->len && std::string(event->name) == "window.json") ++count_;
        p += sizeof(inotify_event) + event->len;
      }
    }
    return count_;
  }

 private:
  int fd_;
  int count_ = 0;
};

class Desktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::XSession::start();
    // Windows may go away while they are looked at.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brindlet-desktop-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "run");
    chmod((root_ / "run").c_str(), 0700);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    display_ = XOpenDisplay(nullptr);
  }
  void TearDown() override {
    XCloseDisplay(display_);
    fs::remove_all(root_);
  }
  fs::path folder() const { return root_ / "data" / "app.brindlet"; }

  fs::path root_;
  Display* display_ = nullptr;
};

TEST_F(Desktop, PlacementIsSavedOnceAfterAMoveAndUsedAtTheNextStart) {
  fs::create_directories(folder());
  ASSERT_TRUE(write_placement(folder() / "window.json", Placement{{120, 90, 1240, 950}, false}));
  std::pair<int, int> moved_to;
  {
    Program program({"brindlet"});
    Window main = 0;
    ASSERT_TRUE(wait_for(
        [&] {
          return (main = find_window(display_, DefaultRootWindow(display_), program.pid(), "Brindlet")) &&
                 viewable(display_, main);
        },
        kLongWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Replacements writes(folder());
    // Started where the file says: the same placement is not written again.
    EXPECT_EQ(read_placement(folder() / "window.json"), (Placement{{120, 90, 1240, 950}, false}));
    XMoveWindow(display_, main, 300, 200);
    XSync(display_, False);
    ASSERT_TRUE(wait_for([&] { return root_origin(display_, main).first != 0 && writes.count() > 0; }, kLongWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(writes.count(), 1);
    auto saved = read_placement(folder() / "window.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->area[2] - saved->area[0], 1120);
    EXPECT_EQ(saved->area[3] - saved->area[1], 860);
    EXPECT_FALSE(saved->maximized);
    moved_to = root_origin(display_, main);
    EXPECT_EQ(program.stop(), 0);
  }
  auto saved = read_placement(folder() / "window.json");
  ASSERT_TRUE(saved);
  {
    Program again({"brindlet"});
    Window main = 0;
    ASSERT_TRUE(wait_for(
        [&] {
          return (main = find_window(display_, DefaultRootWindow(display_), again.pid(), "Brindlet")) &&
                 viewable(display_, main);
        },
        kLongWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(root_origin(display_, main), moved_to);
    EXPECT_EQ(read_placement(folder() / "window.json"), saved);
    EXPECT_EQ(again.stop(), 0);
  }
}

TEST_F(Desktop, AStartWithTheGameAfterWelcomeStaysInTheTray) {
  fs::create_directories(folder());
  { std::ofstream(folder() / "config.json") << "{\"welcomed\":true}"; }
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  Program program({"brindlet", "--with-game=" + std::to_string(now.count())});
  Window main = 0;
  // The overlay is made after the main window: once it is there, the main
  // window has had its chance to show.
  ASSERT_TRUE(wait_for(
      [&] {
        return (main = find_window(display_, DefaultRootWindow(display_), program.pid(), "Brindlet overlay")) != 0;
      },
      kLongWait));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Window hidden = find_window(display_, DefaultRootWindow(display_), program.pid(), "Brindlet");
  ASSERT_NE(hidden, 0u);
  EXPECT_FALSE(viewable(display_, hidden));
  EXPECT_EQ(program.stop(), 0);
}

// The dock ties a running window to its menu entry by the window's class,
// which must be the installed entry's StartupWMClass however the program
// was started: here by a name of its own, as a link or a renamed copy is.
TEST_F(Desktop, TheWindowsClassIsTheInstalledEntrysWhateverTheStartsName) {
  const std::string entry =
      read_file_bytes(fs::path(BRINDLET_SOURCE_DIR) / "packaging" / "brindlet.desktop.in").value();
  const std::string key = "\nStartupWMClass=";
  const std::size_t at = entry.find(key);
  ASSERT_NE(at, std::string::npos) << entry;
  const std::string entry_class = entry.substr(at + key.size(), entry.find('\n', at + key.size()) - at - key.size());
  Program program({"brindlet-started-by-another-name"});
  Window main = 0;
  ASSERT_TRUE(wait_for(
      [&] { return (main = find_window(display_, DefaultRootWindow(display_), program.pid(), "Brindlet")) != 0; },
      kLongWait));
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(display_, main, &hint), 0);
  const std::string name = hint.res_name ? hint.res_name : "";
  const std::string window_class = hint.res_class ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ(name, "brindlet");
  EXPECT_EQ(window_class, entry_class);
  EXPECT_EQ(program.stop(), 0);
}

}  // namespace
}  // namespace brindlet

namespace brindlet {
namespace {

// Runs tools/install-desktop-entry.sh for `program` with HOME at `home` and
// the data folder at home/data; answers the shell's status.
int install_entry(const std::filesystem::path& home, const std::string& program) {
  std::string command = "env -u XDG_CONFIG_HOME HOME='" + home.string() + "' XDG_DATA_HOME='" +
                        (home / "data").string() + "' bash '" + std::string(BRINDLET_SOURCE_DIR) +
                        "/tools/install-desktop-entry.sh' '" + program + "' >/dev/null 2>&1";
  return std::system(command.c_str());
}

TEST(DesktopEntry, NamesTheProgramAndTheLinkScheme) {
  namespace fs = std::filesystem;
  fs::path home = fs::temp_directory_path() / ("brindlet-entry-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  ASSERT_EQ(install_entry(home, BRINDLET_EXE), 0);
  std::string entry = read_file_bytes(home / "data" / "applications" / "brindlet.desktop").value();
  EXPECT_NE(entry.find("Exec=\"" + std::string(BRINDLET_EXE) + "\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/brindlet;\n"), std::string::npos);
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  // A path that is no program is refused.
  EXPECT_NE(install_entry(home, "/nowhere/brindlet"), 0);
  fs::remove_all(home);
}

TEST(DesktopEntry, ItsIconIsTheTraysAndGtkFindsItByName) {
  namespace fs = std::filesystem;
  const std::string logo = read_file_bytes(fs::path(BRINDLET_UI_DIR) / "logo.svg").value();
  // GTK reads a theme's cache instead of its folders while the cache is not
  // older than the theme folder: one made before the icon came must be
  // brought up to date.
  for (bool earlier_cache : {false, true}) {
    SCOPED_TRACE(earlier_cache ? "an icon cache was there" : "no icon cache");
    fs::path home = fs::temp_directory_path() / ("brindlet-entry-icon-" + std::to_string(getpid()));
    fs::remove_all(home);
    const fs::path icons = home / "data" / "icons";
    if (earlier_cache) {
      fs::create_directories(icons / "hicolor" / "scalable" / "apps");
      ASSERT_FALSE(write_file_direct(icons / "hicolor" / "scalable" / "apps" / "other.svg", logo));
      std::string command = "gtk-update-icon-cache --quiet --ignore-theme-index '" + (icons / "hicolor").string() + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
    ASSERT_EQ(install_entry(home, BRINDLET_EXE), 0);
    std::string entry = read_file_bytes(home / "data" / "applications" / "brindlet.desktop").value();
    EXPECT_NE(entry.find("\nIcon=" + std::string(kIconName) + "\n"), std::string::npos) << entry;

    GtkIconTheme* theme = gtk_icon_theme_new();
    gtk_icon_theme_prepend_search_path(theme, icons.c_str());
    const std::string name(kIconName);
    for (int size : {16, 22, 48}) {
      GtkIconInfo* info = gtk_icon_theme_lookup_icon(theme, name.c_str(), size, GtkIconLookupFlags{});
      ASSERT_NE(info, nullptr) << size;
      fs::path file = gtk_icon_info_get_filename(info);
      EXPECT_EQ(file, icons / "hicolor" / "scalable" / "apps" / (name + ".svg"));
      EXPECT_EQ(read_file_bytes(file).value(), logo);
      GdkPixbuf* picture = gtk_icon_info_load_icon(info, nullptr);
      ASSERT_NE(picture, nullptr) << size;
      EXPECT_EQ(gdk_pixbuf_get_width(picture), size);
      g_object_unref(picture);
      g_object_unref(info);
    }
    g_object_unref(theme);
    fs::remove_all(home);
  }
}

}  // namespace
}  // namespace brindlet
