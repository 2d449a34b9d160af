// Each kind of item (rare, unique, magic, waystone, currency stack) copied in
// each client language reads as the same item copied in English. The foreign
// copies are the English players' copies written over in the language's own
// words: fixed words from the game's client words, names and modifier
// wordings from the community names data of the language. The English copy
// is the yardstick: same rarity, names, class, level, stack, damage, and the
// same trade stat for every modifier line.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "item/item.h"
#include "item/language.h"
#include "item/names.h"
#include "item/stats.h"
#include "support/english_stats.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

const std::string kData = BRINDLET_TEST_DATA;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// english -> the language's text, from the game's client words. The source
// keeps a trailing blank on labels ("Item Level: "), as the copies write them.
using Words = std::map<std::string, std::string>;

const std::map<std::string, Words>& client_words() {
  static const std::map<std::string, Words> words = [] {
    std::map<std::string, Words> out;
    const auto rows = lines_of(testing::read_data_file(kData + "/client-words.tsv"));
    for (std::size_t i = 1; i < rows.size(); ++i) {
      std::vector<std::string> cols;
      std::istringstream row(rows[i]);
      for (std::string col; std::getline(row, col, '\t');) cols.push_back(col);
      if (cols.size() < 4 || cols[2] != "text") continue;
      out[cols[1]].emplace(cols[0], cols[3]);
    }
    return out;
  }();
  return words;
}

// A stat row of a names stats file, keyed the same in every language.
using StatKey = std::pair<std::string, std::string>;  // id, English text

std::map<StatKey, ModRow> stat_rows(const std::string& code) {
  std::map<StatKey, ModRow> out;
  for (const auto& line : lines_of(testing::read_data_file(kData + "/names/" + code + "/stats.ndjson"))) {
    auto rows = read_mod_rows(line);
    if (!rows) continue;
    for (auto& row : *rows) {
      if (row.id) out.emplace(StatKey{*row.id, row.ref}, std::move(row));
    }
  }
  return out;
}

// refName -> name of the rows of one namespace of a names items file.
std::map<std::string, std::string> item_names(const std::string& code, const std::string& name_space) {
  std::map<std::string, std::string> out;
  for (const auto& line : lines_of(testing::read_data_file(kData + "/names/" + code + "/items.ndjson"))) {
    auto row = read_name_row(line);
    if (row && row->name && row->ref_name && row->name_space == name_space) out.emplace(*row->ref_name, *row->name);
  }
  return out;
}

