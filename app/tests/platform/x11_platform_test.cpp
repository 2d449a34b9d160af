#include <gtest/gtest.h>

// Xlib's macros clash with GoogleTest: X headers come after it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/shape.h>

#include "helper/overlay_focus.h"
#include "helper/paste.h"
#include "platform/game_input.h"
#include "platform/game_window.h"
#include "platform/linux/texts.h"
#include "platform/linux/x11_platform.h"
#include "support/long_wait.h"
#include "support/standin_game.h"
#include "support/x_clipboard.h"
#include "support/x_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

namespace brindlet {
namespace {

using testing::StandinGame;
using namespace std::chrono_literals;

using testing::eventually;

// A picture whose every pixel differs from its neighbours.
std::uint8_t pattern(int x, int y, int channel) {
  // Channels 0, 1 and 2 are red, green and blue, the order of the picture file. The casts keep the
  // low eight bits, so values wrap at 256. At (10, 20) the three are 30 + 20 = 50, 10 ^ 100 = 110
  // and 200 + 7 = 207. The capture tests compute the expected pixel from this same function, so a
  // change here changes the file and the check together.
  switch (channel) {
    case 0:
      return static_cast<std::uint8_t>(x * 3 + y);
    case 1:
      return static_cast<std::uint8_t>(x ^ (y * 5));
    default:
      return static_cast<std::uint8_t>(x * y + 7);
  }
}

std::filesystem::path write_pattern(int width, int height) {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("brindlet-pattern-" + std::to_string(::getpid()) + ".ppm");
  std::ofstream out(path, std::ios::binary);
  // The binary PPM header: for 300 by 200 it is "P6", "300 200" and "255", followed by 300 * 200 *
  // 3 = 180000 bytes with no padding between rows.
  out << "P6\n" << width << " " << height << "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) out.put(static_cast<char>(pattern(x, y, c)));
    }
  }
  return path;
}

// The watchers that pastes start keep a reference: it lives for the program.
GameTyping& test_typing() {
  // One object for all the paste tests, so its open_chat_window carries over from one paste to the
  // next.
  static GameTyping typing;
  return typing;
}

// GoogleTest runs the static set-up and tear-down once for each suite. X11InputTest inherits them,
// so that suite gets a platform of its own in the same static pointer, opened after the other
// suite has deleted its one.
class X11PlatformTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::XSession::start();
    // Ownership passes from the unique pointer to the static one; TearDownTestSuite deletes it.
    platform_ = X11Platform::open().release();
    ASSERT_NE(platform_, nullptr);
  }
  static void TearDownTestSuite() {
    delete platform_;
    platform_ = nullptr;
  }

  // Calls the tracker until it answers or `limit` has passed.
  static std::optional<GameWindow> find_within(GameWindowTracker& tracker, std::chrono::milliseconds limit) {
    // The deadline is set once, and the tracker is asked before the clock is read, so even a limit
    // of zero gives one try. The tracker may hold off a new search for a while after a failed one,
    // hence the repeated calls.
    auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
      if (auto found = tracker.find_game_window()) return found;
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
  }

  // Waits until the window manager reports the window as the foreground.
  static bool wait_foreground(WindowHandle window) {
    // Bringing a window to the front is a request that the window manager carries out later, so
    // the answer is polled instead of read once.
    return eventually([&] { return platform_->foreground_window() == window; });
  }

  static X11Platform* platform_;
};

X11Platform* X11PlatformTest::platform_ = nullptr;

// A plain window of the test's own, for lying over the game.
class Cover {
 public:
  // Opens its own connection, which makes the cover another client's window to the platform. The
  // position is in screen coordinates; callers add the game's client origin to place it over a
  // spot in the game.
  Cover(int x, int y, int width, int height, unsigned long colour, bool click_through) {
    display_ = XOpenDisplay(nullptr);
    XSetWindowAttributes a{};
    // Override-redirect keeps the window manager out: the window gets no frame, stays exactly
    // where it was put and is not given the focus.
    a.override_redirect = True;
    a.background_pixel = colour;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &a);
    // Setting the input shape to a list of no rectangles leaves the window no input area. It is
    // still drawn, but the pointer reaches whatever lies below it.
    if (click_through) XShapeCombineRectangles(display_, window_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(display_, window_);
    XClearWindow(display_, window_);
    // The sync returns once the server has carried out the requests; the sleep after it gives
    // other clients time to take in the new window.
    XSync(display_, False);
    std::this_thread::sleep_for(100ms);
  }
  ~Cover() {
    // The window goes before its connection does. Tests that put a cover in an inner block rely on
    // this to uncover the game at the closing brace.
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  WindowHandle window() const { return window_; }

 private:
  Display* display_;
  Window window_;
};

// The process runs under a name ending in ".exe", while the tracker is given the name without it
// and reports it without it.
TEST_F(X11PlatformTest, TrackerFindsTheGameByProcessNameWithItsClientSize) {
  StandinGame game({"PathOfExile_x64.exe", {"--title", "Standin", "--size", "640x480"}});
  ASSERT_NE(game.window(), 0u);
  GameWindowTracker tracker(*platform_, {"PathOfExile_x64"});
  std::optional<GameWindow> found = tracker.find_game_window();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->window, game.window());
  EXPECT_EQ(found->process_name, "PathOfExile_x64");
  EXPECT_EQ(found->width, 640u);
  EXPECT_EQ(found->height, 480u);
  EXPECT_FALSE(tracker.minimised());
  // A new window gets the focus from the window manager some time after it is mapped, so the
  // focused flag is checked only once the window is known to be in front.
  ASSERT_TRUE(wait_foreground(game.window()));
  EXPECT_TRUE(tracker.find_game_window()->focused);
}

// Neither process name matches the one the tracker is given, so the title alone decides. The first
// title has the right words in lower case and must not count.
TEST_F(X11PlatformTest, TrackerFallsBackToTheGameTitleOnlyWhenItMatchesExactly) {
  StandinGame other({"otherprogram.exe", {"--title", "path of exile 2"}});
  ASSERT_NE(other.window(), 0u);
  GameWindowTracker tracker(*platform_, {"PathOfExile"});
  EXPECT_FALSE(tracker.find_game_window().has_value()) << "the title differs in letter case";

  StandinGame titled({"otherprogram.exe", {"--title", "Path of Exile"}});
  ASSERT_NE(titled.window(), 0u);
  // A tracker that has just searched in vain waits before it searches again, so a new one is used
  // to get an answer at once.
  GameWindowTracker fresh(*platform_, {"PathOfExile"});
  std::optional<GameWindow> found = fresh.find_game_window();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->window, titled.window());
  EXPECT_EQ(found->process_name, "otherprogram");
}

// A minimised game gives no window, yet the tracker goes on following it. That is what tells it
// from a closed game, where following() turns false as well.
TEST_F(X11PlatformTest, TrackerKeepsAMinimisedGameAndReportsItAgainWhenRestored) {
  StandinGame game({"PathOfExile.exe", {"--size", "500x400"}});
  GameWindowTracker tracker(*platform_, {"PathOfExile.exe"});
  ASSERT_TRUE(tracker.find_game_window().has_value());
  ASSERT_TRUE(game.command("minimize"));
  // The window manager minimises in its own time. minimised() is read right after
  // find_game_window() in the same try, so both speak of one look at the window.
  ASSERT_TRUE(eventually([&] { return !tracker.find_game_window().has_value() && tracker.minimised(); }));
  EXPECT_TRUE(tracker.following());

  // Restoring goes through the platform's own call for bringing a window forward, so this also
  // checks that the call brings back a minimised window.
  platform_->bring_to_front(game.window());
  std::optional<GameWindow> back = find_within(tracker, std::chrono::milliseconds(testing::kLongWait));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->window, game.window());
  EXPECT_EQ(back->width, 500u);
  EXPECT_FALSE(tracker.minimised());
}

TEST_F(X11PlatformTest, TrackerLosesAClosedGameAndFindsTheNextAfterItsPause) {
  auto game = std::make_unique<StandinGame>(StandinGame::Options{"PathOfExile_KG.exe", {}});
  GameWindowTracker tracker(*platform_, {"PathOfExile_KG"});
  ASSERT_EQ(tracker.find_game_window()->window, game->window());
  game.reset();
  // Gone once the server has dropped the ended client's window, which a
  // busy server does in its own time.
  EXPECT_TRUE(eventually([&] { return !tracker.find_game_window().has_value(); }));
  // Unlike a minimised game, a closed one is let go, which leaves the tracker free to take a new
  // window of the same process name.
  EXPECT_FALSE(tracker.following());

  StandinGame next({"PathOfExile_KG.exe", {}});
  // The search just made holds off the next one for one second; the wait
  // is bounded only for a broken run.
  std::optional<GameWindow> found = find_within(tracker, std::chrono::milliseconds(testing::kLongWait));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->window, next.window());
}

