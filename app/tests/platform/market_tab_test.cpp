// The Market tab in the whole program, run in this process on a private X
// session, driven through its real page: the mod picker waiting for the
// trade site's stat list, a search put together in the form and its cards
// with "Show more", the ribbon and a renamed saved search in
// market-searches.json, the "Trade site" link and the sellers' buttons (a
// whisper into the stand-in game, a link narrowed to a seller), the site's
// limit with its countdown, and the site gone. The trade site is the
// stand-in on 127.0.0.1 serving the real static data and the two real fetch
// answers; a stand-in xdg-open records the links. The tab with its cards is
// photographed in English, German and Russian.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_trade_site.h"
#include "market/market_past.h"
#include "market/market_query.h"
#include "platform/linux/desktop_parts.h"
#include "platform/linux/x11_platform.h"
#include "settings/settings.h"
#include "support/game_front.h"
#include "support/gtk_shell.h"
#include "support/program_home.h"
#include "support/shared_trade_data.h"
#include "support/standin_game.h"
#include "support/stub_opener.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/web_test.h"
#include "support/x_session.h"
#include "trade/market_search.h"
#include "trade/price_past.h"
#include "trade/urls.h"

#include <gdk/gdkx.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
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
using testing::photograph;
using testing::pump_for;
using testing::pump_until;
using testing::run_js;
using testing::wait_loaded;

// Long enough for a busy machine under the sanitizers: only a broken run reaches it.
constexpr int kWait = testing::kLongWait;
// The listings of the two fetch answers: 7 with whispers, then 20 without.
constexpr std::size_t kListings = 27;

// Names the page's parts by what the player reads; put before each script.
// `named` finds the controls whose label, tip or text is the given text.
constexpr const char* kPage = R"js(
  const market = document.getElementById('market');
  const says = (node) => (node ? (node.textContent || '').trim() : '');
  const named = (text, root = market) => [...root.querySelectorAll('button, [role="button"], input, select')]
    .filter((n) => n.getAttribute('aria-label') === text || n.dataset.tip === text || says(n) === text);
  const cards = () => [...market.querySelectorAll('article.offer')];
  const picker = () => document.querySelector('.mod-pick');
  const opened = (pop) => { try { return Boolean(pop) && pop.matches(':popover-open'); } catch (e) { return false; } };
  const put = (box, text) => { box.value = text; box.dispatchEvent(new Event('input', { bubbles: true })); };
  const pick = (select, value) => { select.value = value; select.dispatchEvent(new Event('change', { bubbles: true })); };
)js";

// The program and what a test reaches of it.
struct Scene {
  explicit Scene(GtkShell& shell) : shell(shell) {}

  GtkShell& shell;
  std::shared_ptr<Shared> state = shell.state();
  WebKitWebView* page = shell.view("main");

  // Answers the script `body` run in the main page after kPage, parsed;
  // null when the script failed.
  json value(const std::string& body) const {
    auto answer = run_js(page, std::string(kPage) + body);
    return answer.ok ? json::parse(answer.value, nullptr, false) : json();
  }
  // Whether the script's answer becomes true within the wait.
  bool until(const std::string& body, int ms = kWait) const {
    return pump_until([&] { return value(body) == true; }, ms);
  }
  json view() const { return value("return await invoke('market_view');"); }

  // The Market tab shown, its page ready, and every "market" event's state
  // noted in `seenStates` from now on.
  bool open_tab() const {
    if (!until("return document.body.classList.contains('ready') && App.cfg !== null;")) return false;
    value(R"js(
      if (!window.seenStates) {
        window.seenStates = [];
        await listen('market', (e) => {
          const v = typeof e.payload === 'string' ? JSON.parse(e.payload) : e.payload;
          seenStates.push(v && v.state ? v.state : null);
        });
      }
      document.getElementById('tab-market').click();
      return true;
    )js");
    return until("return App.view === 'market' && !market.hidden;");
  }