bool number_char(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The line with "#" for the numbers of `mask` (bit i: the i-th number), and
// those numbers in order; with `signed_numbers`, a "+" or "-" before a number
// is part of it. The names data keeps some numbers in its wordings ("... for
// 4 seconds on Hit") and writes some signs with the number.
struct Shape {
  std::string text;
  std::vector<std::string> numbers;
  std::size_t count = 0;  // numbers in the line
};

Shape line_shape(const std::string& line, bool signed_numbers, unsigned mask) {
  Shape out;
  for (std::size_t i = 0; i < line.size();) {
    const bool sign =
        signed_numbers && (line[i] == '+' || line[i] == '-') && i + 1 < line.size() && number_char(line[i + 1]);
    if (!number_char(line[i]) && !sign) {
      out.text += line[i++];
      continue;
    }
    std::size_t end = sign ? i + 1 : i;
    while (end < line.size() &&
           (number_char(line[end]) || (line[end] == '.' && end + 1 < line.size() && number_char(line[end + 1])))) {
      ++end;
    }
    if (mask & (1u << out.count)) {
      out.numbers.push_back(line.substr(i, end - i));
      out.text += '#';
    } else {
      out.text += line.substr(i, end - i);
    }
    ++out.count;
    i = end;
  }
  return out;
}

// Writes English copies over in one language.
class Rewriter {
 public:
  explicit Rewriter(const std::string& code)
      : words_(client_words().at(code)),
        english_(stat_rows("en")),
        foreign_(stat_rows(code)),
        bases_(item_names(code, "ITEM")),
        uniques_(item_names(code, "UNIQUE")) {
    for (const auto& [key, row] : english_) {
      for (std::size_t i = 0; i < row.matchers.size(); ++i) shapes_.emplace(row.matchers[i].string, Wording{key, i});
    }
  }

  std::string word(const std::string& english) const {
    auto hit = words_.find(english);
    if (hit == words_.end()) {
      ADD_FAILURE() << "no client word for \"" << english << "\"";
      return english;
    }
    return hit->second;
  }
  std::string base(const std::string& english) const { return lookup(bases_, english); }
  std::string unique(const std::string& english) const { return lookup(uniques_, english); }

  // The language's line for a copied English line: a property with its
  // label, or a modifier line worded as the names data words its stat.
  // None when neither knows the line.
  std::optional<std::string> line(const std::string& english) const {
    if (auto colon = english.find(": "); colon != std::string::npos) {
      auto label = words_.find(english.substr(0, colon + 2));
      if (label != words_.end()) return label->second + english.substr(colon + 2);
    }
    std::string text = english;
    std::string tag;
    if (text.ends_with(" (implicit)")) {
      tag = " (implicit)";
      text.resize(text.size() - tag.size());
    }
    auto wording = shapes_.end();
    std::vector<std::string> numbers;
    for (bool signed_numbers : {false, true}) {
      const std::size_t count = line_shape(text, signed_numbers, 0).count;
      for (unsigned mask = (1u << count) - 1; wording == shapes_.end(); --mask) {
        Shape shape = line_shape(text, signed_numbers, mask);
        wording = shapes_.find(shape.text);
        numbers = std::move(shape.numbers);
        if (mask == 0) break;
      }
    }
    if (wording == shapes_.end()) return std::nullopt;
    auto row = foreign_.find(wording->second.key);
    if (row == foreign_.end() || row->second.matchers.empty()) return std::nullopt;
    const auto& english_row = english_.at(wording->second.key);
    const auto& matchers = row->second.matchers;
    // The wordings of a stat are listed alike in every language, unless a
    // language has fewer; then the first of the same sense stands in.
    const Matcher* chosen = nullptr;
    if (matchers.size() == english_row.matchers.size()) {
      chosen = &matchers[wording->second.index];
    } else {
      for (const auto& m : matchers) {
        if (m.negate == english_row.matchers[wording->second.index].negate) {
          chosen = &m;
          break;
        }
      }
    }
    if (chosen == nullptr) return std::nullopt;
    std::string out;
    std::size_t next = 0;
    for (char c : chosen->string) {
      if (c == '#' && next < numbers.size()) {
        out += numbers[next++];
      } else {
        out += c;
      }
    }
    if (next != numbers.size()) return std::nullopt;
    return out + tag;
  }

 private:
  struct Wording {
    StatKey key;
    std::size_t index;
  };
  static std::string lookup(const std::map<std::string, std::string>& names, const std::string& english) {
    auto hit = names.find(english);
    if (hit == names.end()) {
      ADD_FAILURE() << "no name for " << english;
      return english;
    }
    return hit->second;
  }

  const Words& words_;
  std::map<StatKey, ModRow> english_;
  std::map<StatKey, ModRow> foreign_;
  std::map<std::string, std::string> bases_;
  std::map<std::string, std::string> uniques_;
  std::map<std::string, Wording> shapes_;
};

// One English copy and what its header names.
struct Kind {
  const char* file;
  const char* base;         // the English base of the item
  const char* unique = "";  // a unique's English name
  std::size_t texts = 0;    // last blocks that are flavour text or descriptions
};

// The English copy written in the language. The header loses its class
// line (the languages' class names are not in the data; the translator
// finds the class from the base, and the game wrote copies without that line
// for a while); a requirements block goes (its foreign form is one line,
// "Requires: ..."); the flavour text and the item's descriptions, which no
// data words, go too.
std::string rewrite(const Rewriter& r, const Kind& kind, const std::string& english) {
  std::vector<std::vector<std::string>> sections(1);
  for (const auto& line : lines_of(english)) {
    if (line == "--------") {
      sections.emplace_back();
    } else {
      sections.back().push_back(line);
    }
  }
  std::vector<std::string> blocks;
  {
    const auto& header = sections[0];
    std::string rarity = header.at(1).substr(std::string("Rarity: ").size());
    std::string head = r.word("Rarity: ") + r.word(rarity) + "\n";
    if (*kind.unique) {
      head += r.unique(kind.unique) + "\n" + r.base(kind.base);
    } else {
      head += r.base(kind.base);
    }
    blocks.push_back(head);
  }
  for (std::size_t s = 1; s + kind.texts < sections.size(); ++s) {
    const auto& section = sections[s];
    if (section.empty() || section.front() == "Requirements:") continue;
    std::vector<std::string> written;
    std::vector<std::string> unknown;
    for (const auto& line : section) {
      if (auto foreign = r.line(line)) {
        written.push_back(*foreign);
      } else {
        unknown.push_back(line);
      }
    }
    for (const auto& line : unknown) ADD_FAILURE() << kind.file << ": no wording for \"" << line << "\"";
    std::string block;
    for (const auto& line : written) block += (block.empty() ? "" : "\n") + line;
    blocks.push_back(block);
  }
  std::string out;
  for (const auto& b : blocks) out += (out.empty() ? "" : "\n--------\n") + b;
  return out + "\n";
}

Names names_of(const std::string& code) {
  auto names = read_names_rows(code, testing::read_data_file(kData + "/names/en/stats.ndjson"),
                               testing::read_data_file(kData + "/names/" + code + "/stats.ndjson"),
                               testing::read_data_file(kData + "/names/" + code + "/items.ndjson"));
  EXPECT_TRUE(names) << code << ": " << (names ? "" : names.error());
  if (names) return std::move(*names);
  Names none;
  none.language = code;
  return none;
}

// The stat of every modifier line, in order; "" for a line left unmatched.
std::vector<std::string> matched_ids(const Item& item) {
  std::vector<std::string> out;
  for (const auto& mod : item.mods) {
    StatMatches m = match_stat_lines(testing::english_stat_index(), item.item_class.value_or(""), mod);
    for (const auto& s : m.matched) out.push_back(s.ids.front());
    for (std::size_t i = 0; i < m.unmatched.size(); ++i) out.emplace_back();
  }
  return out;
}

const Kind kKinds[] = {
    {"jewellery-rare", "Long Belt"},
    {"weapon-rare", "Bone Wand"},
    {"armor-unique", "Wrapped Sandals", "Wanderlust", 1},
    {"jewellery-unique", "Iron Ring", "Blackheart", 1},
    {"weapon-unique", "Plated Mace", "Seeing Stars", 1},
    {"jewel-magic", "Emerald", "", 1},
    {"waystone-magic", "Waystone (Tier 8)", "", 1},
    {"currency-basic", "Greater Jeweller's Orb", "", 2},
};

class EveryLanguage : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryLanguage, ReadsEachKindAsTheEnglishCopy) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::string code = GetParam();
  const Rewriter rewriter(code);
  const Names names = names_of(code);
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.file);
    const std::string english_text = testing::read_data_file(kData + "/items/copies/English/" + kind.file + ".txt");
    const std::string foreign_text = rewrite(rewriter, kind, english_text);
    SCOPED_TRACE(foreign_text);
    auto english = parse_item_text(english_text);
    ASSERT_TRUE(english);
    auto translated = translate_item_text(names, foreign_text);
    ASSERT_TRUE(translated);
    auto foreign = parse_item_text(*translated);
    ASSERT_TRUE(foreign) << *translated;

    EXPECT_EQ(foreign->rarity, english->rarity);
    EXPECT_EQ(foreign->item_class, english->item_class);
    if (english->rarity == Rarity::unique || english->rarity == Rarity::currency) {
      EXPECT_EQ(foreign->name, english->name);
      EXPECT_EQ(foreign->base_line, english->base_line);
    }
    EXPECT_EQ(foreign->item_level, english->item_level);
    EXPECT_EQ(foreign->stack_size, english->stack_size);
    EXPECT_EQ(foreign->damage, english->damage);
    const auto want = matched_ids(*english);
    EXPECT_EQ(matched_ids(*foreign), want) << *translated;
    for (const auto& id : want) EXPECT_FALSE(id.empty()) << "the English copy leaves a line unmatched";
  }
}

INSTANTIATE_TEST_SUITE_P(NamesData, EveryLanguage,
                         ::testing::Values("cmn-Hant", "de", "es", "fr", "ja", "ko", "pt", "ru"), [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace brindlet
