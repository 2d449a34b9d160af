// The page bridge, the page scheme and the navigation guard in real WebKit
// views under a private X session.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/json.h"
#include "desktop/page_events.h"
#include "desktop/page_site.h"
#include "platform/linux/gtk_web_desktop.h"
#include "program/command_table.h"
#include "shell/assets.h"
#include "shell/commands.h"
#include "shell/page_bridge.h"
#include "shell/version.h"
#include "support/fake_shell.h"
#include "support/page_views.h"
#include "support/web_test.h"

namespace brindlet {
namespace {

using testing::JsResult;
using testing::pump_for;
using testing::pump_until;
using testing::run_js;
using testing::wait_loaded;

// Every view a test opens sends its page's calls to `handler_`, which counts them, notes the
// calling window, answers the `test_` names itself and hands the rest to `dispatch_command` with
// `host_`. A test can therefore check both what the page got back and whether the call reached the
// program at all.
class WebBridge : public ::testing::Test {
 protected:
  // Runs once, before the first fixture of the suite is built, so the session is there before the
  // `views_` member is made.
  static void SetUpTestSuite() { testing::PageViews::start_session(); }

  // `views_` was given only the address of `handler_`, so the function can be set here, after
  // construction, and a test may put another in its place before it opens a view.
  void SetUp() override {
    // The real table for app_version and the rest; test names for the byte
    // path and answers from other threads.
    handler_ = [this](CommandCall call) {
      // Counted before the name is looked at, so unknown commands count too, and a count of zero
      // means that no call got this far.
      ++calls_;
      last_window_ = call.window;
      if (call.name == "test_bytes") {
        // The thread takes its own copy of `respond`, since `call` is gone once the handler
        // returns. Returning true says that the call is taken, while the answer may come later and
        // from another thread.
        std::thread([respond = call.respond] {
          // The length is given because the text starts with a zero byte: without it the string
          // would end there and be empty.
          respond(CommandAnswer::bytes(std::string("\x00\x01\xfe\xff", 4)));
        }).detach();
        return true;
      }
      if (call.name == "test_raw_size") {
        // Answers with the number of bytes received, so a view on part of a buffer shows whether
        // only its part was sent: `subarray(1, 3)` of five bytes must give 2, not 5.
        call.respond(call.raw_body ? CommandAnswer::json(std::to_string(call.raw_body->size()))
                                   : CommandAnswer::error("no bytes"));
        return true;
      }
      if (call.name == "test_echo") {
        call.respond(CommandAnswer::json(write_json(call.args)));
        return true;
      }
      return dispatch_command(host_, std::move(call));
    };
  }

  WebKitWebView* open(const std::string& label, bool guarded, const std::string& uri, WebKitWebView* beside = nullptr,
                      bool wait = true) {
    return views_.open(label, guarded, uri, beside, wait);
  }