  // The form filled as a player does: words, "Body armours", the picked
  // mod "# to maximum Life" with a lowest value of 50; then "Search".
  void search_for_life_on_a_chest() const {
    ASSERT_EQ(value(R"js(
      put(market.querySelector('input[placeholder="' + tr('Item name or type') + '"]'), '  Waxed Jacket ');
      pick([...market.querySelectorAll('select')].find((s) => [...s.options].some((o) => o.value === 'armour.chest')),
           'armour.chest');
      market.querySelector('.adder button').click();
      return true;
    )js"),
              true);
    ASSERT_TRUE(until("return opened(picker()) && picker().querySelectorAll('[role=\"option\"]').length > 0;"))
        << value("return says(picker());").dump();
    ASSERT_EQ(value(R"js(
      put(picker().querySelector('input'), 'maximum life');
      const hit = [...picker().querySelectorAll('[role="option"]')].find((o) => says(o).startsWith('# to maximum Life'));
      if (!hit) return says(picker()).slice(0, 300);
      hit.click();
      return true;
    )js"),
              true);
    ASSERT_EQ(value(R"js(
      const row = [...market.querySelectorAll('.filter')].find((r) => says(r).includes('maximum Life'));
      if (!row) return null;
      put(row.querySelector('input'), '50');
      named(tr('Search'))[0].click();
      return true;
    )js"),
              true);
  }

  // The view's offers all drawn as cards, in its order, under its total.
  bool listed(std::size_t count) const {
    return until(
        "const v = await invoke('market_view');"
        "return v.state === 'listed' && v.offers.length === " +
        std::to_string(count) +
        " && cards().map((c) => c.id).join() === v.offers.map((o) => 'offer-' + o.id).join()"
        " && says(market).includes(tr('{0} listed', v.total.toLocaleString(LOCALE)));");
  }

  // The search the view says ran, as setup and the worker read it.
  std::optional<MarketSearch> shown_search() const {
    auto read = read_market_search(view()["search"]);
    if (!read) return std::nullopt;
    return *read;
  }
  ListingStatus status() const {
    return state->settings.app_settings.with([](const AppConfig& c) { return c.price.status; });
  }
  std::string league() const {
    return state->market.market_state.with([](const MarketState& m) { return m.league; });
  }
};

class MarketTab : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  void SetUp() override {
    BRINDLET_NEEDS_SHARED_DATA();
    testing::serve_english_trade_data(*site_);
    site_->add_listings(testing::shared_test_file("trade2/samples/ee2/fetch-fate-of-the-vaal-20-items.json"));
    base_ = site_->base();
    setenv("BRINDLET_TRADE_SITE", base_.c_str(), 1);
    // Welcomed, so the guide covers nothing; searching Standard.
    AppConfig config = default_config();
    config.welcomed = true;
    config.price.league = "Standard";
    fs::create_directories(home_.data());
    std::ofstream(home_.data() / "config.json") << config_file_text(config);
  }

  // Runs the program in this process; `script` runs once its main page is
  // loaded, then the program quits.
  void run_program(const std::function<void(Scene&)>& script) {
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      EXPECT_TRUE(wait_loaded(shell.view("main")));
      Scene scene(shell);
      script(scene);
      shell.on_tray_menu("quit");
    };
    EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
  }

  // The next link handed to the browser opener, with the count of its
  // arguments; none within the wait.
  std::optional<std::string> next_link() {
    std::optional<std::string> found;
    pump_until([&] { return (found = opener_.take()).has_value(); }, kWait);
    return found;
  }

  std::unique_ptr<FakeTradeSite> site_ = std::make_unique<FakeTradeSite>("8:10:60,15:60:120");
  std::string base_;
  testing::ProgramHome home_{"market-tab", testing::ProgramHome::Cache::own};
  const fs::path root_ = home_.root();
  testing::StubOpener opener_{root_};
};

