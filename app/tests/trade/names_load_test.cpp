// Under ThreadSanitizer: NamesLoad
//
// Getting a language's names data: memory, the cache file in a temporary
// trade folder, the shipped data, and downloads from the file server
// serving the community names data as it lies.
#include "trade/names_load.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>

#include "file_server.h"
#include "item/names.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "trade/shipped_names.h"

namespace brindlet {
namespace {

using file_server::FileServer;
using file_server::Reply;
using std::chrono::hours;

// The path has no slash at its end, so that a request target such as "/de/items.ndjson" can be
// appended to it as it is, both here and for the bodies the tests cut short.
const std::string kNamesData = std::string(BRINDLET_TEST_DATA) + "/names";

// Compares contents. Where a test has to know that it got the very object held in memory, it
// compares the shared pointers instead.
bool same(const Names& a, const Names& b) {
  return a.language == b.language && a.bases == b.bases && a.uniques == b.uniques && a.mods == b.mods;
}

// The names data of a language as built from the shared files.
const Names& real_names(const std::string& language) {
  // Each language is built once per run. References handed out stay valid when more languages are
  // added, since a map does not move its entries. There is no lock, so call this from the test's
  // own thread only, as the waiting loops below do.
  static std::map<std::string, Names> built;
  auto it = built.find(language);
  if (it == built.end()) {
    // The English stats are read for every language, because the wordings of the language are
    // paired with them. The three texts go in the same order as the load asks for them, see
    // downloads().
    auto names = read_names_rows(language, testing::read_file(kNamesData + "/en/stats.ndjson"),
                                 testing::read_file(kNamesData + "/" + language + "/stats.ndjson"),
                                 testing::read_file(kNamesData + "/" + language + "/items.ndjson"));
    EXPECT_TRUE(names) << names.error();
    // A failed build is stored as empty data, so that the reference returned below is valid. The
    // failure is reported by the check above the first time; later calls for the same language get
    // the empty data without another report.
    it = built.emplace(language, names ? std::move(*names) : Names{}).first;
  }
  return it->second;
}

// A small names data of its own, unlike any real one.
Names small_names(const std::string& language, const std::string& spirit = "# to Spirit") {
  Names names;
  names.language = language;
  names.bases = {{"Wegstein", NamesBase{"Waystone", std::nullopt}}};
  // The key is the same whatever `spirit` is, so two sets of one language can differ in this value
  // alone and a test can tell which of them it was given.
  names.mods = {{"# zu geist", spirit}};
  return names;
}

class NamesLoad : public ::testing::Test {
 protected:
  NamesLoad() : server(kNamesData) {
    // The loader's folder is the one file() points into. Change both together, or the tests plant
    // and read files the loader never looks at.
    app.folder = folder.path() / "trade";
    // Tests that need failures or a request list of their own put another server's address here;
    // this one serves the data folder unchanged.
    app.names_data = server.base() + "/";
  }

  std::filesystem::path file(const std::string& language) const {
    return folder.path() / "trade" / ("names-" + language + ".json");
  }
  // The default age of one hour is well inside the week in which a file counts as fresh, so a kept
  // file starts no refresh unless a test asks for an older one.
  void keep(const Names& names, std::chrono::system_clock::duration age = hours(1)) {
    keep_text(names.language, write_names_cache(names), age);
  }
  // Takes raw text, so that a test can also plant a file that does not read as names data.
  void keep_text(const std::string& language, const std::string& text,
                 std::chrono::system_clock::duration age = hours(1)) {
    testing::write_file(file(language), text);
    // The age is given by moving the file's write time back from now. A negative age moves it
    // forward: -2 hours gives a file written two hours in the future.
    std::filesystem::last_write_time(file(language), std::filesystem::file_time_type::clock::now() - age);
  }
  // Gives the pointer held in memory, not a copy of the data, so comparing it with a returned
  // pointer shows whether both are the same object.
  std::shared_ptr<const Names> cached() { return shared->trade.names_cache.copy(); }