  // The order of these members matters: `host_` is built from the three above it, so they must be
  // declared first.
  RecordingEventSender recorded_;
  FakeShell fake_;
  TaskPool pool_{2};
  CommandHost host_{recorded_, fake_, pool_};
  CommandHandler handler_;
  std::atomic<int> calls_{0};
  std::string last_window_;
  // Declared last and so destroyed first: the views are gone before the handler and the host that
  // their calls use.
  testing::PageViews views_{&handler_};
};

// Each body runs in the page and its result comes back as JSON text, so a returned string keeps
// its quotes. A failed call rejects with a plain string, which the body catches and returns; that
// is why `ok` is true in the error cases too.
TEST_F(WebBridge, InvokeAnswersJsonBytesAndErrorTexts) {
  WebKitWebView* view = open("main", true, page_uri("index.html"));
  struct Case {
    const char* body;
    bool ok;
    std::string value;
  } cases[] = {
      {"return await __BRINDLET__.core.invoke('app_version');", true, "\"" + std::string(kAppVersion) + "\""},
      {"return await __BRINDLET__.core.invoke('test_echo', {a: [1, 'x', {b: null}]});", true,
       "{\"a\":[1,\"x\",{\"b\":null}]}"},
      {"return await __BRINDLET__.core.invoke('test_echo');", true, "{}"},
      {"try { await __BRINDLET__.core.invoke('nope'); return 'answered'; } catch (e) { return e; }", true,
       "\"Command nope not found\""},
      {"try { await __BRINDLET__.core.invoke('App_version'); return 'answered'; } catch (e) { return e; }", true,
       "\"Command App_version not found\""},
      // Not managed yet: the dispatcher's own text comes through unchanged.
      {"try { await __BRINDLET__.core.invoke('get_config'); return 'answered'; } catch (e) { return e; }", true,
       "\"state not managed for field `state` on command `get_config`. The app is still starting; try again in a "
       "moment.\""},
      {"const b = await __BRINDLET__.core.invoke('test_bytes');"
       "return [b instanceof ArrayBuffer, Array.from(new Uint8Array(b))];",
       true, "[true,[0,1,254,255]]"},
      {"return await __BRINDLET__.core.invoke('test_raw_size', new Uint8Array([1, 2, 3]).buffer);", true, "3"},
      {"return await __BRINDLET__.core.invoke('test_raw_size', new Uint8Array([9, 8, 7, 6, 5]).subarray(1, 3));", true,
       "2"},
  };
  for (const auto& c : cases) {
    JsResult result = run_js(view, c.body);
    EXPECT_EQ(result.ok, c.ok) << c.body << " -> " << result.value;
    EXPECT_EQ(result.value, c.value) << c.body;
  }
  EXPECT_EQ(last_window_, "main");
}

// Views made beside another, as the shell makes its windows, while the
// first page loads or after: one web process, each view with its own
// bridge, the first page still answering.
TEST_F(WebBridge, ViewsBesideAnotherShareItsProcessEachWithItsOwnBridge) {
  // The first round passes false as `wait`, so the other two views are made while the main page is
  // still loading; the second round makes them after it has loaded.
  for (bool after_load : {false, true}) {
    SCOPED_TRACE(after_load ? "made after the main page loaded" : "made while it loads");
    WebKitWebView* main = open("main", true, page_uri("index.html"), nullptr, after_load);
    std::pair<std::string, WebKitWebView*> views[] = {
        {"main", main},
        {"price", open("price", true, page_uri("price.html"), main)},
        {"overlay", open("overlay", true, page_uri("overlay.html"), main)},
    };
    // In the first round nothing has waited for the main page yet, and its bridge is called below.
    ASSERT_TRUE(wait_loaded(main));
    EXPECT_TRUE(pump_until([] { return testing::web_processes().size() == 1; }));
    for (const auto& [label, view] : views) {
      // Each view sends its own label. The echoed text shows that the answer came back to the view
      // that asked, and `last_window_` that the call was booked under the right window.
      JsResult answer = run_js(view, "return await __BRINDLET__.core.invoke('test_echo', {from: '" + label + "'});");
      EXPECT_EQ(answer.value, "{\"from\":\"" + label + "\"}") << label;
      EXPECT_EQ(last_window_, label);
    }
    // The next case in a context of its own, with processes of its own.
    views_.renew();
  }
}

// The windows as the shell's desktop body makes them, shown, their pages
// loaded, with the events attached as the shell attaches them.
struct EventWindows {
  // Declared before `events`, which is built on it and must be destroyed before it.
  GtkWebDesktop desktop;
  PageEvents events{desktop};