TEST_F(MarketTab, ThePickerWaitsForTheSitesStatListThenOffersIt) {
  // The static data is held back until the picker has shown its wait.
  site_->hold(Endpoint::data);
  run_program(
      [&](Scene& s) {
        ASSERT_TRUE(s.open_tab());
        ASSERT_EQ(s.value("market.querySelector('.adder button').click(); return true;"), true);
        EXPECT_TRUE(s.until(
            "return opened(picker()) && says(picker()).includes(tr('Loading the mods. This needs the internet.'));"))
            << s.value("return says(picker());").dump();
        EXPECT_EQ(s.value("return await invoke('market_mods');"), json());

        site_->release(Endpoint::data);
        // The list comes in while the picker stays open: every kind the picker
        // knows counted under "All", and the words typed find the site's texts.
        EXPECT_TRUE(s.until(R"js(
      const mods = await invoke('market_mods');
      if (!Array.isArray(mods) || !opened(picker())) return false;
      const known = mods.filter((m) => m.kind in KINDS).length;
      return !says(picker()).includes(tr('Loading the mods. This needs the internet.')) &&
        says(picker()).includes(known.toLocaleString(LOCALE));
    )js")) << s.value("return says(picker()).slice(0, 400);").dump();
        // Two words: every hit holds both, and the site's own text is among them.
        json hits = s.value(R"js(
      put(picker().querySelector('input'), 'maximum life');
      return [...picker().querySelectorAll('[role="option"]')].map(says);
    )js");
        ASSERT_TRUE(hits.is_array() && !hits.empty()) << hits.dump();
        for (const auto& hit : hits) {
          std::string text = hit.get<std::string>();
          std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
          EXPECT_NE(text.find("maximum"), std::string::npos) << text;
          EXPECT_NE(text.find("life"), std::string::npos) << text;
        }
        EXPECT_NE(std::find(hits.begin(), hits.end(), json("# to maximum Life")), hits.end()) << hits.dump();
      });
}

TEST_F(MarketTab, ASearchListsTenCardsAndShowMoreAddsTheRestToThem) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    ASSERT_NO_FATAL_FAILURE(s.search_for_life_on_a_chest());
    ASSERT_TRUE(s.listed(10)) << s.view().dump().substr(0, 600);
    EXPECT_EQ(s.value("return seenStates.indexOf('searching') !== -1 && "
                      "seenStates.indexOf('searching') < seenStates.indexOf('listed');"),
              true)
        << s.value("return seenStates;").dump();

    // What ran is the tidied form of what the player put in.
    auto search = s.shown_search();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->text, "Waxed Jacket");
    ASSERT_EQ(search->filters.size(), 1u);
    EXPECT_EQ(search->filters["category"].option, "armour.chest");
    ASSERT_EQ(search->stats.size(), 1u);
    EXPECT_EQ(search->stats[0].id, "explicit.stat_3299347043");
    EXPECT_EQ(search->stats[0].text, "# to maximum Life");
    EXPECT_EQ(search->stats[0].min, 50.0);
    EXPECT_EQ(search->stats[0].max, std::nullopt);
    EXPECT_TRUE(search->stats[0].enabled);

    // One search posted, its body the query of that search; fetches of at
    // most ten ids; the site never limited the program.
    auto posted = site_->requests(Endpoint::search);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].method, "POST");
    EXPECT_EQ(posted[0].target, "/api/trade2/search/poe2/Standard");
    EXPECT_EQ(json::parse(posted[0].body, nullptr, false), build_market_query(*search, s.status())) << posted[0].body;
    auto ids_asked = [&] {
      std::vector<std::size_t> counts;
      for (const auto& fetch : site_->requests(Endpoint::fetch)) {
        std::string ids = fetch.target.substr(std::string("/api/trade2/fetch/").size());
        ids = ids.substr(0, ids.find('?'));
        counts.push_back(static_cast<std::size_t>(std::count(ids.begin(), ids.end(), ',')) + 1);
      }
      return counts;
    };
    EXPECT_EQ(ids_asked(), std::vector<std::size_t>{10});

    // "Show more" twice: each batch goes after the cards drawn, which stay
    // the same elements; then there is nothing more to show.
    ASSERT_EQ(
        s.value("cards().forEach((c) => { c.keptMark = true; }); named(tr('Show more'))[0].click(); return true;"),
        true);
    ASSERT_TRUE(s.listed(20)) << s.view().dump().substr(0, 600);
    EXPECT_EQ(s.value("return cards().map((c) => c.keptMark === true);"),
              json(std::vector<bool>{true,  true,  true,  true,  true,  true,  true,  true,  true,  true,
                                     false, false, false, false, false, false, false, false, false, false}));
    ASSERT_EQ(s.value("named(tr('Show more'))[0].click(); return true;"), true);
    ASSERT_TRUE(s.listed(kListings)) << s.view().dump().substr(0, 600);
    EXPECT_TRUE(s.until("return named(tr('Show more')).length === 0;"));
    EXPECT_EQ(ids_asked(), (std::vector<std::size_t>{10, 10, 7}));
    for (const auto& request : site_->requests()) EXPECT_NE(request.status, 429) << request.target;

    // The tab with its cards, in English, German and Russian.
    EXPECT_TRUE(photograph(s.shell.window("main"), "market-en.png"));
    for (const char* language : {"de", "ru"}) {
      SCOPED_TRACE(language);
      run_js(s.page,
             std::string("localStorage.setItem('language', '") + language + "'); location.reload(); return null;");
      pump_for(500);
      ASSERT_TRUE(wait_loaded(s.page));
      ASSERT_TRUE(s.open_tab());
      EXPECT_EQ(s.value("return LANG;"), language);
      ASSERT_TRUE(s.listed(kListings));
      EXPECT_TRUE(photograph(s.shell.window("main"), std::string("market-") + language + ".png"));
    }
  });
}

