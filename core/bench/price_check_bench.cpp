// A price check's work on its item, per item: the copied text read (the
// language found, a foreign copy translated with the names data), the item
// parsed, the default search made against the trade site's English static
// data, and the search request's body written. Rows per item:
//   PriceCheckItem  the whole way, text to body
//   ParseAndMatch   reading and parsing the text, and matching every
//                   modifier to its trade stats
//   Translate       (the German copy only) its translation into the
//                   English copy, the part of reading it English copies
//                   skip
//   DefaultSearch   the search made from the parsed item (it matches the
//                   modifiers again, as the trade worker does)
//   QueryBody       the query made from the search and written as the
//                   request's compact JSON
// Items: the rare body armour and the unique amulet of the tests' copies,
// and a real rare bow copied in the German client.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "base/json.h"
#include "bench_data.h"
#include "item/item.h"
#include "item/language.h"
#include "item/names.h"
#include "item/stats.h"
#include "support/item_copies.h"
#include "trade/default_search.h"
#include "trade/query.h"

namespace {

using namespace brindlet;

// The English static data and the German names data, as the program holds
// them once loaded.
struct Data {
  StatIndex stats;
  BaseNames bases;
  Names german;
  std::string broken;  // why the data is not at hand; empty when it is
};

const Data& data() {
  static const Data loaded = [] {
    Data d;
    auto stats = build_stat_index(shared_data("trade2/en/stats.json"));
    auto bases = read_base_names(shared_data("trade2/en/items.json"));
    auto german = read_names_rows("de", shared_data("names/en/stats.ndjson"), shared_data("names/de/stats.ndjson"),
                                  shared_data("names/de/items.ndjson"));
    if (!stats || !bases || !german) {
      d.broken = "the shared data did not read";
      return d;
    }
    d.stats = std::move(*stats);
    d.bases = std::move(*bases);
    d.german = std::move(*german);
    return d;
  }();
  return loaded;
}

// The item as the price check reads a copy: English as it is, German
// translated first.
std::optional<Item> read_copy(const std::string& text) {
  auto language = detect_language(text);
  if (!language) return std::nullopt;
  if (*language == "en") return parse_item_text(text);
  if (*language != "de") return std::nullopt;
  auto english = translate_item_text(data().german, text);
  return parse_item_text(english ? *english : std::string());
}

std::size_t matched_stats(const Item& item) {
  std::size_t matched = 0;
  for (const auto& mod : item.mods) {
    matched += match_stat_lines(data().stats, item.item_class.value_or(""), mod).matched.size();
  }
  return matched;
}

std::string query_body(const Search& search) { return write_json(build_item_query(search)); }

const std::string& german_bow() {
  static const std::string text = shared_data("items/copies/German/weapon-bow.txt");
  return text;
}

// The copy of a row; the German one is read from the shared data.
std::string copy_of(const std::string& which) {
  if (which == "rare") return testing::kRareBodyArmour;
  if (which == "unique") return testing::kUniqueAmulet;
  return german_bow();
}

// Checks that the copy goes the whole way, so that no row measures a path
// that stops early; answers why not, or empty.
std::string whole_way(const std::string& text, std::optional<Item>& item, std::optional<Search>& search) {
  if (!data().broken.empty()) return data().broken;
  item = read_copy(text);
  if (!item) return "the copy did not read as an item";
  if (item->mods.empty() || matched_stats(*item) == 0) return "no modifier of the copy matched a trade stat";
  search = build_default_search(*item, data().stats, data().bases);
  if (!search) return "the static data does not know the item's base";
  if (search->stats.empty()) return "the default search has no stat filter";
  return {};
}

void PriceCheckItem(benchmark::State& state, const std::string& which) {
  const std::string text = copy_of(which);
  std::optional<Item> item;
  std::optional<Search> search;
  if (std::string why = whole_way(text, item, search); !why.empty()) return state.SkipWithError(why.c_str());
  for (auto _ : state) {
    auto read = read_copy(text);
    auto made = build_default_search(*read, data().stats, data().bases);
    benchmark::DoNotOptimize(query_body(*made));
  }
}

void ParseAndMatch(benchmark::State& state, const std::string& which) {
  const std::string text = copy_of(which);
  std::optional<Item> item;
  std::optional<Search> search;
  if (std::string why = whole_way(text, item, search); !why.empty()) return state.SkipWithError(why.c_str());
  for (auto _ : state) {
    auto read = read_copy(text);
    benchmark::DoNotOptimize(matched_stats(*read));
  }
}

void Translate(benchmark::State& state) {
  std::optional<Item> item;
  std::optional<Search> search;
  if (std::string why = whole_way(german_bow(), item, search); !why.empty()) return state.SkipWithError(why.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(translate_item_text(data().german, german_bow()));
}

void DefaultSearch(benchmark::State& state, const std::string& which) {
  std::optional<Item> item;
  std::optional<Search> search;
  if (std::string why = whole_way(copy_of(which), item, search); !why.empty()) {
    return state.SkipWithError(why.c_str());
  }
  for (auto _ : state) benchmark::DoNotOptimize(build_default_search(*item, data().stats, data().bases));
}

void QueryBody(benchmark::State& state, const std::string& which) {
  std::optional<Item> item;
  std::optional<Search> search;
  if (std::string why = whole_way(copy_of(which), item, search); !why.empty()) {
    return state.SkipWithError(why.c_str());
  }
  for (auto _ : state) benchmark::DoNotOptimize(query_body(*search));
}

#define ITEM_ROWS(row)                                                                  \
  BENCHMARK_CAPTURE(row, rare, std::string("rare"))->Unit(benchmark::kMicrosecond);     \
  BENCHMARK_CAPTURE(row, unique, std::string("unique"))->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(row, german_rare, std::string("german_rare"))->Unit(benchmark::kMicrosecond)

ITEM_ROWS(PriceCheckItem);
ITEM_ROWS(ParseAndMatch);
BENCHMARK(Translate)->Name("Translate/german_rare")->Unit(benchmark::kMicrosecond);
ITEM_ROWS(DefaultSearch);
ITEM_ROWS(QueryBody);

}  // namespace
