// item-read: reads one copied item text on standard input and prints what
// the program makes of it, as one JSON object on standard output:
//
//   {"language": code or null, "item": the parsed item or null,
//    "matches": [{"text": modifier line, "stat": trade stat id or null}, ...],
//    "error": message or null}
//
// Usage: item-read --data DIR [--names NAMES]
//
// DIR holds the trade site's data, one folder a language:
//   DIR/en/stats.json       the English stats (required), matched against
//   DIR/en/static.json      English static data, paired with a foreign one
//   DIR/<code>/stats.json   a foreign copy's stats, paired with English by id
//   DIR/<code>/static.json  its static data (currency and waystone names)
// where <code> is the detected language code ("de", "fr", "ko", "pt", ...).
// A foreign copy whose folder has no stats.json is translated with the
// language's fixed words only, so its modifier lines stay unmatched.
//
// NAMES holds the community names data, as the price check downloads it
// (newline-delimited JSON):
//   NAMES/en/stats.ndjson       the English modifier wordings
//   NAMES/<code>/stats.ndjson   a foreign copy's modifier wordings
//   NAMES/<code>/items.ndjson   its base and unique item names
// A foreign copy is then translated with the names data of its language:
// base and unique names, item class and modifier lines. A language without
// a folder there falls back to the trade data of --data.
//
// Exit status 0 when the text was read as an item, 1 otherwise.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/store_file.h"
#include "item/item.h"
#include "item/language.h"
#include "item/names.h"
#include "item/stats.h"