TEST_F(MarketTab, TheRibbonKeepsTheSearchAndItsNewNameReachesTheFile) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    ASSERT_NO_FATAL_FAILURE(s.search_for_life_on_a_chest());
    ASSERT_TRUE(s.listed(10));
    auto search = s.shown_search();
    ASSERT_TRUE(search);
    const fs::path file = home_.data() / "market-searches.json";
    json stored;
    ASSERT_TRUE(pump_until(
        [&] {
          stored = testing::json_file(file);
          return stored.is_object() && !stored["recent"].empty();
        },
        kWait))
        << stored.dump();
    EXPECT_TRUE(stored["saved"].empty()) << stored.dump();
    auto first = SearchKind<MarketSearch>::read(stored["recent"][0]);
    ASSERT_TRUE(first) << stored.dump();
    EXPECT_TRUE(same_market_search(*first, *search)) << stored.dump();

    ASSERT_EQ(s.value("named(tr('Save this search'))[0].click(); return true;"), true);
    ASSERT_TRUE(pump_until(
        [&] {
          stored = testing::json_file(file);
          return stored.is_object() && stored["saved"].size() == 1;
        },
        kWait))
        << stored.dump();
    EXPECT_TRUE(s.until("return named(tr('Remove from Saved')).length > 0;"));

    // The searches list opens on Saved; the pen's box takes the name, Enter
    // keeps it, and the row shows it.
    ASSERT_EQ(s.value("named(tr('Your searches'))[0].click(); return true;"), true);
    ASSERT_TRUE(s.until("return named(tr('Rename')).length === 1;")) << s.value("return says(market);").dump();
    ASSERT_EQ(s.value("named(tr('Rename'))[0].click(); return true;"), true);
    ASSERT_TRUE(s.until("return named(tr('Name')).length === 1;"));
    ASSERT_EQ(s.value(R"js(
      const box = named(tr('Name'))[0];
      put(box, '  Life chest for the boss ');
      box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      return true;
    )js"),
              true);
    EXPECT_TRUE(
        s.until("const past = await invoke('market_past');"
                "return past.saved.length === 1 && past.saved[0].name === 'Life chest for the boss' &&"
                " says(market).includes('Life chest for the boss');"))
        << s.value("return [await invoke('market_past'), says(market)];").dump();

    // Read back as the program reads it at start: the named saved entry,
    // and the search still first in Recent.
    MarketHistory loaded;
    ASSERT_TRUE(pump_until(
        [&] {
          loaded = load_search_store<MarketSearch>(file);
          return loaded.saved.size() == 1 && loaded.saved[0].name == "Life chest for the boss";
        },
        kWait))
        << testing::read_file(file);
    EXPECT_TRUE(same_market_search(loaded.saved[0].kept, *search));
    ASSERT_FALSE(loaded.recent.empty());
    EXPECT_TRUE(same_market_search(loaded.recent[0].kept, *search));
    EXPECT_FALSE(loaded.unsaved);
  });
}