  // Waits for a refresh thread: its three requests, and the file it writes
  // holding the downloaded data.
  void wait_for_refresh(const std::string& language) {
    // The limit only bounds a failing run: the loop ends as soon as the refresh is done, and after
    // a timeout the checks below fail instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The file may be missing, or still hold something else, while the thread works. Each of these
    // counts as "not yet" and is looked at again, rather than failing the test.
    auto written = [&] {
      if (!std::filesystem::exists(file(language))) return false;
      auto names = read_names_cache(testing::read_file(file(language)));
      return names && same(*names, real_names(language));
    };
    while ((server.requests().size() < 3 || !written()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(written());
    EXPECT_EQ(server.targets(), downloads(language));
  }

  // The targets are in the order the load asks for them: English stats, the language's stats, its
  // items. Tests compare the whole list, so an extra, repeated or reordered request fails them.
  static std::vector<std::string> downloads(const std::string& language) {
    return {"/en/stats.ndjson", "/" + language + "/stats.ndjson", "/" + language + "/items.ndjson"};
  }

  // Members are made in this order and destroyed in reverse. The folder has to come before
  // `shared`, whose initializer uses its path, and so it is also removed last.
  testing::TempFolder folder;
  FileServer server;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>(folder.path() / "config.json");
  DataLoads app;
};

TEST_F(NamesLoad, ADownloadIsBuiltWrittenAndHeld) {
  // This call goes to the file server itself; the fixture has planted no file and nothing is held
  // in memory yet.
  auto names = read_names_file(app, *shared, "de");
  ASSERT_TRUE(names);
  EXPECT_TRUE(same(*names, real_names("de")));
  EXPECT_EQ(server.targets(), downloads("de"));
  // Compares pointers: what the caller gets is the object now held in memory, not a second copy of
  // it.
  EXPECT_EQ(cached(), names);
  auto kept = read_names_cache(testing::read_file(file("de")));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_TRUE(same(*kept, *names));
  // The next look-up is served from memory.
  EXPECT_EQ(names_for_language(app, shared, "de"), names);
}

TEST_F(NamesLoad, TheFirstFailedDownloadEndsTheLoadAndKeepsTheGoodFile) {
  struct Case {
    const char* what;
    std::string path;
    Reply reply;
    // How many requests are made before the load stops. An error status stops it at once, so a 500
    // on the second file gives 2. The cases answered with 200 give 3 even when the bad file is the
    // second one, because the contents are judged only after all three have arrived.
    std::size_t asked;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"no English stats", "/en/stats.ndjson", {404, "missing"}, 1},
           {"the language's stats failing", "/fr/stats.ndjson", {500, ""}, 2},
           {"the language's items failing", "/fr/items.ndjson", {503, "busy"}, 3},
           {"items that are no rows", "/fr/items.ndjson", {200, "<html>an error page</html>"}, 3},
           {"stats that pair nothing", "/fr/stats.ndjson", {200, "{\"ref\":\"x\",\"matchers\":[]}\n"}, 3},
       }) {
    SCOPED_TRACE(c.what);
    const Names good = small_names("fr");
    // The good file is only an hour old, and the load still goes to the server: read_names_file
    // does not settle for a fresh file.
    keep(good);
    const std::string before = testing::read_file(file("fr"));
    // Memory holds another language than the one asked for, so a failed load that replaced or
    // cleared it would show.
    shared->trade.names_cache.replace(std::make_shared<const Names>(small_names("ko")));
    const auto held = cached();
    // A new server for each case starts with an empty request list, which the exact comparison
    // below needs.
    FileServer failing(kNamesData);
    failing.answer(c.path, c.reply);
    app.names_data = failing.base() + "/";
    EXPECT_FALSE(read_names_file(app, *shared, "fr"));
    std::vector<std::string> asked = downloads("fr");
    // Cuts the full list to the requests expected: with 2, "/en/stats.ndjson" and
    // "/fr/stats.ndjson" remain.
    asked.resize(c.asked);
    EXPECT_EQ(failing.targets(), asked);
    EXPECT_EQ(testing::read_file(file("fr")), before);
    EXPECT_EQ(cached(), held);
  }
}

TEST_F(NamesLoad, ALoadThatGivesNothingSaysWhetherTheLanguageIsLacking) {
  struct Case {
    const char* what;
    // A function, because the servers' addresses are known only at run time. The lambdas hold the
    // servers by reference, so the servers have to outlive the loop.
    std::function<std::string()> repository;  // the address; empty: none
    std::string language;
    bool lacking;
  };
  // The English stats are asked for first, and a 404 there says nothing about the language wanted.
  // That is why the last case expects `lacking` to be false although "cmn-Hans" has no files
  // either.
  FileServer failing(kNamesData);
  failing.answer("/en/stats.ndjson", {404, "missing"});
  FileServer gone(kNamesData);
  // A 410 for one of the language's own files counts like a 404: the language is lacking. A 503,
  // as below, may pass, so it does not count.
  gone.answer("/ko/items.ndjson", {410, "gone"});
  FileServer busy(kNamesData);
  busy.answer("/ko/stats.ndjson", {503, "busy"});
  for (const Case& c : std::initializer_list<Case>{
           // "cmn-Hans" has no folder in the data the server serves, nor in the
           // shipped data.
           {"a language the repository has no files of", [&] { return server.base() + "/"; }, "cmn-Hans", true},
           {"a language file the repository gave up", [&] { return gone.base() + "/"; }, "ko", true},
           {"no repository beyond the shipped data", [] { return std::string(); }, "cmn-Hans", true},
           {"a repository that can't be reached", [] { return std::string("http://127.0.0.1:9/"); }, "cmn-Hans", false},
           {"a repository that fails for a while", [&] { return busy.base() + "/"; }, "ko", false},
           {"a repository without the English wordings", [&] { return failing.base() + "/"; }, "cmn-Hans", false},
       }) {
    SCOPED_TRACE(c.what);
    app.names_data = c.repository();
    LoadedNames loaded = load_names_file(app, *shared, c.language);
    // Korean is among the shipped languages, yet its two cases give no names: load_names_file does
    // not hand out the shipped copy in place of a failed download.
    EXPECT_FALSE(loaded.names);
    EXPECT_EQ(loaded.lacking, c.lacking);
  }
  // The failures before leave nothing behind that stops a later load: with a working repository
  // the same language now loads, and `lacking` is false together with the names.
  app.names_data = server.base() + "/";
  LoadedNames loaded = load_names_file(app, *shared, "ko");
  ASSERT_TRUE(loaded.names);
  EXPECT_FALSE(loaded.lacking);
  EXPECT_TRUE(same(*loaded.names, real_names("ko")));
}

TEST_F(NamesLoad, NoRepositoryAddressMeansNoDownload) {
  app.names_data.clear();
  // German ships with the app, but read_names_file gives nothing here. The fall back to a stale
  // file or to the shipped data is the work of names_for_language.
  EXPECT_FALSE(read_names_file(app, *shared, "de"));
  // A stale file is still used, and no refresh asks anything.
  keep(small_names("de"), hours(24 * 30));
  auto names = names_for_language(app, shared, "de");
  ASSERT_TRUE(names);
  EXPECT_TRUE(same(*names, small_names("de")));
  // Gives a refresh started by mistake time to reach the server, which is still listening. There
  // is no event to wait for when nothing should happen.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(NamesLoad, AFreshFileIsUsedAsItIs) {
  // 24 * 7 - 1 is 167 hours, one hour short of the week after which a file is refreshed.
  keep(small_names("de"), hours(24 * 7 - 1));
  auto names = names_for_language(app, shared, "de");
  ASSERT_TRUE(names);
  EXPECT_TRUE(same(*names, small_names("de")));
  EXPECT_EQ(cached(), names);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(server.requests().empty());
  // Memory serves the same language from now on, whatever the file.
  keep_text("de", "broken", hours(24 * 30));
  // The pointer is the same as before, so the file, now broken and a month old, was not looked at.
  EXPECT_EQ(names_for_language(app, shared, "de"), names);
}

TEST_F(NamesLoad, AnOldFileOrOneFromTheFutureIsUsedAndRefreshed) {
  struct Case {
    const char* what;
    std::chrono::system_clock::duration age;
  };
  // The first case is the edge of the week: the file is exactly 168 hours old when planted and
  // slightly older when read, and that already counts as old. A time in the future can't be
  // trusted to be fresh, so it refreshes too.
  for (const Case& c : std::initializer_list<Case>{
           {"seven days old", hours(24 * 7)},
           {"a month old", hours(24 * 30)},
           {"written in the future", -hours(2)},
       }) {
    SCOPED_TRACE(c.what);
    FileServer repository(kNamesData);
    app.names_data = repository.base() + "/";
    // Without this the second case would be served from memory by the data the first one left
    // there, and its planted file would never be read.
    shared->trade.names_cache.replace(nullptr);
    keep(small_names("pt"), c.age);
    auto names = names_for_language(app, shared, "pt");
    ASSERT_TRUE(names);
    EXPECT_TRUE(same(*names, small_names("pt")));  // at once, before any download
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The file is written first, then the data goes into memory.
    auto written = [&] {
      auto kept = read_names_cache(testing::read_file(file("pt")));
      auto held = cached();
      // Waiting for memory as well as the file also ends the refresh thread's work on the shared
      // state before the next case clears it. Otherwise a late write could put the downloaded data
      // back.
      return kept && same(*kept, real_names("pt")) && held && same(*held, real_names("pt"));
    };
    while (!written() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(written());
    EXPECT_EQ(repository.targets(), downloads("pt"));
  }
}

TEST_F(NamesLoad, AFailedRefreshLeavesTheOldFile) {
  // The refresh gets its first two files and fails on the last, so it has come as far as it can
  // without having data to build.
  server.answer("/ru/items.ndjson", {500, ""});
  keep(small_names("ru"), hours(24 * 8));
  const std::string before = testing::read_file(file("ru"));
  ASSERT_TRUE(names_for_language(app, shared, "ru"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The third request is the last sign the failing refresh gives from outside; there is no changed
  // file to wait for.
  while (server.requests().size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(server.targets(), downloads("ru"));
  // The request is recorded before the thread has dealt with the answer, so this leaves it a
  // moment in which a wrong write to the file or to memory would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(testing::read_file(file("ru")), before);
  EXPECT_TRUE(same(*cached(), small_names("ru")));
}

TEST_F(NamesLoad, FilesThatDoNotServe) {
  app.names_data.clear();
  // Another language's data is held, to show that a file that is refused does not push out what
  // memory has.
  const auto held = std::make_shared<const Names>(small_names("ko"));
  struct Case {
    const char* what;
    std::string text;
  };
  // "cmn-Hans" ships nothing, so nothing stands in for the file.
  for (const Case& c : std::initializer_list<Case>{
           {"another language's data", write_names_cache(small_names("fr"))},
           {"no mods", R"({"language":"cmn-Hans","bases":{},"uniques":{}})"},
           {"not JSON", "names"},
       }) {
    SCOPED_TRACE(c.what);
    shared->trade.names_cache.replace(held);
    // The file is fresh, so it is refused for its contents and not for its age. In the first case
    // it is valid data, but its own "language" says "fr" where "cmn-Hans" was asked for.
    keep_text("cmn-Hans", c.text);
    EXPECT_FALSE(names_for_language(app, shared, "cmn-Hans"));
    EXPECT_EQ(cached(), held);
  }
  // An unknown key is passed over, and empty bases and uniques are accepted as long as the mods
  // are there.
  keep_text("cmn-Hans", R"({"language":"cmn-Hans","extra":1,"bases":{},"uniques":{},"mods":{"a":"A"}})");
  auto names = names_for_language(app, shared, "cmn-Hans");
  ASSERT_TRUE(names);
  EXPECT_EQ(names->mods.at("a"), "A");
  // The language becomes part of a file name, so one that steps out of the folder, or an empty
  // one, gives no names.
  EXPECT_FALSE(names_for_language(app, shared, "../cmn-Hans"));
  EXPECT_FALSE(names_for_language(app, shared, ""));
}

TEST_F(NamesLoad, EachLanguageChangeReadsItsFileAgain) {
  keep(small_names("de", "# to Spirit"));
  keep(small_names("fr", "# to Spirit"));
  ASSERT_TRUE(names_for_language(app, shared, "de"));
  ASSERT_TRUE(names_for_language(app, shared, "fr"));
  // Memory holds one language at a time, so asking for "fr" has pushed "de" out. If it were still
  // held, the next look-up would return the old "# to Spirit" and not see this change.
  keep(small_names("de", "# to maximum Spirit"));
  auto again = names_for_language(app, shared, "de");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->mods.at("# zu geist"), "# to maximum Spirit");
}

TEST_F(NamesLoad, TheShippedDataServesWhenNothingIsCached) {
  app.names_data.clear();
  auto names = names_for_language(app, shared, "de");
  ASSERT_TRUE(names);
  EXPECT_TRUE(same(*names, real_names("de")));
  EXPECT_EQ(cached(), names);
  // Shipped data goes into memory only. No cache file is written for it, so a later start does not
  // mistake it for a download.
  EXPECT_FALSE(std::filesystem::exists(file("de")));
  // So does it for a file that does not read.
  shared->trade.names_cache.replace(nullptr);
  // This file lacks both "uniques" and "mods". Memory is cleared first, since it would otherwise
  // answer before the file was tried.
  keep_text("de", R"({"language":"de","bases":{}})");
  auto again = names_for_language(app, shared, "de");
  ASSERT_TRUE(again);
  EXPECT_TRUE(same(*again, real_names("de")));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(NamesLoad, WithARepositoryTheShippedDataIsReplacedByADownload) {
  auto names = names_for_language(app, shared, "es");
  ASSERT_TRUE(names);
  // Shipped and downloaded data are equal for this language, so this check can't tell them apart.
  // The wait below does: it needs the three requests and the written file.
  EXPECT_TRUE(same(*names, real_names("es")));
  wait_for_refresh("es");
}

TEST_F(NamesLoad, AFolderThatCannotBeMadeStillGivesTheData) {
  // A plain file stands where the parent folder should be, so making the folder fails for every
  // user, root included, which taking away permissions would not achieve.
  testing::write_file(folder.path() / "plain", "a file where the folder would be");
  app.folder = folder.path() / "plain" / "trade";
  auto names = read_names_file(app, *shared, "ja");
  ASSERT_TRUE(names);
  EXPECT_TRUE(same(*names, real_names("ja")));
  // Only the writing is lost: the download still reaches memory, so later look-ups in this run do
  // not need the file.
  EXPECT_EQ(cached(), names);
}

// A German copy of a waystone.
constexpr std::string_view kGermanWaystone =
    "Gegenstandsklasse: Wegsteine\n"
    "Seltenheit: Selten\n"
    "\xC3\x9C"
    "ble Peilung\n"
    "Wegstein (Level 16)\n"
    "--------\n"
    "Wegsteinlevel: 16\n"
    "Chance auf fallen gelassene Wegsteine: +255% (augmented)\n"
    "--------\n"
    "Gegenstandsstufe: 79\n"
    "--------\n"
    "60% erh\xC3\xB6hte Seltenheit gefundener Gegenst\xC3\xA4nde im Gebiet\n"
    "72% mehr Monsterleben\n"
    "Monster verursachen 39% des Schadens als extra K\xC3\xA4lteschaden\n"
    "Monster sind gepanzert\n"
    "--------\n"
    "Kann in einem Kartenapparat verwendet werden und gew\xC3\xA4hrt dir Zutritt zu einer Karte. Wegsteine "
    "k\xC3\xB6nnen nur einmal verwendet werden.\n"
    "--------\n"
    "Verderbt\n";

// A text that does not translate comes back empty. The first checks of the test below refuse that
// for the full data, so two failures can't pass as equal.
std::string waystone_in_english(const Names& names) { return translate_item_text(names, kGermanWaystone).value_or(""); }

// The first `lines` lines of a file of the data, or what comes before the
// first line end after `share` of it.
std::string first_lines(const std::string& path, std::size_t lines) {
  const std::string text = testing::read_file(path);
  std::size_t end = 0;
  // Each step goes to just after the next line end. The file must have at least `lines` of them: a
  // search that finds none gives npos, and npos + 1 is 0, which would start again from the top.
  for (std::size_t i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}
std::string cut_at(const std::string& path, double share) {
  const std::string text = testing::read_file(path);
  // The line end found is kept, so the last row is whole. For a text of 1000 bytes and a share of
  // 0.1 the search starts at byte 100, and the text is cut after the first line end from there.
  return text.substr(0, text.find('\n', static_cast<std::size_t>(static_cast<double>(text.size()) * share)) + 1);
}

// A download that reads as rows but is short, as a cut one does when no
// length came with it: what it lacks comes from the shipped copy, for the
// week the file serves and from the next start on.
TEST_F(NamesLoad, AShortOrCutDownloadIsFilledFromTheShippedData) {
  const std::string english = waystone_in_english(real_names("de"));
  // rfind with position 0 matches only at the very start, so 0 means "begins with". The rare
  // item's own name stays German while class, rarity and base are translated. The literal is split
  // after \x9C because the "b" that follows would be read as another hex digit.
  ASSERT_EQ(english.rfind("Item Class: Waystones\nRarity: Rare\n\xC3\x9C"
                          "ble Peilung\nWaystone (Tier 16)\n",
                          0),
            0u)
      << english;
  ASSERT_NE(english.find("\n72% more Monster Life\n"), std::string::npos) << english;
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> serve;  // a file of the data, as served
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a row a file", [](const std::string& path) { return first_lines(path, 1); }},
           {"the files cut at a tenth, at a line end", [](const std::string& path) { return cut_at(path, 0.1); }},
       }) {
    SCOPED_TRACE(c.what);
    FileServer repository(kNamesData);
    for (const std::string& target : downloads("de")) {
      // The short bodies come with status 200, so the load sees three successful downloads and
      // nothing tells it that rows are missing.
      repository.answer(target, {200, c.serve(kNamesData + target)});
    }
    app.names_data = repository.base() + "/";
    shared->trade.names_cache.replace(nullptr);
    auto names = read_names_file(app, *shared, "de");
    ASSERT_TRUE(names);
    // The comparison is between translated texts and not with real_names: what has to hold is that
    // an item reads the same as with the full data.
    EXPECT_EQ(waystone_in_english(*names), english);
    EXPECT_EQ(cached(), names);
    // The next start reads the file, with no download.
    auto kept = read_names_cache(testing::read_file(file("de")));
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(waystone_in_english(*kept), english);
    // A new Shared over the same trade folder stands for the next start: nothing is in memory, so
    // the names come from the file written above.
    auto next = std::make_shared<Shared>(folder.path() / "config.json");
    auto again = names_for_language(app, next, "de");
    ASSERT_TRUE(again);
    EXPECT_EQ(waystone_in_english(*again), english);
    // Still the three requests of the first load. The look-up after the restart added none, as the
    // file is fresh.
    EXPECT_EQ(repository.targets(), downloads("de"));
  }
}

// A download the bounds refuse leaves the file and the data held as they
// were, so the next start reads the file it had.
TEST_F(NamesLoad, ADownloadBeyondTheBoundsIsNotKept) {
  // Three stats of long refs, each with the most wordings a row may have:
  // more bytes together than the data may hold.
  std::string english = testing::read_file(kNamesData + "/en/stats.ndjson");
  std::string german = testing::read_file(kNamesData + "/de/stats.ndjson");
  // Two characters and the bound less 8 make a ref six bytes under kMostNamesTextBytes, so it is
  // the total that goes over and not a single text.
  const std::string ref = "# " + std::string(kMostNamesTextBytes - 8, 'r');
  for (int stat = 0; stat < 3; ++stat) {
    const std::string id = "long" + std::to_string(stat);
    // The line end is in an ordinary literal, since \n inside a raw string would be two
    // characters, and each row has to end its line.
    english += R"({"ref": ")" + ref + R"(", "id": ")" + id +
               R"(", "matchers": [{"string": "#"}]})"
               "\n";
    german += R"({"ref": ")" + ref + R"(", "id": ")" + id + R"(", "matchers": [)";
    for (std::size_t i = 0; i < kMostRowWordings; ++i) {
      // Stat 1 and wording 2 give {"string": "# long1x2"}. The id keeps the wordings of the three
      // stats apart, so none of them takes another's place and the total really grows.
      german += (i ? ", " : "") + std::string(R"({"string": "# )") + id + "x" + std::to_string(i) + "\"}";
    }
    german += "]}\n";
  }
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> served;
  };
  // The second case adds only line ends to a valid items file. Its rows are all good, and the file
  // is refused for its size alone.
  for (const Case& c : std::initializer_list<Case>{
           {"wordings of more bytes than the data may hold",
            {{"/en/stats.ndjson", english}, {"/de/stats.ndjson", german}}},
           {"an items file over the bound",
            {{"/de/items.ndjson",
              testing::read_file(kNamesData + "/de/items.ndjson") + std::string(kMostNamesFileBytes, '\n')}}},
       }) {
    SCOPED_TRACE(c.what);
    keep(small_names("de"));
    const std::string before = testing::read_file(file("de"));
    const auto held = std::make_shared<const Names>(small_names("ko"));
    shared->trade.names_cache.replace(held);
    FileServer repository(kNamesData);
    // Only the files named in the case are replaced. The server gives the others from the data
    // folder as they lie.
    for (const auto& [target, body] : c.served) repository.answer(target, {200, body});
    app.names_data = repository.base() + "/";
    EXPECT_FALSE(read_names_file(app, *shared, "de"));
    EXPECT_EQ(testing::read_file(file("de")), before);
    EXPECT_EQ(cached(), held);
  }
}

TEST(ShippedNames, EveryLanguageOfTheDataShipsAndNothingElse) {
  // Each shipped set has to equal what the shared files build now, so a change to those files
  // needs the shipped data made anew.
  for (const char* language : {"cmn-Hant", "de", "es", "fr", "ja", "ko", "pt", "ru"}) {
    SCOPED_TRACE(language);
    auto names = shipped_names(language);
    ASSERT_TRUE(names);
    EXPECT_TRUE(same(*names, real_names(language)));
  }
  // Thai, which the community data lacks, ships the names built from its
  // trade site's data: Thai wordings, Thai static names and the English
  // base names the Thai client shows.
  auto thai = shipped_names("th");
  ASSERT_TRUE(thai);
  EXPECT_EQ(thai->language, "th");
  EXPECT_EQ(thai->mods.at("ช่องของขลัง # ช่อง"), "# Charm Slot");
  EXPECT_EQ(thai->bases.at("Gemini Bow").category, "Bow");
  EXPECT_EQ(thai->bases.at("ศิลานำทาง (ระดับ 16)").name, "Waystone (Tier 16)");
  // Other tests rely on "cmn-Hans" not being shipped: it is their language for which nothing
  // stands in. If it is ever added, they need another one.
  EXPECT_FALSE(shipped_names("cmn-Hans"));
  EXPECT_FALSE(shipped_names("en"));
  EXPECT_FALSE(shipped_names("../en"));
}

}  // namespace
}  // namespace brindlet
