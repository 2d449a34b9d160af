// Writes the fuzz targets' first inputs that are not copies of files: the
// files this program itself writes (config.json, builds.json, account.json,
// the sync bodies) made from the shared game data, and a few answers of the
// outside services as they are shaped. Each target's seeds go to
// <folder>/<target>/, one input a file.
//
//   fuzz_seed_writer <folder>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "account/account_file.h"
#include "account/synced_bodies.h"
#include "account/synced_searches.h"
#include "base/base64.h"
#include "base/json_record.h"
#include "builds/build_code.h"
#include "builds/builds.h"
#include "builds/pob_xml.h"
#include "fuzz_support.h"
#include "item/item.h"
#include "item/mods.h"
#include "item/names.h"
#include "item/stats.h"
#include "overlay/notes_store.h"
#include "overlay/stash_store.h"
#include "recap/runs.h"
#include "settings/settings.h"
#include "trade/default_search.h"
#include "trade/price_past.h"

namespace {

using namespace brindlet;
namespace fs = std::filesystem;

// Set once by main before the first seed is written; while it is empty, seed would put its folders
// under the current directory.
fs::path out_root;

// Makes the target's folder on demand, so a target gets one with its first seed. The length of
// bytes comes from the caller: a std::string keeps zero bytes inside it, while a bare literal is
// measured only up to its first zero byte.
void seed(std::string_view target, std::string_view name, std::string_view bytes) {
  const fs::path folder = out_root / std::string(target);
  fs::create_directories(folder);
  write_file(folder / std::string(name), bytes);
}

// Walks the folder with all its subfolders and returns contents, not names. The extension is
// compared with its dot. Directory order is unspecified, so callers that take the first few files
// may get different ones on another machine.
std::vector<std::string> shared_files(const fs::path& relative, std::string_view extension) {
  std::vector<std::string> out;
  std::error_code ec;
  // Both the constructor and increment report through ec instead of throwing, so a missing folder
  // gives an empty list and an error midway ends the walk with what was read so far.
  for (fs::recursive_directory_iterator it(shared_data() / relative, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == extension) {
      // The iterator's paths start with the shared data folder, while shared_file is given paths
      // relative to it, so that prefix is taken off first.
      if (auto bytes = shared_file(fs::relative(it->path(), shared_data()))) out.push_back(*bytes);
    }
  }
  return out;
}

std::string base64_text(std::string_view text) {
  return base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void settings_seeds() {
  AppConfig config = default_config();
  seed("config_json", "defaults.json", to_json_text(config, JsonLayout::indented));
  seed("sync_bodies", "settings.json", account::write_settings_body(account::settings_from_config(config)));
  // The sync_bodies target tries each of its readers on every input, so nothing in a seed has to
  // say which kind of body it is.
  seed("sync_bodies", "triggers.json", account::write_triggers_body(account::triggers_from_config(config)));
  // An early file: the old rate, start key and tuning generation.
  seed("config_json", "old.json",
       R"({"meter_version":1,"tick_interval_ms":20,"toggle_shortcut":"F9","volume":250,"rules":[]})");
}

// Builds come first, from XML exports and then from codes, followed by the price checks, which
// feed both the sync body and the search store. Shared data that is absent or can't be read only
// means fewer or emptier seeds.
void builds_and_checks_seeds() {
  Builds builds;
  for (const auto& xml : shared_files("pob/xml", ".xml")) {
    auto build = read_pob_xml("Seed", xml);
    if (!build) continue;
    // The id is taken only after a successful read, so skipped files leave no gaps, and last stays
    // equal to the newest id.
    build->id = ++builds.last;
    builds.active = build->id;
    builds.all.push_back(std::move(build).value());
    // Written as soon as the second XML build is in, with that build active. Fewer than two
    // readable XML files mean no such seed, as the loop over codes doesn't write it.
    if (builds.all.size() == 2) seed("builds_json", "two.json", write_builds(builds));
  }
  // These builds matter only when no XML file could be read: the one thing still taken from the
  // list afterwards is its first build.
  for (const auto& code : shared_files("pob/codes", ".txt")) {
    auto build = decode_build_code(code);
    if (!build) continue;
    build->id = ++builds.last;
    builds.all.push_back(std::move(build).value());
  }
  seed("builds_json", "empty.json", write_builds(Builds{}));
  if (!builds.all.empty()) {
    Builds one;
    // A fresh list holding a copy of the first build, its id set to match last. Unlike two.json,
    // active keeps its default here.
    one.last = 1;
    one.all.push_back(builds.all.front());
    one.all.front().id = 1;
    seed("builds_json", "one.json", write_builds(one));
  }

  // Both stay empty if the trade site's data is missing or refused; the default searches are still
  // tried with them.
  StatIndex index;
  BaseNames bases;
  if (auto text = shared_file("trade2/en/stats.json")) {
    if (auto read = build_stat_index(*text)) index = std::move(read).value();
  }
  if (auto text = shared_file("trade2/en/items.json")) {
    if (auto read = read_base_names(*text)) bases = std::move(read).value();
  }
  std::vector<KeptCheck> checks;
  for (const auto& copy : shared_files("items/copies/English", ".txt")) {
    auto item = parse_item_text(copy);
    if (!item) continue;
    auto search = build_default_search(*item, index, bases);
    if (!search) continue;
    // The size is read before the new check is added, so checks 0 and 2 get no name and 1 and 3
    // are named, which covers both forms of the optional.
    checks.push_back({checks.size() % 2 ? std::optional<std::string>("kept") : std::nullopt, {*item, *search}});
    if (checks.size() == 4) break;
  }
  seed("sync_bodies", "checks.json", account::write_checks_body(checks));
  PriceHistory history;
  // With four checks, 0 and 2 go to saved, 1 and 3 to recent. No id is set, because loading
  // numbers the entries from 1, saved before recent, as the searches_json target checks.
  for (std::size_t i = 0; i < checks.size(); ++i) {
    PriceEntry entry;
    entry.name = checks[i].name;
    entry.kept = checks[i].kept;
    (i % 2 ? history.recent : history.saved).push_back(std::move(entry));
  }
  seed("searches_json", "checks.json", search_store_text(history));
  seed("searches_json", "empty.json", search_store_text(PriceHistory{}));
  // One search with a name and a base, and one with neither, where all fields keep their defaults.
  std::vector<KeptMarket> market = {{"rings", MarketSearch{"Gold Ring", {}, {}, std::nullopt}},
                                    {std::nullopt, MarketSearch{}}};
  seed("sync_bodies", "market.json", account::write_market_body(market));
  // Typed out instead of made by write_market_body, so the reader also meets a body with its keys
  // in another order, "what" ahead of "form".
  seed("sync_bodies", "pulled-market.json",
       R"({"what":[{"text":"Gold Ring 1","filters":{},"stats":[],"sort":{"key":"price","down":true}}],"form":1})");
}

void account_seeds() {
  account::Saved saved;
  saved.app = "0.1.29";
  saved.user = "user-1";
  saved.name = "Exile";
  saved.email = "exile@example.test";
  saved.off = {account::SyncKind::market};
  saved.known[account::SyncKind::settings] = {3, "print-a"};
  // The largest 64-bit unsigned value, to show that it isn't rounded or cut on the way through
  // JSON. The u suffix is needed because the number fits no signed 64-bit type.
  saved.known[account::SyncKind::triggers] = {18446744073709551615u, "print-b"};
  // The print comes first here and the number second, the reverse of the entries in known.
  saved.here[account::SyncKind::searches] = {"print-c", 1767225600};
  saved.own_keys = account::OwnKeys{account::OwnKey{"Ctrl+9", "F10"}, std::nullopt, std::nullopt};
  seed("account_json", "full.json", account::write_account_text(saved));
  // Only app and user are set, so the other fields are written from their defaults.
  account::Saved plain;
  plain.app = "0.1.1";
  plain.user = "u";
  seed("account_json", "plain.json", account::write_account_text(plain));

  // Adjacent literals join with nothing between them, so the comma ending the first piece is the
  // one that separates the two array entries.
  seed("account_answers", "looked.json",
       R"({"status":"success","value":{"synced":[{"kind":"settings","version":3,"changed":1767225600},)"
       R"({"kind":"market","version":1,"changed":0}]}})");
  seed("account_answers", "pushed.json", R"({"status":"success","value":{"saved":true,"version":4}})");
  // The body is JSON held inside a JSON string. The raw literal keeps the backslashes, and
  // unescaping gives {"form":1,"what":[]}.
  seed("account_answers", "pulled.json",
       R"({"status":"success","value":{"body":"{\"form\":1,\"what\":[]}","version":2}})");
  seed("account_answers", "error.json", R"({"status":"error","errorData":"rate_limited"})");
  const std::string_view claims_json =
      R"({"iss":"https://auth.example","sub":"user-1","aud":"brindletdesktop1","exp":1767225600,"nonce":"n",)"
      R"("name":"Exile","email":"e@example.test"})";
  // Encoded at run time so that the claims above stay readable and can be edited.
  const std::string claims = base64url_encode(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(claims_json.data()), claims_json.size()));
  // An id token is three base64url parts joined by dots; the first and last are fixed text and the
  // claims go between them.
  seed("account_answers", "tokens.json",
       R"({"refresh_token":"r1","access_token":"a1","id_token":"eyJhbGciOiJSUzI1NiJ9.)" + claims + R"(.c2ln"})");
  seed("account_answers", "invalid-grant.json", R"({"error":"invalid_grant","error_description":"expired"})");
  // The state must equal kState in the sign_in_callback target, which lets a sign-in through for
  // that state alone. The empty line at the end completes the request's head.
  seed("sign_in_callback", "callback.txt",
       "GET /callback?code=abc123&state=fuzzstate HTTP/1.1\r\nHost: 127.0.0.1:47613\r\nAccept: */*\r\n\r\n");
  seed("sign_in_callback", "callback-refused.txt",
       "GET /callback?error=access_denied&state=fuzzstate HTTP/1.1\r\nHost: 127.0.0.1:47613\r\n\r\n");
  // Awkward spellings of the same request: %73 is the letter s, so the first state decodes to
  // fuzzstate, %2B is an encoded plus beside a bare one, state appears twice, and the path has a
  // doubled slash and a dot segment.
  seed("sign_in_callback", "callback-encoded.txt",
       "GET //127.0.0.1/./callback?state=fuzz%73tate&code=a%2Bb+c&state=late HTTP/1.1\r\nHost: x\r\n\r\n");
  seed("sign_in_callback", "favicon.txt", "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:47613\r\n\r\n");
  // The same requests as above, written again because each target reads its own folder.
  seed("account_answers", "callback.txt",
       "GET /callback?code=abc123&state=fuzzstate HTTP/1.1\r\nHost: 127.0.0.1:47613\r\nAccept: */*\r\n\r\n");
  seed("account_answers", "callback-refused.txt",
       "GET /callback?error=access_denied&state=fuzzstate HTTP/1.1\r\nHost: 127.0.0.1:47613\r\n\r\n");
}