namespace {

namespace fs = std::filesystem;
using namespace brindlet;

struct LineMatch {
  std::string text;
  std::optional<std::string> stat;
};

struct Outcome {
  std::optional<std::string> language;
  std::optional<Item> item;
  std::vector<LineMatch> matches;
  std::optional<std::string> error;
};

void print(const Outcome& out) {
  JsonWriter w;
  w.begin_object();
  w.key("language");
  out.language ? w.string(*out.language) : w.null();
  w.key("item");
  out.item ? write_item(w, *out.item) : w.null();
  w.key("matches");
  w.begin_array();
  for (const auto& m : out.matches) {
    w.begin_object();
    w.key("text");
    w.string(m.text);
    w.key("stat");
    m.stat ? w.string(*m.stat) : w.null();
    w.end_object();
  }
  w.end_array();
  w.key("error");
  out.error ? w.string(*out.error) : w.null();
  w.end_object();
  std::string text = w.take();
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

Result<std::string> read_data_file(const fs::path& path) {
  auto read = read_file_bytes(path);
  if (!read) return fail("cannot read " + path.string() + ": " + read.failure().code.message());
  return std::move(read).value();
}

// The names data for a foreign copy, from DIR/<code>/ when it has the stats.
Result<Names> foreign_names(const fs::path& data, std::string_view code, const std::string& english_stats) {
  const fs::path folder = data / std::string(code);
  auto stats = read_file_bytes(folder / "stats.json");
  if (!stats && is_missing(stats.failure())) {
    Names names;
    names.language = std::string(code);
    return names;
  }
  if (!stats) {
    return fail("cannot read " + (folder / "stats.json").string() + ": " + stats.failure().code.message());
  }
  std::string english_static, foreign_static;
  auto foreign_static_read = read_file_bytes(folder / "static.json");
  if (foreign_static_read || !is_missing(foreign_static_read.failure())) {
    if (!foreign_static_read) {
      return fail("cannot read " + (folder / "static.json").string() + ": " +
                  foreign_static_read.failure().code.message());
    }
    foreign_static = std::move(foreign_static_read).value();
    auto english_static_read = read_data_file(data / "en" / "static.json");
    if (!english_static_read) return std::move(english_static_read).take_error();
    english_static = std::move(*english_static_read);
  }
  auto names = names_from_trade_data(code, english_stats, stats.value(), english_static, foreign_static);
  if (!names) return fail("cannot use the trade data of " + folder.string() + ": " + names.error());
  return names;
}

// The names data for a foreign copy from the community files, none when
// NAMES/<code>/ holds neither of them.
Result<std::optional<Names>> community_names(const fs::path& names_dir, std::string_view code) {
  const fs::path folder = names_dir / std::string(code);
  auto stats = read_file_bytes(folder / "stats.ndjson");
  auto items = read_file_bytes(folder / "items.ndjson");
  if (!stats && is_missing(stats.failure()) && !items && is_missing(items.failure())) {
    return std::optional<Names>{};
  }
  if (!stats) {
    return fail("cannot read " + (folder / "stats.ndjson").string() + ": " + stats.failure().code.message());
  }
  if (!items) {
    return fail("cannot read " + (folder / "items.ndjson").string() + ": " + items.failure().code.message());
  }
  auto english = read_data_file(names_dir / "en" / "stats.ndjson");
  if (!english) return std::move(english).take_error();
  auto names = read_names_rows(code, *english, stats.value(), items.value());
  if (!names) return fail("cannot use the names data of " + folder.string() + ": " + names.error());
  return std::optional<Names>(std::move(*names));
}

// One entry per modifier line: runs of lines are matched as the matcher
// does, and every line of a matched run gets the run's stat.
std::vector<LineMatch> line_matches(const StatIndex& index, const Item& item) {
  std::vector<LineMatch> out;
  const std::string item_class = item.item_class.value_or("");
  for (const auto& mod : item.mods) {
    std::size_t current = 0;
    const std::size_t count = mod.lines.size();
    while (current < count) {
      std::optional<SpanMatch> found = match_stat_run(index, item_class, mod, current);
      const std::size_t end = found ? found->end : current + 1;
      for (; current < end; ++current) {
        LineMatch m{mod.lines[current], std::nullopt};
        if (found) m.stat = found->match.ids.front();
        out.push_back(std::move(m));
      }
    }
  }
  return out;
}

Outcome read_item_copy(const fs::path& data, const std::optional<fs::path>& names_dir, const std::string& text) {
  Outcome out;
  auto code = detect_language(text);
  if (code) out.language = std::string(*code);

  auto english_stats = read_data_file(data / "en" / "stats.json");
  if (!english_stats) {
    out.error = english_stats.error();
    return out;
  }
  auto index = build_stat_index(*english_stats);
  if (!index) {
    out.error = (data / "en" / "stats.json").string() + ": " + index.error();
    return out;
  }

  if (text.size() > kMostItemTextBytes) {
    out.error = "not an item text: longer than any item copy (" + std::to_string(text.size()) + " bytes)";
    return out;
  }
  if (!code) {
    out.error = "not an item text: it begins with no item class or rarity line";
    return out;
  }
  std::string english = text;
  if (*code != "en") {
    std::optional<Names> community;
    if (names_dir) {
      auto read = community_names(*names_dir, *code);
      if (!read) {
        out.error = read.error();
        return out;
      }
      community = std::move(*read);
    }
    auto names = foreign_names(data, *code, *english_stats);
    if (community) {
      // The community's wordings first, the trade site's for what they miss.
      if (names) add_missing_names(*community, std::move(*names));
      names = std::move(*community);
    }
    if (!names) {
      out.error = names.error();
      return out;
    }
    auto translated = translate_item_text(*names, text);
    if (!translated) {
      out.error = "not an item text: the " + std::string(*code) + " text has no rarity line with a name after it";
      return out;
    }
    english = std::move(*translated);
  }
  out.item = parse_item_text(english);
  if (!out.item) {
    out.error = "not an item text: no rarity line with a name after it";
    return out;
  }
  out.matches = line_matches(*index, *out.item);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> data;
  std::optional<fs::path> names_dir;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    const bool has_folder = i + 1 < argc && argv[i + 1][0] != '\0';
    if (arg == "--data" && has_folder) {
      data = argv[++i];
    } else if (arg == "--names" && has_folder) {
      names_dir = argv[++i];
    } else {
      Outcome out;
      out.error = arg == "--data" || arg == "--names"
                      ? std::string(arg) + " needs a folder"
                      : "unknown argument: " + std::string(arg) + " (usage: item-read --data DIR [--names NAMES])";
      print(out);
      return 1;
    }
  }
  if (!data) {
    Outcome out;
    out.error = "missing --data DIR";
    print(out);
    return 1;
  }

  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (std::cin.bad()) {
    Outcome out;
    out.error = "cannot read standard input";
    print(out);
    return 1;
  }
  Outcome out = read_item_copy(*data, names_dir, text);
  print(out);
  return out.item ? 0 : 1;
}