// The server's errors for a window that is gone come with the replies; the
// leak checker of the test build sees any that are kept.
TEST_F(X11PlatformTest, AWindowThatIsGoneIsNeverClear) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  // A real window is made and destroyed, so the handle is one that the server gave out and has
  // since dropped.
  Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(d, gone);
  // The server must have carried out the destruction before the platform asks; otherwise the first
  // question could still find the window.
  XSync(d, False);
  XCloseDisplay(d);
  // Asked three times, so that an answer kept from the first question would have to be right as
  // well.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(platform_->client_cover(gone, 0).has_value());
}

// Compares captured pixels with the values pattern() gives for the same client position, through
// both ways of reading the screen.
TEST_F(X11PlatformTest, CaptureCopiesTheAskedRectangleByteForByte) {
  std::filesystem::path picture = write_pattern(300, 200);
  StandinGame game({"PathOfExile.exe", {"--size", "300x200", "--picture", picture.string()}});
  ASSERT_NE(game.window(), 0u);
  std::this_thread::sleep_for(100ms);
  struct Case {
    X11Platform::CaptureMethod method;
    CaptureRect rect;
  };
  // The rectangles run from the whole client area to its last pixel at (299, 199). Odd widths such
  // as 37 and 3 would show rows padded to a wider boundary.
  const Case cases[] = {
      {X11Platform::CaptureMethod::shared_memory, {10, 20, 37, 23}},
      {X11Platform::CaptureMethod::get_image, {10, 20, 37, 23}},
      {X11Platform::CaptureMethod::shared_memory, {0, 0, 300, 200}},
      {X11Platform::CaptureMethod::shared_memory, {299, 199, 1, 1}},
      {X11Platform::CaptureMethod::get_image, {5, 7, 3, 4}},
      {X11Platform::CaptureMethod::shared_memory, {5, 7, 3, 4}},
  };
  // Without shared memory the cases that ask for it would say nothing about that way of capturing.
  ASSERT_TRUE(platform_->shared_memory_available());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height
                                      << (c.method == X11Platform::CaptureMethod::get_image ? " XGetImage" : " XShm"));
    platform_->set_capture_method(c.method);
    std::optional<CapturedFrame> frame = platform_->capture_client_area(game.window(), c.rect);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, c.rect.width);
    EXPECT_EQ(frame->height, c.rect.height);
    // Rows follow each other without padding, four bytes a pixel: 37 pixels make a stride of 148,
    // and 23 rows make 3404 bytes.
    EXPECT_EQ(frame->stride, c.rect.width * 4u);
    ASSERT_EQ(frame->pixels.size(), frame->stride * c.rect.height);
    // Wrong pixels are counted and checked once, so a bad capture gives one failure for a
    // rectangle instead of up to 60000.
    int wrong = 0;
    for (std::uint32_t y = 0; y < c.rect.height; ++y) {
      for (std::uint32_t x = 0; x < c.rect.width; ++x) {
        const std::uint8_t* p = &frame->pixels[y * frame->stride + x * 4];
        int px = c.rect.x + static_cast<int>(x), py = c.rect.y + static_cast<int>(y);
        // A captured pixel holds blue, green, red and a fourth byte, while pattern() counts from
        // red, so channel 2 belongs to byte 0. The fourth byte is not compared.
        if (p[0] != pattern(px, py, 2) || p[1] != pattern(px, py, 1) || p[2] != pattern(px, py, 0)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // The platform is shared with the tests that follow, so the method goes back to automatic.
  platform_->set_capture_method(X11Platform::CaptureMethod::automatic);
  std::filesystem::remove(picture);
}

// A capture may lend the memory the server wrote the pixels to: the same
// bytes as a copy, left alone by later captures while held, and mapped until
// let go, even past the platform's end. A rectangle partly outside the
// screen is copied, its outside zero.
TEST_F(X11PlatformTest, LentPixelsMatchACopyAndStayWhileHeld) {
  std::filesystem::path picture = write_pattern(300, 200);
  StandinGame game({"PathOfExile.exe", {"--size", "300x200", "--picture", picture.string()}});
  ASSERT_NE(game.window(), 0u);
  std::this_thread::sleep_for(100ms);
  // A platform of the test's own, since the test ends it while a lent frame is still held.
  std::unique_ptr<X11Platform> own = X11Platform::open();
  ASSERT_NE(own, nullptr);
  const CaptureRect rect{10, 20, 37, 23};
  std::optional<CapturedFrame> copied = own->capture_client_area(game.window(), rect);
  std::optional<CapturedFrame> lent = own->capture_client_area(game.window(), rect, CaptureStorage{{}, true});
  ASSERT_TRUE(copied && lent);
  ASSERT_TRUE(lent->lent != nullptr);
  EXPECT_TRUE(lent->pixels.empty());
  EXPECT_EQ(lent->stride, 37u * 4);
  // A copy taken now, to compare with the lent memory after other captures have run and after the
  // platform has ended.
  const std::vector<std::uint8_t> first(lent->data(), lent->data() + lent->stride * lent->height);
  EXPECT_EQ(first, copied->pixels);

  // Another capture of other pixels while the first is held.
  std::optional<CapturedFrame> other = own->capture_client_area(game.window(), {100, 100, 37, 23}, {{}, true});
  ASSERT_TRUE(other && other->lent);
  EXPECT_NE(other->data(), lent->data());
  EXPECT_EQ(std::vector<std::uint8_t>(lent->data(), lent->data() + first.size()), first);
  // Kept only as an address to compare with, and not read after the frame is let go in the next
  // line.
  const std::uint8_t* reused = other->data();
  other.reset();
  std::optional<CapturedFrame> again = own->capture_client_area(game.window(), rect, {{}, true});
  ASSERT_TRUE(again && again->lent);
  EXPECT_EQ(again->data(), reused) << "a segment let go serves the next capture";

  std::optional<ScreenPoint> origin = own->client_origin(game.window());
  ASSERT_TRUE(origin.has_value());
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  // The lower edge of the screen in the game's client coordinates: with a screen 1080 high and a
  // client origin at y 100 it is 980. A rectangle starting five above it then has five rows on the
  // screen and five below.
  const std::int32_t screen_bottom = DisplayHeight(d, DefaultScreen(d)) - origin->y;
  XCloseDisplay(d);
  std::optional<CapturedFrame> partly =
      own->capture_client_area(game.window(), {0, screen_bottom - 5, 10, 10}, {{}, true});
  ASSERT_TRUE(partly.has_value());
  // Lending is allowed here but not done, because the rows outside the screen have to be filled
  // in.
  EXPECT_EQ(partly->lent, nullptr);
  ASSERT_EQ(partly->pixels.size(), 10u * 10 * 4);
  // Five rows of ten pixels at four bytes are 200 bytes, so the second half of the 400 is what
  // lies below the screen.
  EXPECT_EQ(std::vector<std::uint8_t>(partly->pixels.begin() + 200, partly->pixels.end()),
            std::vector<std::uint8_t>(200, 0))
      << "the rows below the screen";
  // Into the storage of an earlier capture of that size: its old bytes go.
  std::optional<CapturedFrame> into = own->capture_client_area(game.window(), {0, screen_bottom - 5, 10, 10},
                                                               {std::vector<std::uint8_t>(400, 0xAB), true});
  ASSERT_TRUE(into.has_value());
  EXPECT_EQ(into->pixels, partly->pixels);
  // The frame named lent is still held here, so its memory must stay mapped although the platform
  // that made it is gone.
  own.reset();
  EXPECT_EQ(std::vector<std::uint8_t>(lent->data(), lent->data() + first.size()), first)
      << "lent pixels outlive the platform";
  std::filesystem::remove(picture);
}

TEST_F(X11PlatformTest, TheStandInsGlobesFollowTheFillLevelsItIsGiven) {
  StandinGame game({"PathOfExile.exe", {"--size", "800x600", "--hud", "1", "1"}});
  // Life globe: centre (51.6, 541.2), radius 45; a pixel high up and one low down.
  auto pixel = [&](std::int32_t x, std::int32_t y) {
    std::optional<CapturedFrame> f = platform_->capture_client_area(game.window(), {x, y, 1, 1});
    // Puts the blue, green and red bytes together as 0xRRGGBB: bytes 1E, 1E, C8 read 0xC81E1E. A
    // failed capture gives -1, which is no colour.
    return f ? (f->pixels[2] << 16) | (f->pixels[1] << 8) | f->pixels[0] : -1;
  };
  EXPECT_EQ(pixel(51, 511), 0xC81E1E);
  EXPECT_EQ(pixel(51, 581), 0xC81E1E);
  EXPECT_EQ(pixel(748, 511), 0x1E3CC8);
  // The life globe spans y 496.2 to 586.2, so a level of 0.2 fills the lowest 18 pixels, from
  // about 568 down. The point at y 581 stays lit and the one at 511 goes dark. The second number
  // empties the other globe, down to its point at 581.
  ASSERT_TRUE(game.command("hud 0.2 0"));
  EXPECT_EQ(pixel(51, 511), 0x280A0A) << "emptied above the level";
  EXPECT_EQ(pixel(51, 581), 0xC81E1E);
  EXPECT_EQ(pixel(748, 581), 0x0A0F28);
  // A point between the globes, for the background colour.
  EXPECT_EQ(pixel(400, 300), 0x141418);
}

TEST_F(X11PlatformTest, CaptureRefusesEmptyRectanglesAndClosedWindows) {
  auto game = std::make_unique<StandinGame>();
  // The handle is kept by itself, since it is asked about again after the game object has gone.
  WindowHandle window = game->window();
  EXPECT_FALSE(platform_->capture_client_area(window, {0, 0, 0, 5}).has_value());
  EXPECT_FALSE(platform_->capture_client_area(window, {0, 0, 5, 0}).has_value());
  // The same window with a rectangle that has an area: this shows that the two refusals above come
  // from the zero width and the zero height.
  EXPECT_TRUE(platform_->capture_client_area(window, {0, 0, 5, 5}).has_value());
  game.reset();
  // The server drops an ended client's window a little after the process ends.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(platform_->capture_client_area(window, {0, 0, 5, 5}).has_value());
  EXPECT_FALSE(platform_->window_exists(window));
}

// With no compositor running, the capture reads the screen, so whatever covers the game is in the
// picture.
TEST_F(X11PlatformTest, CaptureShowsAWindowLyingOverTheGame) {
  StandinGame game({"PathOfExile.exe", {"--hud", "1", "1"}});
  auto origin = platform_->client_origin(game.window());
  ASSERT_TRUE(origin.has_value());
  Cover cover(origin->x + 10, origin->y + 10, 20, 20, 0x00FF00, false);
  // The cover fills client positions 10 to 29 both ways, so the two pixels at (15, 15) lie well
  // inside it and must be pure green.
  std::optional<CapturedFrame> frame = platform_->capture_client_area(game.window(), {15, 15, 2, 1});
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->pixels[0], 0x00);
  EXPECT_EQ(frame->pixels[1], 0xFF);
  EXPECT_EQ(frame->pixels[2], 0x00);
}

// Stands in for a compositing manager: owns the manager's selection and has
// the top-level windows redirected (the server still paints the screen).
class TestCompositor {
 public:
  TestCompositor() {
    display_ = XOpenDisplay(nullptr);
    Window root = DefaultRootWindow(display_);
    // Automatic redirection gives each top-level window a picture of its own off the screen, while
    // the server goes on painting the screen from them. That lets the test stay without any
    // drawing code.
    XCompositeRedirectSubwindows(display_, root, CompositeRedirectAutomatic);
    // A selection needs a window as its owner. This one is never mapped.
    window_ = XCreateSimpleWindow(display_, root, -5, -5, 1, 1, 0, 0, 0);
    // By the window manager conventions, an owner of this selection means that a compositor runs
    // on screen 0.
    XSetSelectionOwner(display_, XInternAtom(display_, "_NET_WM_CM_S0", False), window_, CurrentTime);
    XSync(display_, False);
    // Gives other clients time to notice the new owner.
    std::this_thread::sleep_for(200ms);
  }
  ~TestCompositor() {
    XCompositeUnredirectSubwindows(display_, DefaultRootWindow(display_), CompositeRedirectAutomatic);
    // Destroying the owner window gives the selection up, so later captures find no compositor and
    // read the screen again.
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    std::this_thread::sleep_for(100ms);
  }

 private:
  Display* display_;
  Window window_;
};

// Captures one covered spot twice: without a compositor the cover must show, and with one the
// game's own picture must come through unharmed.
TEST_F(X11PlatformTest, UnderACompositorCaptureReadsTheGamesOwnPicture) {
  std::filesystem::path picture = write_pattern(300, 200);
  StandinGame game({"PathOfExile.exe", {"--size", "300x200", "--picture", picture.string()}});
  auto origin = platform_->client_origin(game.window());
  ASSERT_TRUE(origin.has_value());
  Cover cover(origin->x + 10, origin->y + 10, 40, 40, 0x00FF00, false);
  // Spans client x 5 to 64 and y 5 to 54. The cover at 10 to 49 both ways lies wholly inside, so
  // all 40 * 40 = 1600 of its pixels are captured.
  const CaptureRect rect{5, 5, 60, 50};
  // Counts the pixels that are pure green and those that equal the pattern. The pattern cannot be
  // mistaken for the cover here: its red is 3x + y, which runs from 20 to 246 in this rectangle
  // and so is never 0.
  auto green_pixels = [&](const CapturedFrame& frame) {
    int green = 0, exact = 0;
    for (std::uint32_t y = 0; y < rect.height; ++y) {
      for (std::uint32_t x = 0; x < rect.width; ++x) {
        const std::uint8_t* p = &frame.pixels[y * frame.stride + x * 4];
        int px = rect.x + static_cast<int>(x), py = rect.y + static_cast<int>(y);
        if (p[0] == 0 && p[1] == 0xFF && p[2] == 0) ++green;
        if (p[0] == pattern(px, py, 2) && p[1] == pattern(px, py, 1) && p[2] == pattern(px, py, 0)) ++exact;
      }
    }
    return std::make_pair(green, exact);
  };
  {
    std::optional<CapturedFrame> screen = platform_->capture_client_area(game.window(), rect);
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(green_pixels(*screen).first, 40 * 40) << "without a compositor the screen is read";
  }
  {
    // Declared inside a block of its own, so that it ends before the picture is removed. The cover
    // stays over the game throughout.
    TestCompositor compositor;
    // The game draws every frame; the stand-in draws when told.
    ASSERT_TRUE(game.command("picture " + picture.string()));
    for (auto method : {X11Platform::CaptureMethod::shared_memory, X11Platform::CaptureMethod::get_image}) {
      platform_->set_capture_method(method);
      std::optional<CapturedFrame> own = platform_->capture_client_area(game.window(), rect);
      ASSERT_TRUE(own.has_value());
      auto [green, exact] = green_pixels(*own);
      EXPECT_EQ(green, 0) << "the window lying over the game is left out";

      // All 60 * 50 = 3000 pixels must be the game's, those under the cover included.
      EXPECT_EQ(exact, static_cast<int>(rect.width * rect.height));
    }
    platform_->set_capture_method(X11Platform::CaptureMethod::automatic);
    std::optional<CapturedFrame> outside = platform_->capture_client_area(game.window(), {295, 195, 10, 10});
    ASSERT_TRUE(outside.has_value());
    // Index 397 is the green byte of the last pixel, at client position (304, 204), past the last
    // column 299 and the last row 199.
    EXPECT_EQ(outside->pixels[(9 * 10 + 9) * 4 + 1], 0) << "outside the game's picture is zero";
  }
  std::filesystem::remove(picture);
}

// Asks whether the middle of a region shows the game, with no cover, a click-through cover and a
// solid one.
TEST_F(X11PlatformTest, PointOnGameWindowPassesOverClickThroughWindowsAndCountsTheOverlay) {
  StandinGame game({"PathOfExile.exe", {"--size", "400x300"}});
  GameWindowTracker tracker(*platform_, {"PathOfExile"});
  std::optional<GameWindow> window = tracker.find_game_window();
  ASSERT_TRUE(window.has_value());
  // The four numbers are shares of the client size: left 0.1 * 400 = 40 plus half of the width 40
  // gives 60, and top 30 plus half of 30 gives 45. Both covers below span 40 to 89 by 30 to 69 and
  // so take in that point.
  const RelativeRegion region{0.1, 0.1, 0.1, 0.1};  // centre at 60, 45
  EXPECT_TRUE(point_on_game_window(*platform_, *window, region, 0));
  auto origin = platform_->client_origin(game.window());
  ASSERT_TRUE(origin.has_value());
  {
    Cover through(origin->x + 40, origin->y + 30, 50, 40, 0x0000FF, true);
    EXPECT_TRUE(point_on_game_window(*platform_, *window, region, 0)) << "a click-through window is not there";
  }
  {
    Cover solid(origin->x + 40, origin->y + 30, 50, 40, 0x0000FF, false);
    EXPECT_FALSE(point_on_game_window(*platform_, *window, region, 0));
    EXPECT_TRUE(point_on_game_window(*platform_, *window, region, solid.window())) << "the overlay counts as the game";
    // This region has its middle at (340, 255), clear of the solid window, so a cover elsewhere
    // over the game does not matter.
    EXPECT_TRUE(point_on_game_window(*platform_, *window, {0.8, 0.8, 0.1, 0.1}, 0)) << "outside the cover";
  }
  // A copy that keeps the place and size but has another handle, so the refusal can only come from
  // the window not being there.
  GameWindow gone = *window;
  gone.window = 0x7fffff;
  EXPECT_FALSE(point_on_game_window(*platform_, gone, region, 0));
}

// The answers kept between questions follow what another program does to
// the window: its place, its size, its title, and windows coming and going.
TEST_F(X11PlatformTest, KeptAnswersFollowWhatChangesTheWindow) {
  StandinGame game({"PathOfExile.exe", {"--size", "400x300"}});
  ASSERT_NE(game.window(), 0u);
  // Size, origin and list are asked for first, so that the platform has answers to keep before
  // anything changes.
  const auto size = platform_->client_size(game.window());
  const auto origin = platform_->client_origin(game.window());
  ASSERT_TRUE(size && origin);
  EXPECT_EQ(*size, std::make_pair(400, 300));
  // True only when the game's window is in the list and has this title; a window missing from the
  // list counts as a mismatch.
  auto listed = [&](const std::string& title) {
    for (const TopWindow& w : platform_->top_level_windows()) {
      if (w.window == game.window()) return w.title == title;
    }
    return false;
  };
  ASSERT_TRUE(listed("Path of Exile 2"));

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  // The stand-in keeps a fixed size: new bounds first, then the new size.
  XSizeHints* hints = XAllocSizeHints();
  // Equal lower and upper bounds are how a program asks the window manager for a fixed size.
  // Unless they are moved to 320 by 200 first, the resize below may be refused.
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = 320;
  hints->min_height = hints->max_height = 200;
  XSetWMNormalHints(d, game.window(), hints);
  XFree(hints);
  XMoveResizeWindow(d, game.window(), origin->x + 30, origin->y + 20, 320, 200);
  XSync(d, False);
  ASSERT_TRUE(game.command("title Renamed"));
  EXPECT_TRUE(eventually([&] { return platform_->client_size(game.window()) == std::make_pair(320, 200); }));
  // A frame drawn by the window manager may shift the client area from the asked position, so a
  // change is enough here. The exact place is compared with the server's own answer further down.
  EXPECT_TRUE(eventually([&] {
    auto now = platform_->client_origin(game.window());
    return now && *now != *origin;
  }));
  EXPECT_TRUE(eventually([&] { return listed("Renamed"); })) << "the kept list follows a new title";

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(d, game.window(), &attributes));
  int x = 0, y = 0;
  Window child;
  // Translates the client area's corner (0, 0) to the root window, which gives its place on the
  // screen whatever frame surrounds it.
  XTranslateCoordinates(d, game.window(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  EXPECT_EQ(*platform_->client_origin(game.window()), (ScreenPoint{x, y})) << "the origin the server gives";
  XCloseDisplay(d);

  {
    StandinGame next({"PathOfExile.exe", {"--size", "200x100"}});
    EXPECT_TRUE(eventually([&] {
      for (const TopWindow& w : platform_->top_level_windows()) {
        if (w.window == next.window()) return true;
      }
      return false;
    })) << "a window that comes is listed";
    // The foreground changes twice in a row, so an answer kept from the first change would fail
    // the second check.
    platform_->bring_to_front(next.window());
    EXPECT_TRUE(wait_foreground(next.window()));
    platform_->bring_to_front(game.window());
    EXPECT_TRUE(wait_foreground(game.window())) << "the kept foreground follows each change";
  }
  const WindowHandle window = game.window();
  game.command("quit");
  EXPECT_TRUE(eventually([&] { return !platform_->window_exists(window); }));
  EXPECT_FALSE(platform_->client_size(window).has_value());
}

// Where the cover answers a point test it answers as the window system does;
// where it cannot tell, it says so. Checked over a grid of the game's client
// area, with a solid window, a click-through one and the overlay over it.
TEST_F(X11PlatformTest, TheCoverAnswersPointsAsTheWindowUnderThemDoes) {
  StandinGame game({"PathOfExile.exe", {"--size", "400x300"}});
  ASSERT_NE(game.window(), 0u);
  platform_->bring_to_front(game.window());
  ASSERT_TRUE(wait_foreground(game.window()));
  auto origin = platform_->client_origin(game.window());
  ASSERT_TRUE(origin.has_value());
  // The first cover is taken with nothing over the game, which also gives the platform an answer
  // that the three new windows must make out of date.
  auto cover = platform_->client_cover(game.window(), 0);
  ASSERT_TRUE(cover.has_value());
  EXPECT_TRUE(cover->clear());
  EXPECT_EQ(cover->client, (ScreenRect{origin->x, origin->y, 400, 300}));

  Cover solid(origin->x + 40, origin->y + 30, 50, 40, 0x0000FF, false);
  Cover through(origin->x + 200, origin->y + 100, 60, 60, 0x00FF00, true);
  Cover overlay(origin->x + 300, origin->y + 200, 80, 80, 0xFF0000, false);
  struct Case {
    const char* name;
    WindowHandle allowed;
    std::size_t above;
  };
  // The allowed window is not counted among those above: three windows lie over the game, and two
  // remain once the overlay is allowed.
  const Case cases[] = {{"no overlay", 0, 3}, {"with the overlay", overlay.window(), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The windows just mapped drop the cover kept before them.
    std::optional<ClientCover> now;
    // Each try stores its answer in now, so the checks below use the very cover that had the
    // expected number of windows.
    EXPECT_TRUE(eventually([&] {
      now = platform_->client_cover(game.window(), c.allowed);
      return now && now->above.size() == c.above;
    }));
    ASSERT_TRUE(now.has_value());
    EXPECT_FALSE(now->clear());
    int told = 0;
    for (int y = 5; y < 300; y += 15) {
      for (int x = 5; x < 400; x += 15) {
        const std::optional<bool> shown = now->shows(x, y);
        // The window system is asked about the same point, in screen coordinates, and its answer
        // is the measure for the cover's.
        const WindowHandle under = platform_->window_at({origin->x + x, origin->y + y});
        const bool game_there = under == game.window() || (c.allowed != 0 && under == c.allowed);
        if (shown) {
          ++told;
          EXPECT_EQ(*shown, game_there) << x << "," << y;
        } else {
          const std::int64_t px = origin->x + x, py = origin->y + y;
          const ScreenRect solid_area{origin->x + 40, origin->y + 30, 50, 40};
          const ScreenRect through_area{origin->x + 200, origin->y + 100, 60, 60};
          const ScreenRect overlay_area{origin->x + 300, origin->y + 200, 80, 80};
          // No answer is allowed only inside the click-through window, whose input area the cover
          // does not know point by point.
          EXPECT_TRUE(through_area.contains(px, py))
              << "the cover tells every point but those a window lets input through: " << x << "," << y;
          (void)solid_area;
          (void)overlay_area;
        }
      }
    }
    // The grid has 27 columns and 20 rows, 540 points. Four columns (200 to 245) and four rows
    // (110 to 155) fall in the click-through window, so at most 16 points may go untold. The bound
    // keeps a cover that never answers from passing.
    EXPECT_GT(told, 400);
    EXPECT_EQ(now->shows(50, 40), false) << "under the solid window";
    // Client positions run from 0 to 399, so -1 and 400 lie just outside. Such points get no
    // answer, which is not the same as false.
    EXPECT_EQ(now->shows(-1, 5), std::nullopt);
    EXPECT_EQ(now->shows(400, 5), std::nullopt);
  }

  // The solid window lets input through from now on: the kept cover goes.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  // The solid window is given an empty input area from another connection, without being moved or
  // mapped again. The platform must notice the change of shape alone.
  XShapeCombineRectangles(d, solid.window(), ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  XSync(d, False);
  XCloseDisplay(d);
  EXPECT_TRUE(eventually([&] {
    auto now = platform_->client_cover(game.window(), 0);
    // An empty optional is also unequal to false, so both "the game shows" and "cannot tell" pass.
    // Only the old answer, that the point is covered, keeps the loop going.
    return now && now->shows(50, 40) != false;
  }));
  // The middle of this region is 0.125 of each side, (50, 37.5), which lies in the window that has
  // just begun to let input through.
  EXPECT_TRUE(point_on_game_window(*platform_, *GameWindowTracker(*platform_, {"PathOfExile"}).find_game_window(),
                                   {0.1, 0.1, 0.05, 0.05}, 0));
}

// Takes every piece of news the desktop has sent so far.
void drain_news(X11Platform& platform) {
  // A question to the server on the platform's own connection: once its
  // answer is read, so is every event the server sent before it (a busy
  // server may not have written them all yet).
  (void)platform.idle_milliseconds();
  // With a deadline of now the call does not wait: it is true while news is queued and false once
  // there is none, which ends the loop.
  while (platform.wait_for_window_news(std::chrono::steady_clock::now())) {
  }
}

// The wait for news: a window coming or taking the focus ends it, as do a
// wake (also one that came before the wait) and its deadline; nothing else
// on the desktop does.
TEST_F(X11PlatformTest, TheWaitForNewsEndsOnANewWindowTheFocusAWakeOrItsDeadline) {
  using Clock = std::chrono::steady_clock;
  // A separate platform has its own connection and its own queue of news, so draining it takes
  // nothing from the shared one.
  std::unique_ptr<X11Platform> own = X11Platform::open();
  ASSERT_TRUE(own);
  auto drain = [&] { drain_news(*own); };
  drain();

  // Nothing: the deadline. A window moving about is no news.
  Cover cover(10, 10, 50, 50, 0x00ff00, false);
  // Whatever the cover's mapping brought is taken now, so that the moves below are all that could
  // end the wait early.
  drain();
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  // Five moves 40 ms apart take about 200 ms, all within the wait of 400 ms.
  std::thread mover([&] {
    for (int i = 0; i < 5; ++i) {
      XMoveWindow(d, cover.window(), 20 + i * 10, 20);
      XSync(d, False);
      std::this_thread::sleep_for(40ms);
    }
  });
  auto start = Clock::now();
  EXPECT_FALSE(own->wait_for_window_news(start + 400ms));
  // Ten milliseconds short of the deadline, as slack for rounding in the timers.
  EXPECT_GE(Clock::now() - start, 390ms);
  mover.join();
  XCloseDisplay(d);

  // A wake before the wait ends it at once; one from another thread ends a
  // wait without a deadline.
  own->wake_window_wait();
  start = Clock::now();
  EXPECT_FALSE(own->wait_for_window_news(start + 5s));
  EXPECT_LT(Clock::now() - start, 1s);
  std::thread waker([&] {
    std::this_thread::sleep_for(200ms);
    own->wake_window_wait();
  });
  start = Clock::now();
  // Without a deadline nothing but the wake from the other thread can end this wait on a quiet
  // desktop, 200 ms after that thread starts.
  EXPECT_FALSE(own->wait_for_window_news(std::nullopt));
  EXPECT_GE(Clock::now() - start, 150ms);
  waker.join();

  // A new window, then the focus going back to the first.
  StandinGame first({"PathOfExile.exe", {"--size", "300x200"}});
  ASSERT_NE(first.window(), 0u);
  drain();
  std::optional<bool> news;
  // Whether the wait or the new window comes first does not matter: news already queued ends a
  // wait just as news that arrives during it.
  std::thread waiting([&] { news = own->wait_for_window_news(Clock::now() + 5s); });
  StandinGame second({"PathOfExile.exe", {"--size", "300x200"}});
  waiting.join();
  EXPECT_EQ(news, true);
  // The second game taking the focus is news as well. It must have happened and been drained, or
  // it would end the next wait in place of the change under test.
  ASSERT_TRUE(wait_foreground(second.window()));
  drain();
  start = Clock::now();
  std::thread focusing([&] {
    std::this_thread::sleep_for(100ms);
    platform_->bring_to_front(first.window());
  });
  // The new foreground is asked for through the shared platform, so this one learns of it only
  // from the desktop.
  EXPECT_TRUE(own->wait_for_window_news(start + 5s));
  EXPECT_LT(Clock::now() - start, 4s);
  focusing.join();
}

// A listed window named, or given its process, after it was listed is news
// too: programs often name their window once it is shown. A window moving
// or drawing is not.
TEST_F(X11PlatformTest, TheWaitForNewsEndsWhenAListedWindowIsNamed) {
  using Clock = std::chrono::steady_clock;
  std::unique_ptr<X11Platform> own = X11Platform::open();
  ASSERT_TRUE(own);
  auto drain = [&] { drain_news(*own); };
  // Neither the process name nor the title is the game's, like a launcher that gets its real title
  // later.
  StandinGame game({"loader", {"--title", "Loading", "--size", "300x200"}});
  ASSERT_NE(game.window(), 0u);
  ASSERT_TRUE(wait_foreground(game.window()));
  (void)own->top_level_windows();
  // The list was asked for just before, so the window counts as listed, and the news of its coming
  // is taken out of the way.
  drain();
  ASSERT_TRUE(game.command("hud 0.5 0.5"));
  EXPECT_FALSE(own->wait_for_window_news(Clock::now() + 300ms));

  std::optional<bool> news;
  std::thread waiting([&] { news = own->wait_for_window_news(Clock::now() + 5s); });
  ASSERT_TRUE(game.command("title Path of Exile 2"));
  waiting.join();
  EXPECT_EQ(news, true);
  bool named = false;
  // The news alone does not say what changed, so the list is read again for the new title.
  for (const TopWindow& w : own->top_level_windows())
    named |= w.window == game.window() && w.title == "Path of Exile 2";
  EXPECT_TRUE(named);
}

TEST_F(X11PlatformTest, WindowListNamesTheProcessAndTitle) {
  StandinGame game({"PathOfExile.exe", {"--title", "Path of Exile 2 ✓"}});
  bool seen = false;
  for (const TopWindow& w : platform_->top_level_windows()) {
    if (w.window != game.window()) continue;
    seen = true;
    EXPECT_EQ(w.pid, static_cast<std::uint32_t>(game.pid()));
    EXPECT_EQ(w.title, "Path of Exile 2 ✓");
    EXPECT_TRUE(w.visible);
    EXPECT_FALSE(w.owned);
    EXPECT_EQ(w.area, 800 * 600);
  }
  // Without this the test would pass on a list that lacks the window, as the checks in the loop
  // would never run.
  EXPECT_TRUE(seen);
}

// One reported input line: "key down f 1234" -> {"key down f", 1234}.
struct Received {
  // The line without its time, so that tests can compare the order of events and look at the times
  // separately.
  std::string what;
  unsigned long time = 0;
};

// The start index is a line count taken before the test acts, which leaves earlier input out.
// Other reports, such as those about the chat, are skipped, so just lines with a time at the end
// reach the number conversion.
std::vector<Received> input_lines(const StandinGame& game, std::size_t from) {
  std::vector<Received> out;
  std::vector<std::string> lines = game.lines();
  for (std::size_t i = from; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("key ", 0) != 0 && line.rfind("button ", 0) != 0) continue;
    std::size_t cut = line.find_last_of(' ');
    out.push_back({line.substr(0, cut), std::stoul(line.substr(cut + 1))});
  }
  return out;
}

std::vector<std::string> whats(const std::vector<Received>& lines) {
  std::vector<std::string> out;
  for (const Received& r : lines) out.push_back(r.what);
  return out;
}

// Waits until `count` input lines have come after `from`.
std::vector<Received> wait_input(const StandinGame& game, std::size_t from, std::size_t count) {
  // The outcome of the wait is not used: on a time-out the lines that did come are returned, and
  // the caller's comparison shows what is missing. More than count lines may come back, so
  // unexpected extra input shows up too.
  eventually([&] { return input_lines(game, from).size() >= count; });
  return input_lines(game, from);
}

class X11InputTest : public X11PlatformTest {
 protected:
  // Each input test gets a new game in the foreground, because keys sent through the server go to
  // whichever window has the focus.
  void SetUp() override {
    game_ = std::make_unique<StandinGame>();
    ASSERT_NE(game_->window(), 0u);
    platform_->bring_to_front(game_->window());
    ASSERT_TRUE(wait_foreground(game_->window()));
    std::this_thread::sleep_for(50ms);
  }
  // Takes client coordinates, adds the game's origin and moves the real pointer there. The screen
  // number -1 means the screen the pointer is on.
  void move_cursor_to_game(int x, int y) {
    auto origin = platform_->client_origin(game_->window());
    ASSERT_TRUE(origin.has_value());
    Display* d = XOpenDisplay(nullptr);
    XTestFakeMotionEvent(d, -1, origin->x + x, origin->y + y, CurrentTime);
    // The motion must have reached the server before the connection closes; the sleep then lets it
    // take effect.
    XSync(d, False);
    XCloseDisplay(d);
    std::this_thread::sleep_for(50ms);
  }
  std::unique_ptr<StandinGame> game_;
};

TEST_F(X11InputTest, AKeyWithModifiersArrivesAsDownsAHoldAndUps) {
  std::size_t from = game_->line_count();
  // The low byte 0x46 is the key F. In the high byte 0x01 stands for Shift and 0x02 for Ctrl, so
  // 0x03 is both.
  ASSERT_TRUE(send_key_combo(*platform_, 0x0346).ok());  // Ctrl+Shift+F
  std::vector<Received> got = wait_input(*game_, from, 6);
  // Modifiers go down before the key and come up after it in reverse order, so the game sees the
  // key with both held.
  EXPECT_EQ(whats(got), (std::vector<std::string>{"key down Control_L", "key down Shift_L", "key down f", "key up f",
                                                  "key up Shift_L", "key up Control_L"}));
  ASSERT_EQ(got.size(), 6u);
  EXPECT_GE(got[3].time - got[2].time, 29u) << "the key is held for 30 ms";
}

TEST_F(X11InputTest, KeysMapThroughTheKeyboardMap) {
  struct Case {
    std::uint16_t code;
    std::string key;
  };
  // The codes are Windows virtual-key numbers, and the names are those of the X keysyms. Keypad 0
  // arrives as KP_Insert, the name its key has without Num Lock. With a high byte of zero, each
  // press is one down and one up.
  const Case cases[] = {{13, "Return"}, {27, "Escape"}, {37, "Left"},  {112, "F1"},   {96, "KP_Insert"},
                        {189, "minus"}, {0x35, "5"},    {32, "space"}, {226, "less"}, {46, "Delete"}};
  for (const Case& c : cases) {
    std::size_t from = game_->line_count();
    ASSERT_TRUE(send_key_combo(*platform_, c.code).ok()) << c.key;
    EXPECT_EQ(whats(wait_input(*game_, from, 2)), (std::vector<std::string>{"key down " + c.key, "key up " + c.key}));
  }
}

TEST_F(X11InputTest, AModifierThePlayerHoldsIsLeftAlone) {
  std::size_t held_from = game_->line_count();
  // The last field tells a release, so false presses the key. The result is the number of events
  // that were taken.
  ASSERT_EQ(platform_->send_input({{InputEvent::Kind::key, 17, false}}), 1u);  // the player holds Ctrl
  ASSERT_TRUE(game_->wait_for("key down Control_L", held_from).has_value());
  ASSERT_TRUE(platform_->key_held(17));
  std::size_t from = game_->line_count();
  ASSERT_TRUE(send_key_combo(*platform_, 0x0346).ok());
  // Ctrl is already down, so the combination neither presses nor releases it, and just Shift and F
  // are reported. Releasing it would take the key from under the player's finger.
  EXPECT_EQ(whats(wait_input(*game_, from, 4)),
            (std::vector<std::string>{"key down Shift_L", "key down f", "key up f", "key up Shift_L"}));
  EXPECT_TRUE(platform_->key_held(17));
  // Let go here, as a key left down on the shared display would change the input of later tests.
  ASSERT_EQ(platform_->send_input({{InputEvent::Kind::key, 17, true}}), 1u);
  EXPECT_FALSE(platform_->key_held(17));
}

TEST_F(X11InputTest, AKeyTheMapLacksEndsTheBatchAndWhatWentDownIsReleased) {
  std::size_t from = game_->line_count();
  // Ctrl goes down first, then the key turns out to have no place in the keyboard map. The error
  // must still leave Ctrl released, or it would stay stuck in the player's game.
  Result<void> sent = send_key_combo(*platform_, 0x02E8);  // Ctrl + a code without a key
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), kKeyBlockedLinuxText);
  EXPECT_EQ(whats(wait_input(*game_, from, 2)), (std::vector<std::string>{"key down Control_L", "key up Control_L"}));
  EXPECT_FALSE(platform_->key_held(17));
}

TEST_F(X11InputTest, MouseButtonsArriveAsXButtonsWithModifiers) {
  // A button goes to the window under the pointer, so the pointer has to be over the game first.
  move_cursor_to_game(100, 100);
  struct Case {
    std::uint16_t code;
    std::vector<std::string> expected;
  };
  // The codes count left 1, right 2, middle 4 and the two side buttons 5 and 6. X numbers the
  // middle button 2 and the right one 3, and gives 4 to 7 to the wheel, so the side buttons become
  // 8 and 9.
  const Case cases[] = {
      {0x0101, {"key down Shift_L", "button down 1", "button up 1", "key up Shift_L"}},
      {0x0002, {"button down 3", "button up 3"}},
      {0x0004, {"button down 2", "button up 2"}},
      {0x0005, {"button down 8", "button up 8"}},
      {0x0006, {"button down 9", "button up 9"}},
  };
  for (const Case& c : cases) {
    std::size_t from = game_->line_count();
    press_key_in_game(*platform_, game_->window(), c.code);
    std::vector<Received> got = wait_input(*game_, from, c.expected.size());
    EXPECT_EQ(whats(got), c.expected) << c.code;
    if (got.size() == 4) {
      EXPECT_GE(got[2].time - got[1].time, 29u);
    }
  }
}

TEST_F(X11InputTest, MouseButtonsAreNotSentWithTheCursorElsewhere) {
  // A solid window away from the game, with the pointer put in its middle at (1750, 950).
  Cover cover(1700, 900, 100, 100, 0xFFFFFF, false);
  Display* d = XOpenDisplay(nullptr);
  XTestFakeMotionEvent(d, -1, 1750, 950, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  std::this_thread::sleep_for(50ms);
  std::size_t from = game_->line_count();
  press_key_in_game(*platform_, game_->window(), 0x0001);
  // A key goes by focus and not by pointer, so it arrives although the button does not. It also
  // marks the end of the wait: a button sent before it would stand first in the lines.
  press_key_in_game(*platform_, game_->window(), 0x0041);
  EXPECT_EQ(whats(wait_input(*game_, from, 2)), (std::vector<std::string>{"key down a", "key up a"}));
}

TEST_F(X11InputTest, IdleTimeCountsFromTheLastInput) {
  std::this_thread::sleep_for(300ms);
  std::uint64_t before = platform_->idle_milliseconds();
  // Slightly less than the 300 ms slept, as slack for timing.
  EXPECT_GE(before, 250u);
  // Code 0x10 is Shift, a key that does nothing by itself but still counts as input.
  ASSERT_TRUE(send_key_combo(*platform_, 0x10).ok());
  EXPECT_LT(platform_->idle_milliseconds(), before);
}

TEST_F(X11PlatformTest, ClipboardIsSavedFromItsOwnerAndServedAfterARestore) {
  // A second platform has its own connection and owner window, so to the shared one it is a
  // foreign clipboard owner.
  auto player = X11Platform::open();  // another program holding the clipboard
  ASSERT_NE(player, nullptr);
  std::uint64_t before = platform_->clipboard_sequence();
  ASSERT_TRUE(player->set_clipboard_text("the player's text ✓"));
  EXPECT_GT(platform_->clipboard_sequence(), before);
  EXPECT_EQ(platform_->clipboard_text(), "the player's text ✓");
  std::optional<ClipboardSnapshot> saved = platform_->save_clipboard();
  ASSERT_TRUE(saved.has_value());
  // Text set by the platform is offered under two kinds, and a save reads both with the same
  // bytes.
  EXPECT_EQ(*saved, (ClipboardSnapshot{{"UTF8_STRING", "the player's text ✓"},
                                       {"text/plain;charset=utf-8", "the player's text ✓"}}));

  ASSERT_TRUE(platform_->set_clipboard_text("ours"));
  std::uint64_t ours = platform_->clipboard_sequence();
  EXPECT_EQ(player->clipboard_text(), "ours");
  EXPECT_EQ(platform_->clipboard_sequence(), ours) << "reading changes nothing";
  ASSERT_TRUE(platform_->restore_clipboard(*saved));
  // X keeps no clipboard contents itself: they live in the owner. The reader below can therefore
  // get the text only from the platform that restored it.
  player.reset();  // the first owner is gone; we keep serving its contents
  auto reader = X11Platform::open();
  EXPECT_EQ(reader->clipboard_text(), "the player's text ✓");
  EXPECT_EQ(reader->save_clipboard(), saved);

  // Restoring an empty snapshot leaves nothing to read. A save then gives an empty snapshot, which
  // means "nothing there", and not the empty optional that means the save failed.
  ASSERT_TRUE(platform_->restore_clipboard({}));
  EXPECT_EQ(reader->save_clipboard(), ClipboardSnapshot{});
  EXPECT_EQ(reader->clipboard_text(), std::nullopt);
}

// The stash typing waits on these: a reader handed the contents we serve,
// small or in chunks, ends the wait for a read (a reader that only asks
// which kinds there are does not); the window manager making a window
// active ends the wait for the foreground, on any thread, while the wait
// for news stays the engine's.
TEST_F(X11PlatformTest, TheWaitsForAReadOfTheClipboardAndForTheForegroundEndOnTheirEvents) {
  using Clock = std::chrono::steady_clock;
  // A function, so that each wait gets a fresh deadline counted from its own start.
  const auto bound = [] { return Clock::now() + std::chrono::milliseconds(testing::kLongWait); };
  auto reader = X11Platform::open();
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(platform_->set_clipboard_text("+# to maximum Life"));
  // The count is read before the reader's thread starts. The wait compares against it, so a read
  // that is over before the wait begins still ends it.
  std::uint64_t seen = platform_->clipboard_reads();
  EXPECT_FALSE(testing::clipboard_targets().empty());
  EXPECT_EQ(platform_->clipboard_reads(), seen) << "a look at the kinds is no read";
  std::thread pasting([&] { EXPECT_EQ(reader->clipboard_text(), "+# to maximum Life"); });
  EXPECT_TRUE(platform_->wait_for_clipboard_read(seen, bound()));
  pasting.join();

  // A little over one mebibyte, which is enough to be sent in chunks instead of one piece.
  std::string picture(1024 * 1024 + 5, '\x5a');
  ASSERT_TRUE(platform_->restore_clipboard({{"image/png", picture}}));
  seen = platform_->clipboard_reads();
  std::optional<ClipboardSnapshot> got;
  std::thread saving([&] { got = reader->save_clipboard(); });
  EXPECT_TRUE(platform_->wait_for_clipboard_read(seen, bound()));
  saving.join();
  EXPECT_EQ(got, (ClipboardSnapshot{{"image/png", picture}}));
  // Counting every chunk would end a later wait too early, while the same reader was still taking
  // its data.
  EXPECT_EQ(platform_->clipboard_reads(), seen + 1) << "the chunks of one read count once";

  StandinGame first({"PathOfExile.exe", {"--size", "300x200"}});
  ASSERT_NE(first.window(), 0u);
  StandinGame second({"PathOfExile.exe", {"--size", "300x200"}});
  ASSERT_NE(second.window(), 0u);
  ASSERT_TRUE(wait_foreground(second.window()));
  // With a deadline of now this can succeed only if the foreground is looked at before any
  // waiting.
  EXPECT_TRUE(platform_->wait_for_foreground(second.window(), Clock::now())) << "already in front";
  std::optional<bool> front;
  // Waits on the reader's connection and on another thread, while the shared platform asks for the
  // change.
  std::thread waiting([&] { front = reader->wait_for_foreground(first.window(), bound()); });
  platform_->bring_to_front(first.window());
  waiting.join();
  EXPECT_EQ(front, true);
  EXPECT_EQ(reader->foreground_window(), first.window());
}

TEST_F(X11PlatformTest, LargeClipboardDataTravelsInChunks) {
  // The extra 17 bytes make the last chunk a short one. The bytes vary along the data (0, 16, 32
  // for the first three), so a wrong length or shifted contents would show.
  std::string picture(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((i * 131) >> 3);
  const ClipboardSnapshot contents = {{"image/png", picture}, {"UTF8_STRING", "caption"}};
  ASSERT_TRUE(platform_->restore_clipboard(contents));
  auto reader = X11Platform::open();
  // The comparison takes in the order of the kinds as well as their bytes.
  EXPECT_EQ(reader->save_clipboard(), contents);
  // And back: the reader owns it, we take it in chunks.
  ASSERT_TRUE(reader->restore_clipboard(contents));
  EXPECT_EQ(platform_->save_clipboard(), contents);
}

TEST_F(X11PlatformTest, AClipboardOwnerThatNeverAnswersIsBusy) {
  // This connection owns the clipboard but never reads its events, so requests for the contents
  // get no reply.
  Display* stuck = XOpenDisplay(nullptr);
  Window w = XCreateSimpleWindow(stuck, DefaultRootWindow(stuck), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(stuck, XInternAtom(stuck, "CLIPBOARD", False), w, CurrentTime);
  XSync(stuck, False);
  auto start = std::chrono::steady_clock::now();
  // An empty optional says that the owner did not answer; an empty clipboard would give an empty
  // snapshot. The time check below shows that the save gave the owner at least 100 ms.
  EXPECT_EQ(platform_->save_clipboard(), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_EQ(platform_->clipboard_text(), std::nullopt);

  StandinGame game;
  platform_->bring_to_front(game.window());
  ASSERT_TRUE(wait_foreground(game.window()));
  std::size_t from = game.line_count();
  // The paste has to keep the player's contents first. When that fails it stops with the busy
  // text, before any key reaches the game.
  Result<void> pasted = paste_into_game(*platform_, test_typing(), game.window(), "hi");
  ASSERT_FALSE(pasted.ok());
  EXPECT_EQ(pasted.error(), kClipboardBusyText);
  EXPECT_EQ(game.wait_for("key ", from, 200ms), std::nullopt) << "no key was sent";
  // Closing the connection destroys its window and so frees the clipboard for the tests that
  // follow.
  XCloseDisplay(stuck);
}

using testing::HostileClipboardOwner;

// Saves the clipboard on a thread of its own. None when the save has not
// ended within `bound`, a bound far beyond any wait of a working save, that
// only ends a broken run: the owner is then let go, which ends the save.
std::optional<std::optional<ClipboardSnapshot>> save_within(X11Platform& platform,
                                                            std::unique_ptr<HostileClipboardOwner>& owner,
                                                            std::chrono::seconds bound = 30s) {
  // The outer optional tells whether the save ended in time, the inner one is the save's own
  // result. The thread uses the platform by reference, so on the late path the function waits for
  // it before returning.
  auto saving = std::async(std::launch::async, [&] { return platform.save_clipboard(); });
  if (saving.wait_for(bound) == std::future_status::ready) return saving.get();
  owner.reset();
  saving.wait();
  return std::nullopt;
}

TEST_F(X11PlatformTest, AnOwnerListingThousandsOfKindsIsAskedOnlyForThoseWorthKeeping) {
  // It never sends any of them, the text and the picture among them.
  std::vector<std::string> kinds;
  // Two kinds worth keeping are hidden in the list, at places 7 and 40 of 3000, so all the others
  // must be passed over without a request.
  for (int i = 0; i < 3000; ++i) kinds.push_back("application/x-kind-" + std::to_string(i));
  kinds[7] = "UTF8_STRING";
  kinds[40] = "image/png";
  auto owner = std::make_unique<HostileClipboardOwner>(kinds, HostileClipboardOwner::Answer::never);
  ASSERT_TRUE(owner->owns());
  const auto saved = save_within(*platform_, owner);
  ASSERT_TRUE(saved.has_value()) << "the save did not end";
  // The owner did answer with its list, so the save succeeds with nothing in it instead of
  // reporting a busy clipboard.
  EXPECT_EQ(*saved, ClipboardSnapshot{}) << "nothing came";
  EXPECT_LE(owner->data_requests(), 2u) << "only the text and the picture are asked for";
}

TEST_F(X11PlatformTest, AnOwnerOfHugeDataLeavesTheSaveWithinItsBytes) {
  struct Case {
    const char* what;
    std::vector<std::string> kinds;
    HostileClipboardOwner::Answer answer;
    std::size_t bytes;
    std::size_t most_chunks;  // that the owner may send
  };
  // The size of one piece the owner sends, from which the bounds on chunks below are worked out.
  const std::size_t chunk = 64 * 1024;  // the owner's
  const std::vector<std::string> every_kept = {"UTF8_STRING", "application/x-big", "text/plain;charset=utf-8",
                                               "STRING",      "image/png",         "text/html"};
  // Two kinds each above half the cap cannot both fit, so of the six at most one is kept. Their
  // bound allows each kind its full chunks and two to spare. The picture above the cap may cost no
  // more than one chunk, and the endless one has to be cut off at most two chunks past the cap.
  const Case cases[] = {
      {"every kind, each above half the cap", every_kept, HostileClipboardOwner::Answer::incremental,
       kMostClipboardBytes / 2 + 1, 6 * (kMostClipboardBytes / 2 / chunk + 2)},
      {"one picture above the cap",
       {"image/png"},
       HostileClipboardOwner::Answer::incremental,
       kMostClipboardBytes + 1,
       1},
      {"chunks without end",
       {"UTF8_STRING"},
       HostileClipboardOwner::Answer::endless,
       0,
       kMostClipboardBytes / chunk + 2},
  };
  for (const Case& c : cases) {
    std::string bytes(c.bytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
    auto owner = std::make_unique<HostileClipboardOwner>(c.kinds, c.answer, bytes);
    ASSERT_TRUE(owner->owns()) << c.what;
    const auto saved = save_within(*platform_, owner);
    ASSERT_TRUE(saved.has_value()) << c.what << ": the save did not end";
    ASSERT_TRUE(saved->has_value()) << c.what;
    std::size_t total = 0;
    for (const ClipboardEntry& entry : **saved) {
      total += entry.bytes.size();
      // An entry cut off at the cap would be worse than none, since restoring it would give the
      // player damaged contents.
      EXPECT_EQ(entry.bytes, bytes) << c.what << ": " << entry.type << " is kept whole or not at all";
    }
    EXPECT_LE(total, kMostClipboardBytes) << c.what;
    EXPECT_TRUE(clipboard_within_bounds(**saved)) << c.what;
    // Here no kind can fit: one is longer than the cap and the other never ends. The save still
    // succeeds, with an empty snapshot.
    if (c.bytes > kMostClipboardBytes || c.answer == HostileClipboardOwner::Answer::endless) {
      EXPECT_EQ(**saved, ClipboardSnapshot{}) << c.what;
    }
    EXPECT_LE(owner->chunks_sent(), c.most_chunks) << c.what;
  }
}

TEST_F(X11PlatformTest, OnlyContentsASaveWouldKeepAreServed) {
  auto reader = X11Platform::open();
  ASSERT_NE(reader, nullptr);
  // Known contents to begin with, so that a refused restore can be seen to have left them in
  // place.
  ASSERT_TRUE(platform_->set_clipboard_text("before"));
  // Two of these fill an even cap exactly, so the third case, with one character more, is a single
  // byte too long.
  const std::string half(kMostClipboardBytes / 2, 'h');
  struct Case {
    const char* what;
    ClipboardSnapshot contents;
  };
  const Case refused[] = {
      {"a kind not kept", {{"UTF8_STRING", "text"}, {"text/html", "<b>text</b>"}}},
      {"a kind twice", {{"UTF8_STRING", "one"}, {"UTF8_STRING", "two"}}},
      {"above the cap", {{"UTF8_STRING", half}, {"image/png", half + "!"}}},
  };
  for (const Case& c : refused) {
    // A refusal must come before the clipboard is touched: the sequence stays the same and the
    // reader still gets the old text.
    const std::uint64_t sequence = platform_->clipboard_sequence();
    EXPECT_FALSE(platform_->restore_clipboard(c.contents)) << c.what;
    EXPECT_EQ(platform_->clipboard_sequence(), sequence) << c.what;
    EXPECT_EQ(reader->clipboard_text(), "before") << c.what;
  }
  // The most a save keeps is served, and saved again whole.
  const ClipboardSnapshot most = {{"UTF8_STRING", "x"}, {"image/png", half + std::string(half.size() - 1, 'p')}};
  ASSERT_TRUE(platform_->restore_clipboard(most));
  EXPECT_EQ(reader->save_clipboard(), most);
}

// Follows one chat through opening, replacing and sending, and checks after each paste that the
// player's clipboard is back.
TEST_F(X11InputTest, PasteLeavesTheTextInTheChatAndRestoresTheClipboard) {
  auto player = X11Platform::open();
  ASSERT_TRUE(player->set_clipboard_text("the player's text"));
  // Holds a letter outside ASCII and an emoji that takes four bytes in UTF-8, so a paste that
  // loses either would show.
  const std::string whisper = "@Seller Hi, I would like to buy your Ægis 😀 for 5 divine";
  std::size_t from = game_->line_count();
  ASSERT_TRUE(paste_into_game(*platform_, test_typing(), game_->window(), whisper).ok());
  EXPECT_TRUE(game_->wait_for("chat open", from).has_value());
  EXPECT_EQ(game_->wait_for("chat @", from), "chat " + whisper);
  // The paste notes in which window it left the chat open; the next paste goes by that note.
  EXPECT_EQ(test_typing().open_chat_window.load(), game_->window());
  EXPECT_EQ(player->clipboard_text(), "the player's text");

  // The chat is still open: the next paste replaces its text.
  from = game_->line_count();
  ASSERT_TRUE(paste_into_game(*platform_, test_typing(), game_->window(), "second").ok());
  EXPECT_TRUE(game_->wait_for("chat select", from).has_value());
  EXPECT_EQ(game_->wait_for("chat second", from), "chat second");
  // Pressing Enter again to open the chat would have sent the first text, so the paste must select
  // the old text instead.
  EXPECT_EQ(game_->wait_for("chat open", from, 100ms), std::nullopt);
  EXPECT_EQ(player->clipboard_text(), "the player's text");

  // Enter in the game sends the chat; the watcher sees it and lets go.
  from = game_->line_count();
  ASSERT_TRUE(send_key_combo(*platform_, 13).ok());
  EXPECT_EQ(game_->wait_for("chat sent", from), "chat sent second");
  // The watcher notices the Enter on its own thread, so the test polls for up to about a second.
  for (int i = 0; i < 100 && test_typing().open_chat_window.load() != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(test_typing().open_chat_window.load(), 0u);
}

// A managed window standing in for the overlay; "focusable" is its WM_HINTS
// input field, which the window manager honours.
class TestOverlay : public OverlayWindowControl {
 public:
  TestOverlay() {
    display_ = XOpenDisplay(nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 50, 50, 300, 200, 0, 0, 0x202020);
    XStoreName(display_, window_, "overlay");
    // Set before the window is mapped, so that the window manager does not give it the focus when
    // it appears. This call is also the first entry in calls.
    set_focusable(false);
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~TestOverlay() override {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  std::optional<WindowHandle> native_handle() override { return window_; }
  void set_focusable(bool focusable) override {
    XWMHints hints{};
    // Marks the input field as the only one given, so the window manager reads nothing else from
    // the zeroed hints.
    hints.flags = InputHint;
    hints.input = focusable ? True : False;
    XSetWMHints(display_, window_, &hints);
    XSync(display_, False);
    calls.push_back(focusable);
  }
  // The values set_focusable() was given, in order, for the test to compare at its end.
  std::vector<bool> calls;

 private:
  Display* display_;
  Window window_;
};

TEST_F(X11InputTest, TheOverlayTakesTheKeyboardForTypingAndGivesItBack) {
  TestOverlay overlay;
  Shared shared("/nonexistent/config.json");
  // The overlay code finds the game to hand the keyboard back to through this shared state, so the
  // test fills in what the tracker would report.
  shared.helper.game_window.replace(GameWindow{"PathOfExile_x64", game_->window(), 800, 600, true});
  shared.overlay.overlay_state.with([](OverlayState& s) { s.stash_open = true; });
  platform_->bring_to_front(game_->window());
  ASSERT_TRUE(wait_foreground(game_->window()));

  set_overlay_typing(*platform_, &overlay, shared, true);
  EXPECT_TRUE(wait_foreground(*overlay.native_handle()));

  // Enter still held from the typing: the game gets the keyboard once it is released.
  ASSERT_EQ(platform_->send_input({{InputEvent::Kind::key, 13, false}}), 1u);
  // Counted from here, Enter is released at 300 ms, typing is switched off at 150 ms, and the
  // foreground is looked at about 250 ms in. At that point the switch has begun, but the key is
  // still down.
  std::thread release([&] {
    std::this_thread::sleep_for(300ms);
    platform_->send_input({{InputEvent::Kind::key, 13, true}});
  });
  std::this_thread::sleep_for(150ms);
  // Runs on a thread because the call is expected to wait for Enter to be released, and the test
  // has to look at the foreground meanwhile.
  std::thread off([&] { set_overlay_typing(*platform_, &overlay, shared, false); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(platform_->foreground_window(), *overlay.native_handle()) << "still typing while Enter is down";
  release.join();
  off.join();
  EXPECT_TRUE(wait_foreground(game_->window()));
  // The first false comes from the constructor, then focus is allowed for the typing and withdrawn
  // again after it.
  EXPECT_EQ(overlay.calls, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace brindlet

// A desktop connection that outlives its X server must not take the process
// down with it: the clipboard thread leaves the lost connection alone.
TEST(X11PlatformServerLoss, TheClipboardThreadOutlivesTheServer) {
  // The body runs in a child process, so a lost connection that ends the process fails this test
  // without taking the others along. The exit code tells how far it got: 3 for no pipe, 4 for a
  // server that could not be started, 5 for no display number, 6 for a platform that did not open.
  // Code 0 is reached only if the process is still alive half a second after the server has gone.
  EXPECT_EXIT(
      {
        int fds[2];
        if (::pipe(fds) != 0) ::_exit(3);
        pid_t server = ::fork();
        if (server == 0) {
          ::close(fds[0]);
          // Xvfb picks a free display itself and writes its number and a newline to this
          // descriptor. The parent closes its own write end, so if the server ends early the read
          // loop stops instead of waiting forever.
          std::string fd = std::to_string(fds[1]);
          ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
          ::_exit(4);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        if (number.empty()) ::_exit(5);
        std::string name = ":" + number;
        auto platform = brindlet::X11Platform::open(name.c_str());
        if (!platform) ::_exit(6);
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
