// Reading copied item texts: a typical rare in both copy forms, language
// detection, and a German copy translated with names data built from the
// trade site's German stat wordings.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "base/unicode_text.h"
#include "bench_data.h"
#include "item/item.h"
#include "item/language.h"
#include "item/stats.h"

namespace {

using namespace brindlet;

// The plain copy form: each modifier is a bare line with its rolled value and no heading or range.
const char* const kRare =
    "Item Class: Body Armours\nRarity: Rare\nApocalypse Hide\nExpert Waxed Jacket\n--------\n"
    "Quality: +20% (augmented)\nEvasion Rating: 965 (augmented)\nEnergy Shield: 381 (augmented)\n--------\n"
    "Requires: Level 65, 86 Dex, 86 Int\n--------\nSockets: S S \n--------\nItem Level: 79\n--------\n"
    "40% increased Armour, Evasion and Energy Shield (rune)\n--------\n+59 to Evasion Rating\n"
    "+28 to maximum Energy Shield\n106% increased Evasion and Energy Shield\n+48 to maximum Life\n"
    "+24% to Lightning Resistance\n+23% to Chaos Resistance\n--------\nNote: ~price 2 exalted\n";

// The advanced copy form puts a heading in braces before each modifier and the possible range
// behind the roll, as in +59(56-67), so the parser has more to take apart than in the plain form.
const char* const kAdvancedRare =
    "Item Class: Body Armours\nRarity: Rare\nApocalypse Hide\nExpert Waxed Jacket\n--------\n"
    "Evasion Rating: 965 (augmented)\n--------\nItem Level: 79\n--------\n"
    "{ Prefix Modifier \"Ephemeral\" (Tier: 4) — Defences }\n+59(56-67) to Evasion Rating\n"
    "{ Prefix Modifier \"Maestro's\" (Tier: 6) — Defences }\n106(101-110)% increased Evasion and Energy Shield\n"
    "{ Prefix Modifier \"Healthy\" (Tier: 7) — Life }\n+48(40-49) to maximum Life\n"
    "{ Suffix Modifier \"of the Thunderhead\" (Tier: 4) — Elemental, Lightning, Resistance }\n"
    "+24(21-25)% to Lightning Resistance\n{ Suffix Modifier \"of Exile\" (Tier: 5) — Chaos, Resistance }\n"
    "+23(20-23)% to Chaos Resistance\n{ Suffix Modifier \"of Obsidian Skin\" (Tier: 10) }\n"
    "+267(254-304) to Stun Threshold\n";

// Its base line, "Wegstein (Level 16)", is the one that german_names adds by hand; the two must
// stay the same for the base to be found.
const char* const kGermanRare =
    "Gegenstandsklasse: Wegsteine\nSeltenheit: Selten\nRiss-Straße\nWegstein (Level 16)\n--------\n"
    "Wegsteinlevel: 16\n--------\nGegenstandsstufe: 82\n--------\n"
    "Gebiet enthält 12 zusätzliche Gruppen von Faridun-Monstern\nMonster haben 40% erhöhte Treffgenauigkeit\n"
    "Monster haben Rüstung\nMonster haben 125% erhöhten Einfrierungsaufbau\n"
    "Monster verursachen 125% erhöhte Magnitude von Entflammbarkeit\n+83 zu maximalem Leben\n--------\nVerderbt\n";

// Joins the English and German stat lists on the stat id: English texts go into a map first, then
// each German text becomes a key whose value is the English wording.
Names german_names() {
  Names names;
  names.language = "de";
  const std::string base = "trade2/xiletrade/";
  auto en = read_json(shared_data(base + "en-US/FiltersTwo.json"));
  auto de = read_json(shared_data(base + "de-DE/FiltersTwo.json"));
  // If either list cannot be read, the result carries only the language, with no mods or bases.
  if (!en || !de) return names;
  std::map<std::string, std::string> english;
  for (const auto& g : (*en)["result"]) {
    // emplace keeps the first text when an id turns up again.
    for (const auto& e : g["entries"]) english.emplace(e["id"].get<std::string>(), e["text"].get<std::string>());
  }
  for (const auto& g : (*de)["result"]) {
    for (const auto& e : g["entries"]) {
      auto hit = english.find(e["id"].get<std::string>());
      // A German stat whose id has no English text is left out, as there is nothing to translate
      // it to.
      if (hit == english.end()) continue;
      // The key is normalized, reduced to its lookup form and lower-cased, in that order. The
      // English side drops the plus before a placeholder: "+# to maximum Life" is stored as "# to
      // maximum Life".
      names.mods.emplace(lower_text(stat_lookup_text(normalize_foreign_text(e["text"].get<std::string>()))),
                         replace_all(hit->second, "+#", "#"));
    }
  }
  // The lists read above supply only stat wordings, so the base name has to be added separately.
  names.bases.emplace("Wegstein (Level 16)", NamesBase{"Waystone (Tier 16)", std::string("Map")});
  return names;
}

void BM_ParsePlainRare(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_item_text(kRare));
}
BENCHMARK(BM_ParsePlainRare);

void BM_ParseAdvancedRare(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_item_text(kAdvancedRare));
}
BENCHMARK(BM_ParseAdvancedRare);

// language_words is called once before the loop, so that whatever it prepares on first use stays
// out of the timing. Each pass detects two texts, one English and one German, and the reported
// time covers both.
void BM_DetectLanguage(benchmark::State& state) {
  (void)language_words();
  for (auto _ : state) {
    benchmark::DoNotOptimize(detect_language(kRare));
    benchmark::DoNotOptimize(detect_language(kGermanRare));
  }
}
BENCHMARK(BM_DetectLanguage);

void BM_TranslateAndParseGermanRare(benchmark::State& state) {
  // Static, so the lists are read and joined once, before the first timed pass.
  static const Names names = german_names();
  for (auto _ : state) {
    auto english = translate_item_text(names, kGermanRare);
    // The parser works on the translated text, so the time is for both steps together. Without a
    // translation it gets an empty text.
    benchmark::DoNotOptimize(parse_item_text(english.value_or("")));
  }
}
BENCHMARK(BM_TranslateAndParseGermanRare);

}  // namespace