  // The first page in the list stands alone and each later one is made beside it: with main, price
  // and overlay, the last two both name main.
  EventWindows(const PageSite& site, const std::vector<std::pair<std::string, std::string>>& pages) {
    EXPECT_TRUE(desktop.start("brindlet"));
    WindowNews news;
    // Tells the events when a view appears on screen, the moment at which a status held back for a
    // hidden window is due.
    news.view_mapped = [this](std::string_view label) { events.view_mapped(label); };
    desktop.open_pages(&site, std::move(news));
    for (const auto& [label, page] : pages) {
      WebWindowSpec spec;
      spec.label = label;
      spec.width = 400;
      spec.height = 300;
      spec.page_uri = page_uri(page);
      if (label != pages.front().first) spec.beside = pages.front().first;
      desktop.make_window(spec);
      desktop.show(label);
      events.attach(label, true);
    }
    // Waits only once every window is made, so the pages load side by side.
    for (const auto& [label, page] : pages) EXPECT_TRUE(wait_loaded(desktop.view(label))) << label;
  }
};

// All three pages listen for all three names, so an event missing from one page was kept from it
// on the sending side, not for want of a listener.
TEST_F(WebBridge, EventsReachExactlyTheirWindows) {
  EventWindows shown(views_.site(), {{"main", "index.html"}, {"price", "price.html"}, {"overlay", "overlay.html"}});
  PageEvents& events = shown.events;
  WebKitWebView* main = shown.desktop.view("main");
  WebKitWebView* price = shown.desktop.view("price");
  WebKitWebView* overlay = shown.desktop.view("overlay");
  const std::string listen =
      "window.seen = []; for (const name of ['account_asked_for', 'status', 'past']) "
      "await __BRINDLET__.event.listen(name, (e) => window.seen.push([e.event, e.payload])); return true;";
  for (WebKitWebView* view : {main, price, overlay}) ASSERT_TRUE(run_js(view, listen).ok);
  // Posted from another thread, in this order.
  std::thread([&] {
    // The join below holds the test's main thread, so `emit` has to return without waiting for it.
    // The pages get the events later, while `pump_until` runs the main loop.
    EXPECT_TRUE(emit(events, "account_asked_for").ok());
    EXPECT_TRUE(emit(events, "status", Json{{"armed", true}}).ok());
    EXPECT_TRUE(emit(events, "past").ok());
    // A payload given as ready JSON text, with characters that could break a script it is placed
    // in. The escape must arrive as the real U+2028, the three bytes E2 80 A8 in the expected
    // texts.
    EXPECT_TRUE(emit_text(events, "status", "\"</script>\\u2028\"").ok());
  }).join();
  auto seen = [](WebKitWebView* v) { return run_js(v, "return window.seen;").value; };
  // The status with the script tag was posted last, so once it is seen the earlier events have had
  // their turn and the whole list can be compared.
  ASSERT_TRUE(pump_until([&] { return seen(main).find("script") != std::string::npos; }));
  EXPECT_EQ(seen(main),
            "[[\"account_asked_for\",null],[\"status\",{\"armed\":true}],[\"status\",\"</script>\xE2\x80\xA8\"]]");
  ASSERT_TRUE(pump_until([&] { return seen(price).find("script") != std::string::npos; }));
  EXPECT_EQ(seen(price), "[[\"status\",{\"armed\":true}],[\"past\",null],[\"status\",\"</script>\xE2\x80\xA8\"]]");
  ASSERT_TRUE(pump_until([&] { return seen(overlay).find("script") != std::string::npos; }));
  EXPECT_EQ(seen(overlay), "[[\"status\",{\"armed\":true}],[\"status\",\"</script>\xE2\x80\xA8\"]]");
  // An unlistened handler gets nothing more.
  ASSERT_TRUE(run_js(main,
                     "window.seen = []; const off = await __BRINDLET__.event.listen('log', (e) => "
                     "window.seen.push(e.event)); off(); return true;")
                  .ok);
  // Sent ahead of an event that main still listens for: when that one arrives, a wrongly delivered
  // `log` would already stand before it. The earlier listeners look up `window.seen` on each
  // event, so they write to the new, emptied list.
  ASSERT_TRUE(emit(events, "log").ok());
  ASSERT_TRUE(emit(events, "account_asked_for").ok());
  ASSERT_TRUE(pump_until([&] { return seen(main) != "[]"; }));
  EXPECT_EQ(seen(main), "[[\"account_asked_for\",null]]");
  // No view is attached under this label, and the sender is told so instead of the event being
  // dropped in silence.
  EXPECT_FALSE(events.post("nowhere", "status", "null").ok());
  for (const char* label : {"main", "price", "overlay"}) events.attach(label, false);
}

// A hidden window's page is not woken for each status: it gets the last one
// when its window shows again. Other events reach it while hidden.
TEST_F(WebBridge, AHiddenWindowGetsOnlyTheLastStatusWhenShown) {
  EventWindows shown(views_.site(), {{"main", "index.html"}});
  PageEvents& events = shown.events;
  WebKitWebView* main = shown.desktop.view("main");
  ASSERT_TRUE(
      run_js(main,
             "window.seen = []; for (const name of ['status', 'account_asked_for']) await __BRINDLET__.event.listen("
             "name, (e) => window.seen.push([e.event, e.payload])); return true;")
          .ok);
  auto seen = [&] { return run_js(main, "return window.seen;").value; };
  GtkWidget* window = GTK_WIDGET(shown.desktop.window("main"));
  gtk_widget_hide(window);
  // The statuses below must find the view already unmapped, or they would not count as sent to a
  // hidden window.
  ASSERT_TRUE(pump_until([&] { return !gtk_widget_get_mapped(GTK_WIDGET(main)); }));
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(emit(events, "status", Json{{"n", i}}).ok());
  ASSERT_TRUE(emit(events, "account_asked_for").ok());
  ASSERT_TRUE(pump_until([&] { return seen() != "[]"; }));
  // That nothing came cannot be waited for, so this leaves a fixed time in which a wrongly sent
  // status would show up.
  pump_for(200);
  EXPECT_EQ(seen(), "[[\"account_asked_for\",null]]");

  // Mapping the view again releases the held status. Of 1, 2 and 3 only 3 arrives, and it comes
  // after `account_asked_for` although it was emitted before it.
  gtk_widget_show_all(window);
  ASSERT_TRUE(pump_until([&] { return seen().find("status") != std::string::npos; }));
  pump_for(200);
  EXPECT_EQ(seen(), "[[\"account_asked_for\",null],[\"status\",{\"n\":3}]]");
  // Shown, every status arrives again.
  ASSERT_TRUE(emit(events, "status", Json{{"n", 4}}).ok());
  ASSERT_TRUE(pump_until([&] { return seen().find("\"n\":4") != std::string::npos; }));
  // A view forgotten gets nothing held for it.
  gtk_widget_hide(window);
  ASSERT_TRUE(pump_until([&] { return !gtk_widget_get_mapped(GTK_WIDGET(main)); }));
  ASSERT_TRUE(emit(events, "status", Json{{"n", 5}}).ok());
  pump_for(200);
  // Detached while status 5 is still held: showing the window afterwards must find nothing to hand
  // over.
  events.attach("main", false);
  gtk_widget_show_all(window);
  pump_for(300);
  EXPECT_EQ(seen().find("\"n\":5"), std::string::npos);
}

// A small web server on the loopback address that stands for a foreign site. It counts its
// requests, so a test can show that a blocked load never left the page.
class LocalServer {
 public:
  LocalServer() {
    // The pattern matches every path, and the ending alone picks the kind of answer, so tests can
    // make up any address they like.
    server_.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      ++hits_;
      paths_.push_back(request.path);
      if (request.path.ends_with(".png")) {
        response.set_content(std::string("\x89PNG\r\n\x1a\n", 8), "image/png");
      } else if (request.path.ends_with(".js")) {
        response.set_content("window.foreign = true;", "text/javascript");
      } else {
        response.set_content("<html><body>elsewhere</body></html>", "text/html");
      }
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The port is bound before the thread starts, so `url()` is right as soon as the constructor
    // returns. The wait that follows keeps a test from calling, or the destructor from stopping, a
    // server that is not yet running.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~LocalServer() {
    // Ends `listen_after_bind`, without which the join would never return; the thread must be
    // joined, since destroying a running `std::thread` ends the program.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int hits() const { return hits_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // Atomic because the server's threads add to it while the test's thread reads it.
  std::atomic<int> hits_{0};
  std::vector<std::string> paths_;
};

TEST_F(WebBridge, PolicyBlocksScriptsAndPicturesFromElsewhere) {
  LocalServer server;
  WebKitWebView* view = open("main", true, page_uri("index.html"));
  // `load` settles on success and on failure alike, so a blocked address cannot leave the await
  // hanging. The picture in the `data:` address is the counter-check: it must load under the same
  // policy.
  std::string body =
      "const load = (tag, src) => new Promise((done) => { const e = document.createElement(tag);"
      " e.onload = () => done('loaded'); e.onerror = () => done('blocked'); e.src = src;"
      " document.body.appendChild(e); });"
      "return [await load('img', '" +
      server.url("/a.png") + "'), await load('script', '" + server.url("/a.js") +
      "'), window.foreign === true,"
      " await load('img', 'data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==')];";
  JsResult result = run_js(view, body);
  EXPECT_EQ(result.value, "[\"blocked\",\"blocked\",false,\"loaded\"]");
  // This is the stronger proof: `onerror` also fires for a picture that was fetched but could not
  // be decoded, while a count of zero means that nothing was asked for.
  EXPECT_EQ(server.hits(), 0);
}

TEST_F(WebBridge, NavigationStaysOnTheProgramsPages) {
  LocalServer server;
  WebKitWebView* view = open("main", true, page_uri("index.html"));
  // The script returns before the navigation is decided, so `ok` here says only that the attempt
  // was made; the address and the hit count are checked after the pause.
  ASSERT_TRUE(run_js(view, "location.href = '" + server.url("/away") + "'; return true;").ok);
  ASSERT_TRUE(run_js(view, "window.open('" + server.url("/popup") + "'); return true;").ok);
  webkit_web_view_load_uri(view, "file:///etc/hostname");  // what a dropped file asks for
  pump_for(800);
  EXPECT_EQ(server.hits(), 0);
  EXPECT_STREQ(webkit_web_view_get_uri(view), page_uri("index.html").c_str());
  // Our own pages still open.
  webkit_web_view_load_uri(view, page_uri("price.html").c_str());
  // Waits for the new address first, so that the load waited for next is that of the price page.
  ASSERT_TRUE(pump_until([&] { return std::string(webkit_web_view_get_uri(view)) == page_uri("price.html"); }));
  ASSERT_TRUE(wait_loaded(view));
  EXPECT_EQ(run_js(view, "return document.title;").value, "\"Brindlet price check\"");
}

TEST_F(WebBridge, PagesOfAnotherOriginCannotCall) {
  LocalServer server;
  // Without the navigation guard, so that the foreign page really loads.
  WebKitWebView* view = open("main", false, server.url("/page.html"));
  ASSERT_EQ(run_js(view, "return document.body.textContent;").value, "\"elsewhere\"");
  EXPECT_EQ(run_js(view, "return typeof window.__BRINDLET__;").value, "\"undefined\"");
  // Goes past the missing bridge object, straight to the message handler. The page catches the
  // refusal and marks it with a prefix, as the exact text does not matter here.
  JsResult direct = run_js(view,
                           "try { await window.webkit.messageHandlers.brindlet.postMessage({name: 'app_version', "
                           "args: {}}); return 'answered'; } catch (e) { return 'refused: ' + e; }");
  EXPECT_EQ(direct.value.rfind("\"refused: ", 0), 0u) << direct.value;
  // Refused before the program's handler was reached, not answered by it with an error.
  EXPECT_EQ(calls_.load(), 0);
}

// Every kind of document of the page origin, opened in a window: only the
// program's HTML pages get the bridge object, and a call sent straight to
// the message handler, past the object, is served only for them.
TEST_F(WebBridge, OnlyTheProgramsHtmlPagesCanCall) {
  enum class Shown {
    page,
    inert,  // under the strict policy: no script runs there at all
    other,  // the main page's bytes served as a style sheet: scripts run, but it is no page
  };
  struct Case {
    const char* page;
    Shown shown;
  } cases[] = {
      {"index.html", Shown::page}, {"overlay.html", Shown::page}, {"price", Shown::page},
      {"logo.svg", Shown::inert},  {"img/orb.svg", Shown::inert}, {"fonts/OFL.txt", Shown::inert},
      {"base.css", Shown::inert},  {"js/kit.js", Shown::inert},   {"x.css", Shown::other},
  };
  std::vector<std::string> probes;
  // A copy of the fixture's handler, for the wrapper to pass calls on to; calling `handler_` from
  // inside itself would never end.
  CommandHandler pages = handler_;
  handler_ = [&](CommandCall call) {
    if (call.name == "test_echo") probes.push_back(write_json(call.args));
    return pages(std::move(call));
  };
  // The message carries an id, a name and arguments as JSON text. The path sent as the argument
  // ties each answer to its document: for `price` both the answer and the recorded probe must be
  // {"probe":"/price"}.
  const std::string direct =
      "try { const a = await window.webkit.messageHandlers.brindlet.postMessage("
      "JSON.stringify({id: 1, name: 'test_echo', args: {probe: location.pathname}})); return a.json; }"
      " catch (e) { return 'refused: ' + (e instanceof Error ? e.message : e); }";
  for (const auto& c : cases) {
    probes.clear();
    WebKitWebView* view = open("main", true, page_uri(c.page));
    JsResult object = run_js(view, "return typeof window.__BRINDLET__;");
    JsResult answer = run_js(view, direct);
    std::string probe = "{\"probe\":\"/" + std::string(c.page) + "\"}";
    switch (c.shown) {
      case Shown::page:
        EXPECT_EQ(object.value, "\"object\"") << c.page;
        EXPECT_EQ(answer.value, probe) << c.page;
        EXPECT_EQ(probes, std::vector<std::string>{probe}) << c.page;
        break;
      case Shown::inert:
        // No script runs in such a document, so `run_js` itself fails and there is no value to
        // compare.
        EXPECT_FALSE(object.ok) << c.page << ": " << object.value;
        EXPECT_FALSE(answer.ok) << c.page << ": " << answer.value;
        EXPECT_TRUE(probes.empty()) << c.page;
        break;
      case Shown::other:
        // Scripts do run here, so the missing object and the refusal text can be read from the
        // page, while the empty `probes` shows that the handler saw no call.
        EXPECT_EQ(object.value, "\"undefined\"") << c.page;
        EXPECT_EQ(answer.value, "\"refused: " + std::string(kPageRefusedText) + "\"") << c.page;
        EXPECT_TRUE(probes.empty()) << c.page;
        break;
    }
  }
}

// Every record, fetched by a page, with the policy header its answer
// carries; the pictures still show in the page under the strict one.
TEST_F(WebBridge, EveryAssetComesWithItsPolicy) {
  WebKitWebView* view = open("main", true, page_uri("index.html"));
  Json keys = Json::array();
  Json pictures = Json::array();
  for (const auto& asset : embedded_assets()) {
    keys.push_back(std::string(asset.key));
    if (asset.key.ends_with(".svg")) pictures.push_back(std::string(asset.key));
  }
  // With no pictures the last check would pass without testing anything, since `every` on an empty
  // list is true.
  ASSERT_FALSE(pictures.empty());
  JsResult result = run_js(view, "const policies = {}; for (const key of " + write_json(keys) +
                                     ") { const r = await fetch(key); policies[key] = "
                                     "r.headers.get('Content-Security-Policy'); } return policies;");
  ASSERT_TRUE(result.ok) << result.value;
  auto policies = read_json(result.value);
  ASSERT_TRUE(policies && policies->is_object()) << result.value;
  // The result is an object keyed by asset, so equal sizes also mean that no two assets share a
  // key. A missing header would come back as null and fail the comparison below.
  EXPECT_EQ(policies->size(), embedded_assets().size());
  for (const auto& asset : embedded_assets()) {
    std::string key(asset.key);
    // HTML pages have a policy worked out from their key; every other kind shares the one strict
    // policy.
    std::string want = key.ends_with(".html") ? page_policy(key) : std::string(kAssetPolicy);
    auto got = policies->find(key);
    ASSERT_NE(got, policies->end()) << key;
    EXPECT_EQ(*got, Json(want)) << key;
  }
  // Load and error both end the wait. A picture that failed has a natural width of 0, so the size
  // tells the two apart.
  JsResult shown = run_js(view, "const sizes = []; for (const key of " + write_json(pictures) +
                                    ") { const img = new Image(); img.src = key;"
                                    " await new Promise((done) => { img.onload = img.onerror = done; });"
                                    " sizes.push(img.naturalWidth > 0); } return sizes.every((s) => s);");
  EXPECT_EQ(shown.value, "true");
}

}  // namespace
}  // namespace brindlet
