// Pictures pasted into a real WebKit page under a private X session: the
// page's paste listener finds the picture in `clipboardData.files`, as it
// would in another page engine, and a text on the CLIPBOARD pastes as ever.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/json.h"
#include "desktop/page_site.h"
#include "platform/linux/desktop_parts.h"
#include "program/app.h"
#include "shell/assets.h"
#include "support/gtk_shell.h"
#include "support/page_views.h"
#include "support/program_home.h"
#include "support/test_files.h"
#include "support/web_test.h"
#include "support/x_clipboard.h"
#include "support/x_observer.h"
#include "support/x_session.h"

namespace brindlet {
namespace {

using testing::ClipboardOwner;
using testing::kLongWait;
using testing::png_picture;
using testing::pump_for;
using testing::pump_until;
using testing::run_js;

std::string base64_of(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

namespace fs = std::filesystem;

// A PNG's signature and then every byte value, so that a zero or a byte
// above 127 lost or changed on the way shows.
std::string every_byte_picture() {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// One red pixel as a 24-bit BMP, a kind the notes do not take.
std::string bmp_picture() {
  std::string bytes = {'B', 'M'};
  auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto le16 = [&](std::uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  le32(58), le32(0), le32(54);                    // file size, reserved, pixel offset
  le32(40), le32(1), le32(1), le16(1), le16(24);  // header size, 1 x 1, one plane, 24 bits
  le32(0), le32(4), le32(2835), le32(2835), le32(0), le32(0);
  bytes += std::string("\x00\x00\xff\x00", 4);  // blue, green, red, row padding
  return bytes;
}

class PastedPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::PageViews::start_session(); }

  void SetUp() override {
    view_ = views_.open("main", true, page_uri("index.html"));
    GtkWindow* window = GTK_WINDOW(views_.last_window());
    gtk_window_present(window);
    ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(window); }, kLongWait));
  }

  // A note's text box alone on the page, focused, whose paste listener
  // keeps what each paste event carried.
  void fresh_box() {
    auto made = run_js(view_,
                       "const box = document.createElement('textarea');"
                       "document.body.replaceChildren(box);"
                       "window.seen = [];"
                       "box.addEventListener('paste', (e) => {"
                       "  const files = e.clipboardData ? [...e.clipboardData.files] : [];"
                       "  seen.push(Promise.all(files.map(async (f) => [f.name, f.type,"
                       "    btoa(String.fromCharCode(...new Uint8Array(await f.arrayBuffer())))])));"
                       "});"
                       "box.focus();"
                       "return document.activeElement === box;");
    ASSERT_TRUE(made.ok) << made.value;
    ASSERT_EQ(made.value, "true");
  }

  // The files of each paste event so far, and what the box holds.
  struct Seen {
    std::vector<std::vector<std::vector<std::string>>> events;
    std::string text;
  };
  Seen seen() {
    auto read = run_js(view_, "return [await Promise.all(seen), document.querySelector('textarea').value];");
    Seen out;
    auto json = read_json_value(read.value);
    if (!read.ok || !json || !json->is_array()) {
      ADD_FAILURE() << read.value;
      return out;
    }
    out.events = (*json)[0].get<std::vector<std::vector<std::vector<std::string>>>>();
    out.text = (*json)[1].get<std::string>();
    return out;
  }

  static std::size_t files_in(const Seen& s) {
    std::size_t n = 0;
    for (const auto& event : s.events) n += event.size();
    return n;
  }

  CommandHandler handler_ = [](CommandCall) { return false; };
  testing::PageViews views_{&handler_};
  WebKitWebView* view_ = nullptr;
};

TEST_F(PastedPictures, APictureWithoutTextReachesThePageAsOneFileAndTextPastesAsEver) {
  const std::string png = every_byte_picture();
  const std::string jpeg = "\xFF\xD8\xFF\xE0 a JPEG's first bytes";
  const std::vector<KeySym> ctrl_v{XK_Control_L, XK_v}, shift_insert{XK_Shift_L, XK_Insert};
  struct Case {
    const char* what;
    std::vector<ClipboardOwner::Offer> offers;
    std::vector<KeySym> keys;
    std::optional<std::vector<std::string>> file;  // name, type, Base64 of the bytes
    std::string text;                              // what the box then holds
  } cases[] = {
      {"a PNG alone", {{"image/png", png}}, ctrl_v, {{"pasted.png", "image/png", base64_of(png)}}, ""},
      {"Shift+Insert", {{"image/png", png}}, shift_insert, {{"pasted.png", "image/png", base64_of(png)}}, ""},
      {"a JPEG's own bytes before a BMP drawn again",
       {{"image/bmp", bmp_picture()}, {"image/jpeg", jpeg}},
       ctrl_v,
       {{"pasted.jpg", "image/jpeg", base64_of(jpeg)}},
       ""},
      // A browser's "Copy image" leaves the picture and its HTML, no text.
      {"a picture copied in a browser",
       {{"text/html", "<img src=\"https://example.org/map.png\">"}, {"image/png", png}},
       ctrl_v,
       {{"pasted.png", "image/png", base64_of(png)}},
       ""},
      {"text beside the picture",
       {{"UTF8_STRING", "a trade note"}, {"image/png", png}},
       ctrl_v,
       std::nullopt,
       "a trade note"},
      {"text alone", {{"UTF8_STRING", "just words"}}, ctrl_v, std::nullopt, "just words"},
  };
  testing::XObserver x;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_box();
    ClipboardOwner owner(c.offers);
    ASSERT_TRUE(owner.owns());
    x.press_chord(c.keys);
    EXPECT_TRUE(c.file ? pump_until([&] { return files_in(seen()) > 0; }, 10000)
                       : pump_until([&] { return seen().text == c.text; }, kLongWait));
    // Time for a second, wrong event to come.
    pump_for(300);
    const Seen s = seen();
    EXPECT_EQ(s.text, c.text);
    std::vector<std::vector<std::string>> files;
    for (const auto& event : s.events) files.insert(files.end(), event.begin(), event.end());
    if (c.file) {
      EXPECT_EQ(files, std::vector<std::vector<std::string>>{*c.file});
    } else {
      EXPECT_TRUE(files.empty());
    }
  }
}