void update_seeds() {
  seed("update_manifest", "platforms.json",
       R"({"version":"0.1.30","notes":"Fixes","pub_date":"2027-01-01T00:00:00Z","platforms":{)"
       R"("linux-x86_64-deb":{"url":"https://download.example/brindlet_0.1.30_amd64.deb","signature":"dW50cnVzdGVk"},)"
       R"("linux-x86_64":{"url":"https://download.example/brindlet","signature":"c2ln"}}})");
  // The other manifest shape, with url and signature at the top level instead of under a platform,
  // and a version that has both a pre-release and a build part.
  seed("update_manifest", "flat.json",
       R"({"version":"1.2.3-beta.1+build.5","url":"https://download.example/brindlet","signature":"c2ln"})");
  // A hex escape takes in every hex digit that follows it. It ends after 01 only because t is not
  // one; text starting with a digit or a to f would change the byte.
  seed("update_signature", "comment.bin", "\x01timestamp:1767225600\tfile:brindlet_0.1.30_amd64.deb\tversion:0.1.30");
  seed("update_signature", "comment-prehashed.bin", "\x03version:v0.1.30\thashed");
  const std::string file =
      "untrusted comment: signature from minisign secret key\n"
      "RUQBAgMEBQYHCAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n"
      "trusted comment: timestamp:1767225600\tfile:brindlet\tversion:0.1.30\n"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\n";
  // Built by count, since a literal "\0" converted to a string would come out empty.
  const std::string even(1, '\0');
  seed("update_signature", "file.bin", even + file);
  seed("update_signature", "file-base64.bin", "\x02" + base64_text(file));
  seed("update_signature", "key.bin",
       even +
           "untrusted comment: minisign public key FCAD31EC8D8FD26C\n"
           "RWRs0o+N7DGt/CksHLcrb1I1LDW2YwYg4x4HUWJBUOZU+LW2l31TXFf3\n");
}

void trade_seeds() {
  seed("trade_answers", "search.json", R"({"id":"Ab3dE","complexity":11,"result":["a1","b2","c3"],"total":6045})");
  seed("trade_answers", "error.json", R"({"error":{"code":3,"message":"Rate limit exceeded"}})");
  // Here result is an object keyed by id, not an array as in the search answer. The outer whisper
  // has two places to fill, and the whispers of the two sides have one each.
  seed(
      "trade_answers", "exchange.json",
      R"({"id":"q","result":{"e1":{"listing":{"indexed":"2026-12-30T10:00:00Z","account":{"name":"s","online":{"league":"Standard"}},)"
      R"("offers":[{"exchange":{"currency":"divine","amount":1,"whisper":"{0} divine"},)"
      R"("item":{"currency":"chance","amount":10,"stock":40,"id":"o1","whisper":"{0} chance"}}],)"
      R"("whisper":"@s buy {0} for {1}"}}}})");
  // One header a line, as the rate_limits target splits them. It cuts at the first colon only, so
  // a value such as 5:10:60 stays whole. The account's state starts with 4, above the 3 of its
  // rule.
  seed("rate_limits", "search.txt",
       "x-rate-limit-policy: trade-search-request-limit\nx-rate-limit-rules: Ip,Account\n"
       "x-rate-limit-ip: 5:10:60,15:60:300,30:300:1800\nx-rate-limit-ip-state: 1:10:0,1:60:0,2:300:0\n"
       "x-rate-limit-account: 3:5:60\nx-rate-limit-account-state: 4:5:60\nretry-after: 60\n");
}

// The first lines of a shared data file, each ending with a line feed.
std::string first_lines(const fs::path& relative, std::size_t count) {
  // A missing file counts as empty text, so the result is empty too.
  const std::string text = shared_file(relative).value_or("");
  std::size_t end = 0;
  // end stays just past the last line taken. For "a\nb\nc" and a count of 2 it goes 0, 2, 4 and
  // gives "a\nb\n"; a count of 3 finds no further feed and takes the rest as it stands.
  for (std::size_t n = 0; n < count && end < text.size(); ++n) {
    const std::size_t feed = text.find('\n', end);
    end = feed == std::string::npos ? text.size() : feed + 1;
  }
  return text.substr(0, end);
}

// The names data's three texts a few rows each, and the cache the program
// writes of them; the modifier export's two texts.
void names_and_mods_seeds() {
  const std::string english = first_lines("names/en/stats.ndjson", 40);
  const std::string stats = first_lines("names/de/stats.ndjson", 40);
  const std::string items = first_lines("names/de/items.ndjson", 30);
  // The names target cuts its input at zero bytes into English stats, the language's stats and its
  // items, so the order here must match.
  if (!english.empty())
    seed("names", "rows-de.txt", english + std::string(1, '\0') + stats + std::string(1, '\0') + items);
  if (auto names = read_names_rows("de", english, stats, items)) {
    seed("names", "cache-de.json", write_names_cache(*names));
  }
  Names small;
  small.language = "de";
  seed("names", "cache-empty.json", write_names_cache(small));

  // m1 and m2 share a type at two levels, while m3 is a suffix whose text holds bracketed link
  // markup. All three carry a weight for the ring tag, which the bases below have.
  const std::string mods =
      R"({"m1":{"domain":"item","generation_type":"prefix","name":"Hale","required_level":1,)"
      R"("spawn_weights":[{"tag":"ring","weight":100},{"tag":"default","weight":0}],)"
      R"("text":"+(10-19) to maximum Life","type":"IncreasedLife"},)"
      R"("m2":{"domain":"item","generation_type":"prefix","name":"Healthy","required_level":11,)"
      R"("spawn_weights":[{"tag":"ring","weight":100}],"text":"+(20-29) to maximum Life","type":"IncreasedLife"},)"
      R"("m3":{"domain":"item","generation_type":"suffix","name":"of the Kiln","required_level":5,)"
      R"("spawn_weights":[{"tag":"ring","weight":50}],"text":"+(6-10)% to [Resistances|Fire Resistance]",)"
      R"("type":"FireResistance"}})";
  // One released base and one unreleased, so both values of release_state are met.
  const std::string bases =
      R"({"b1":{"domain":"item","name":"Ruby Ring","release_state":"released","tags":["ring","default"]},)"
      R"("b2":{"domain":"item","name":"Iron Ring","release_state":"unreleased","tags":["ring"]}})";
  // Modifiers first, then bases: the mod_export target passes the parts to read_mod_export in that
  // order.
  seed("mod_export", "export.txt", mods + std::string(1, '\0') + bases);
}

// The kept lists the program writes: notes, stash searches and runs.
void kept_list_seeds() {
  Notes notes;
  // Ids 1 and 4 with last at 4 look like a list from which notes were removed. The first note's
  // line break and quotes need JSON escapes.
  notes.last = 4;
  notes.open = 1;
  notes.all.push_back(Note{1, "Bosses", "Phase two:\nstand \"left\"", {"2.png", "3.webp"}});
  notes.all.push_back(Note{4, "", "", {}});
  seed("notes_json", "notes.json", notes_text(notes));
  seed("notes_json", "empty.json", notes_text(Notes{}));

  Stashes stashes;
  stashes.last = 3;
  // The rows cover a first number alone, both numbers and neither. This stash with id 3 stands
  // before the one with id 1, so list order differs from id order.
  stashes.all.push_back(KeptStash{
      3, StashSearch{"Life rings",
                     false,
                     {StashRow{"+# to maximum Life", 40, std::nullopt, false}, StashRow{"Item Level: #", 75, 82, false},
                      StashRow{"Corrupted", std::nullopt, std::nullopt, true}}}});
  stashes.all.push_back(KeptStash{1, StashSearch{"Any", true, {StashRow{"Ward (Max)+", 0.5, 1e6, false}}}});
  seed("stash_searches", "stash-searches.json", stashes_text(stashes));
  seed("stash_searches", "empty.json", stashes_text(Stashes{}));

  // The fractions used (0.25, 0.5, 0.75) are exact in binary, so the progress_json target's
  // comparison of runs read back doesn't hinge on decimal rounding.
  Run run;
  run.start = 1765541128;
  run.who = "Exile";
  run.from = {12, 0.25};
  run.now = {14, 0.5};
  run.earned = 123456.75;
  run.seconds = 3600.5;
  run.zones = {{"G1_1", 7, 1000.0}, {"G1_town", 0, 0.0}};
  Run second = run;
  // Starts 3600 seconds after the first run and has no zones; everything else is copied from it.
  second.start = 1765544728;
  second.zones.clear();
  seed("progress_json", "progress.json", progress_text({run, second}));
  seed("progress_json", "empty.json", progress_text({}));
}

// What a clipboard's owner offers and sends: a copied item as text in two
// kinds, the protocol's own targets, a picture that sends nothing, a kind
// offered twice, a kind not worth keeping.
void clipboard_seeds() {
  const std::string item = "Item Class: Rings\nRarity: Rare\nDoom Loop\nRuby Ring\n--------\nItem Level: 81\n";
  std::string offer;
  // A list of pairs and not a map, because the order counts and UTF8_STRING must appear twice with
  // different data.
  for (const auto& [name, data] :
       std::initializer_list<std::pair<std::string, std::string>>{{"TARGETS", "\x01\x02"},
                                                                  {"TIMESTAMP", "1"},
                                                                  {"UTF8_STRING", item},
                                                                  {"text/plain;charset=utf-8", item},
                                                                  {"image/png", "\xff"},
                                                                  {"UTF8_STRING", "again"},
                                                                  {"SAVE_TARGETS", ""},
                                                                  {"text/html", "<b>Doom Loop</b>"}}) {
    // Every name and every data ends with a zero byte, so the empty data of SAVE_TARGETS shows as
    // two zero bytes in a row.
    offer += name + std::string(1, '\0') + data + std::string(1, '\0');
  }
  seed("clipboard_snapshot", "item.bin", offer);
  // No zero byte follows the last data here, unlike item.bin. The std::string must come first,
  // since adding a character to a bare literal would only move a pointer.
  seed("clipboard_snapshot", "text.bin", std::string("STRING") + '\0' + "plain");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seed_writer <folder>\n";
    return 2;
  }
  // Must come before the calls below, which all write through it. They share nothing else, so
  // their own order is free.
  out_root = argv[1];
  settings_seeds();
  builds_and_checks_seeds();
  account_seeds();
  update_seeds();
  trade_seeds();
  names_and_mods_seeds();
  kept_list_seeds();
  clipboard_seeds();
  return 0;
}