TEST_F(MarketTab, TheTradeSiteAndTheSellersButtonsOpenTheSearchAndWriteInTheGame) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    ASSERT_NO_FATAL_FAILURE(s.search_for_life_on_a_chest());
    ASSERT_TRUE(s.listed(10));
    auto search = s.shown_search();
    ASSERT_TRUE(search);
    const Json query = build_market_query(*search, s.status());
    ASSERT_EQ(s.league(), "Standard");

    ASSERT_EQ(s.value("named(tr('Trade site'))[0].click(); return true;"), true);
    auto site_link = seller_search_link(base_, "Standard", query, std::nullopt);
    ASSERT_TRUE(site_link);
    EXPECT_TRUE(site_link->starts_with(base_ + "/trade2/search/poe2/Standard?q=")) << *site_link;
    EXPECT_EQ(next_link().value_or("(nothing opened)"), "1\n" + *site_link + "\n");

    // The game in front and known to the program.
    testing::StandinGame game(testing::StandinGame::Options{"PathOfExile.exe", {"--size", "1600x900"}});
    ASSERT_NE(game.window(), 0u);
    auto platform = X11Platform::open();
    ASSERT_TRUE(platform);
    platform->bring_to_front(game.window());
    ASSERT_TRUE(pump_until(
        [&] {
          auto seen = s.state->helper.game_window.copy();
          return seen && seen->window == game.window();
        },
        kWait));

    const json offers = s.view()["offers"];
    ASSERT_EQ(offers.size(), 10u);
    auto with_whisper =
        std::find_if(offers.begin(), offers.end(), [](const json& o) { return o["whisper"].is_string(); });
    auto without = std::find_if(offers.begin(), offers.end(), [](const json& o) { return o["whisper"].is_null(); });
    ASSERT_NE(with_whisper, offers.end());
    ASSERT_NE(without, offers.end());

    // A whisper goes into the game's chat, not sent.
    const std::size_t from = game.line_count();
    const std::string whisper = (*with_whisper)["whisper"];
    ASSERT_EQ(s.value("named(tr('Write to this seller. The message is filled in, you press Enter'),"
                      " document.getElementById(" +
                      json("offer-" + (*with_whisper)["id"].get<std::string>()).dump() + "))[0].click(); return true;"),
              true);
    auto pasted = testing::game_said(game, "paste ", from);
    EXPECT_EQ(pasted.value_or("(no paste)"), "paste " + whisper);
    for (const auto& line : game.lines()) EXPECT_FALSE(line.starts_with("chat sent")) << line;

    // A listing without one opens the search narrowed to its seller.
    const std::string seller = (*without)["seller"];
    ASSERT_EQ(s.value("named(tr('Open this item on the trade site, then click Travel to Hideout there'),"
                      " document.getElementById(" +
                      json("offer-" + (*without)["id"].get<std::string>()).dump() + "))[0].click(); return true;"),
              true);
    auto seller_link = seller_search_link(base_, "Standard", query, seller);
    ASSERT_TRUE(seller_link);
    EXPECT_EQ(next_link().value_or("(nothing opened)"), "1\n" + *seller_link + "\n");
  });
}

TEST_F(MarketTab, TheSitesLimitShowsACountdownThenTheResults) {
  site_->force(Endpoint::search,
               {fake_trade::ForcedReply{
                   429, R"({"error":{"code":3,"message":"Rate limit exceeded"}})", {{"Retry-After", "3"}}}});
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    ASSERT_NO_FATAL_FAILURE(s.search_for_life_on_a_chest());
    EXPECT_TRUE(
        s.until("return says(market).includes(tr('Too many searches at once')) &&"
                " [1, 2, 3].some((n) => says(market).includes(tr('Searches again in {0} s.', n)));"))
        << s.value("return says(market).slice(0, 400);").dump();
    EXPECT_TRUE(s.listed(10)) << s.view().dump().substr(0, 600);
    auto posted = site_->requests(Endpoint::search);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].status, 429);
    EXPECT_EQ(posted[1].status, 200);
  });
}

TEST_F(MarketTab, WithTheSiteGoneTheTabSaysSoAndOffersToTryAgain) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    // The static data in, then the site goes away.
    ASSERT_TRUE(pump_until([&] { return s.state->trade.trade_data.copy() != nullptr; }, kWait));
    site_.reset();
    ASSERT_NO_FATAL_FAILURE(s.search_for_life_on_a_chest());
    EXPECT_TRUE(
        s.until("const v = await invoke('market_view');"
                "return v.state === 'offline' && says(market).includes(tr(\"Can't reach the trade site\")) &&"
                " named(tr('Try again')).length === 1;"))
        << s.value("return says(market).slice(0, 400);").dump();
  });
}

}  // namespace
}  // namespace brindlet