TEST_F(PastedPictures, APictureOfAKindTheNotesRefuseArrivesAsAPng) {
  fresh_box();
  ClipboardOwner owner({{"image/bmp", bmp_picture()}});
  ASSERT_TRUE(owner.owns());
  testing::XObserver().press_chord({XK_Control_L, XK_v});
  ASSERT_TRUE(pump_until([&] { return files_in(seen()) > 0; }, kLongWait));
  // Time for a second, wrong event to come.
  pump_for(300);
  const Seen s = seen();
  ASSERT_EQ(files_in(s), 1u);
  // The engine's own paste event, without files, may come before or after.
  const auto with_file = std::find_if(s.events.begin(), s.events.end(), [](const auto& e) { return !e.empty(); });
  ASSERT_NE(with_file, s.events.end());
  const auto& file = with_file->at(0);
  EXPECT_EQ(file[0], "pasted.png");
  EXPECT_EQ(file[1], "image/png");
  EXPECT_TRUE(base64_decode(file[2]).value_or("").starts_with("\x89PNG\r\n\x1a\n"));
}

// The whole program in this process: the player opens a new note in the
// Tools tab's Notes pane and presses Ctrl+V with a picture copied.
class NotesPaste : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }
  // The welcome, shown to a new player, would take the focus from the note.
  void SetUp() override {
    fs::create_directories(home_.data());
    std::ofstream(home_.data() / "config.json") << R"({"welcomed": true})";
  }
  testing::ProgramHome home_{"notes-paste"};
};

TEST_F(NotesPaste, APictureCopiedAloneIsStoredWithTheOpenNote) {
  const std::string png = png_picture();
  const fs::path list = home_.data() / "notes.json";
  DesktopParts desktop = linux_desktop_parts(true);
  GtkShell shell;
  shell.on_ready = [&] {
    WebKitWebView* main = shell.view("main");
    GtkWindow* window = shell.window("main");
    if (testing::wait_loaded(main) && pump_until([&] { return gtk_window_is_active(window); }, kLongWait)) {
      auto opened = run_js(main, R"js(
        const tools = document.getElementById('tools');
        const until = async (f) => {
          for (let i = 0; i < 400 && !f(); ++i) await new Promise((r) => setTimeout(r, 25));
          return f();
        };
        document.getElementById('tab-tools').click();
        App.openTool(2);
        const fresh = () => [...tools.querySelectorAll('button')].find((b) => b.textContent.trim() === 'New note');
        if (!(await until(fresh))) return 'no New note button';
        fresh().click();
        // The new note's title takes the focus once it is open.
        if (!(await until(() => document.activeElement && document.activeElement.closest('.note-edit')))) return 'no note open';
        const box = tools.querySelector('.note-edit textarea');
        box.focus();
        return document.activeElement === box ? 'ready' : 'the note keeps no focus';
      )js");
      EXPECT_EQ(opened.value, "\"ready\"");
      ClipboardOwner owner({{"image/png", png}});
      EXPECT_TRUE(owner.owns());
      testing::XObserver().press_chord({XK_Control_L, XK_v});
      std::string name;
      EXPECT_TRUE(pump_until([&] {
        const auto notes = nlohmann::json::parse(testing::read_file(list), nullptr, false);
        if (notes.is_discarded() || !notes.contains("all") || notes["all"].size() != 1) return false;
        const auto& pictures = notes["all"][0]["pictures"];
        if (pictures.size() != 1) return false;
        name = pictures[0].get<std::string>();
        return true;
      })) << testing::read_file(list);
      EXPECT_TRUE(name.ends_with(".png"))
          << "focused: "
          << run_js(main, "return String(document.activeElement && document.activeElement.outerHTML).slice(0, 80);")
                 .value;
      if (!name.empty()) {
        EXPECT_EQ(testing::read_file(home_.data() / "notes" / name), png);
      }
    } else {
      ADD_FAILURE() << "the main window did not come up";
    }
    shell.on_tray_menu("quit");
  };
  EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
}

TEST(PastedPictureScript, OnlyTheKindsAndSizesTheNotesTake) {
  const std::string largest(kLargestPastedPicture, '\x89'), too_large = largest + '\x89';
  struct Case {
    std::string_view type;
    std::string_view bytes;
    bool made;
  } cases[] = {
      {"image/png", "\x89PNG", true}, {"image/jpeg", "\xFF\xD8\xFF", true}, {"image/gif", "GIF89a", true},
      {"image/webp", "RIFF", true},   {"image/bmp", "BM", false},           {"text/plain", "words", false},
      {"image/png", largest, true},   {"image/png", too_large, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pasted_picture_script(c.type, c.bytes).has_value(), c.made) << c.type << " " << c.bytes.size();
  }
}

}  // namespace
}  // namespace brindlet
