// A copied item text, as the clipboard holds it after the price key: its
// language told, a foreign copy translated with that language's names data,
// the English text read, and the item's default search and trade query
// built with the trade site's stats and bases. Every item read must survive
// its JSON form unchanged, as the stores keep it.
#include <map>
#include <memory>
#include <string>

#include "base/json.h"
#include "fuzz_support.h"
#include "item/item.h"
#include "item/language.h"
#include "item/names.h"
#include "item/stats.h"
#include "trade/default_search.h"
#include "trade/query.h"

namespace {

using namespace brindlet;

// The names data of a language from the shared data, read on first use; a
// language without it gets empty names, which still drive the translator.
const Names& names_of(std::string_view language) {
  static std::map<std::string, std::unique_ptr<Names>, std::less<>> cache;
  auto found = cache.find(language);
  if (found != cache.end()) return *found->second;
  auto names = std::make_unique<Names>();
  names->language = std::string(language);
  const auto english = shared_file("names/en/stats.ndjson");
  const auto stats = shared_file(std::filesystem::path("names") / std::string(language) / "stats.ndjson");
  const auto items = shared_file(std::filesystem::path("names") / std::string(language) / "items.ndjson");
  if (english && stats && items) {
    if (auto read = read_names_rows(language, *english, *stats, *items)) *names = std::move(read).value();
  }
  return *cache.emplace(std::string(language), std::move(names)).first->second;
}

struct TradeData {
  StatIndex index;
  BaseNames bases;
};

const TradeData& trade_data() {
  static const TradeData data = [] {
    TradeData d;
    if (auto text = shared_file("trade2/en/stats.json")) {
      if (auto index = build_stat_index(*text)) d.index = std::move(index).value();
    }
    if (auto text = shared_file("trade2/en/items.json")) {
      if (auto bases = read_base_names(*text)) d.bases = std::move(bases).value();
    }
    return d;
  }();
  return data;
}

void check_item(const std::optional<Item>& item) {
  if (!item) return;
  const std::string json = item_json_text(*item);
  auto parsed = read_json(json);
  expect(parsed.ok(), "an item's JSON text reads back", json);
  auto back = read_item(*parsed);
  expect(back.ok(), "an item's JSON form reads back as an item", json);
  expect(*back == *item, "an item survives its JSON form", json);

  const TradeData& data = trade_data();
  for (const auto& mod : item->mods) (void)match_stat_lines(data.index, item->item_class.value_or(""), mod);
  if (auto search = build_default_search(*item, data.index, data.bases)) (void)write_json(build_item_query(*search));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(input_text(data, size));
  (void)remove_link_markup(text);
  const auto language = detect_language(text);
  if (!language || *language == "en") {
    check_item(parse_item_text(text));
    return 0;
  }
  if (auto english = translate_item_text(names_of(*language), text)) check_item(parse_item_text(*english));
  return 0;
}
