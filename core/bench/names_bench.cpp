// The community names data: building one language's `Names` from its
// files, and a French rare read with it from the copied text to matched
// trade stats (translation, parsing, stat matching).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_data.h"
#include "item/item.h"
#include "item/language.h"
#include "item/names.h"
#include "item/stats.h"

namespace {

using namespace brindlet;

struct Texts {
  std::string english = shared_data("names/en/stats.ndjson");
  std::string stats = shared_data("names/fr/stats.ndjson");
  std::string items = shared_data("names/fr/items.ndjson");
};

const Texts& french_texts() {
  static const Texts texts;
  return texts;
}

const Names& french_names() {
  static const Names names = [] {
    const Texts& t = french_texts();
    auto built = read_names_rows("fr", t.english, t.stats, t.items);
    return built ? std::move(*built) : Names{};
  }();
  return names;
}

const StatIndex& index() {
  static const StatIndex idx = [] {
    auto built = build_stat_index(shared_data("trade2/en/stats.json"));
    return built ? std::move(*built) : StatIndex{};
  }();
  return idx;
}

// The real French bow copy, and the same rare with its base line in French.
const std::string& french_bow() {
  static const std::string text = shared_data("items/copies/French/weapon-bow.txt");
  return text;
}

const char* const kFrenchRare =
    "Classe d'objet: Arcs\nRareté: Rare\nGhoul Bane\nArc géminé\n--------\n"
    "Dégâts Physiques: 39-73\nDégâts de foudre: 2-49 (lightning)\nChances de Touche critique: 5.00%\n"
    "Attaques par seconde: 1.20\n--------\nPrérequis : Niveau 78, 212 Dex\n--------\nNiveau de l'objet: 81\n"
    "--------\nLes Attaques à l'arc tirent une Flèche supplémentaire (implicit)\n--------\n"
    "Ajoute 2 à 49 Dégâts de Foudre\nLes Attaques à l'arc tirent une Flèche supplémentaire (fractured)\n"
    "+3 au Niveau de toutes les Aptitudes à Projectiles\nOctroie 4 de Vie par Ennemi Touché\n--------\n"
    "Objet fissuré\n";

void BM_BuildFrenchNames(benchmark::State& state) {
  const Texts& t = french_texts();
  for (auto _ : state) benchmark::DoNotOptimize(read_names_rows("fr", t.english, t.stats, t.items));
}
BENCHMARK(BM_BuildFrenchNames)->Unit(benchmark::kMillisecond);

void read_and_match(benchmark::State& state, const std::string& text) {
  const Names& names = french_names();
  const StatIndex& idx = index();
  for (auto _ : state) {
    auto english = translate_item_text(names, text);
    auto item = parse_item_text(english.value_or(""));
    std::size_t matched = 0;
    if (item) {
      for (const auto& mod : item->mods) {
        matched += match_stat_lines(idx, item->item_class.value_or(""), mod).matched.size();
      }
    }
    benchmark::DoNotOptimize(matched);
  }
}

void BM_TranslateParseMatchFrenchRare(benchmark::State& state) { read_and_match(state, kFrenchRare); }
BENCHMARK(BM_TranslateParseMatchFrenchRare)->Unit(benchmark::kMicrosecond);

// The copy's base line is not a French base name, so the base is searched
// for among all of them.
void BM_TranslateParseMatchFrenchBowCopy(benchmark::State& state) { read_and_match(state, french_bow()); }
BENCHMARK(BM_TranslateParseMatchFrenchBowCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
