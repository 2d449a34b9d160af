#include "trade/price_past.h"

#include <algorithm>
#include <cmath>

#include "base/json_record.h"

namespace brindlet::price {

namespace {

// Absent and non-finite numbers are null.
void number(JsonWriter& w, std::optional<double> value) {
  if (!value || !std::isfinite(*value)) {
    w.null();
  } else {
    w.float64(*value);
  }
}

void text_or_null(JsonWriter& w, const std::optional<std::string>& text) {
  if (text) {
    w.string(*text);
  } else {
    w.null();
  }
}

// Every object below is written with its keys in sorted order, as the page
// has always received them.

void write_answer(JsonWriter& w, const std::optional<Answer>& answer) {
  if (!answer) return w.null();
  w.begin_object();
  w.key("at");
  w.unsigned_integer(answer->at);
  w.key("currency");
  if (answer->currency) {
    w.begin_object();
    w.key("image");
    text_or_null(w, answer->currency->image);
    w.key("name");
    w.string(answer->currency->name);
    w.end_object();
  } else {
    w.null();
  }
  w.key("league");
  w.string(answer->league);
  w.key("price");
  if (answer->price) {
    w.begin_object();
    w.key("amount");
    number(w, answer->price->amount);
    w.key("currency");
    w.string(answer->price->currency);
    w.end_object();
  } else {
    w.null();
  }
  w.key("total");
  w.unsigned_integer(answer->total);
  w.end_object();
}

void write_fact(JsonWriter& w, const Fact& fact) {
  w.begin_object();
  w.key("enabled");
  w.boolean(fact.enabled);
  w.key("id");
  w.string(enum_name(fact.id));
  w.key("max");
  number(w, fact.max);
  w.key("min");
  number(w, fact.min);
  w.key("scaled");
  w.boolean(fact.scaled);
  w.key("text");
  w.string(fact.text);
  w.key("value");
  number(w, fact.value);
  w.end_object();
}

void write_stat(JsonWriter& w, const StatFilter& stat) {
  w.begin_object();
  w.key("enabled");
  w.boolean(stat.enabled);
  w.key("ids");
  w.begin_array();
  for (const std::string& id : stat.ids) w.string(id);
  w.end_array();
  w.key("kind");
  w.string(enum_name(stat.kind));
  w.key("lower");
  w.boolean(stat.lower);
  w.key("max");
  number(w, stat.max);
  w.key("min");
  number(w, stat.min);
  w.key("minor");
  w.boolean(stat.minor);
  w.key("range");
  if (stat.range) {
    w.begin_array();
    number(w, (*stat.range)[0]);
    number(w, (*stat.range)[1]);
    w.end_array();
  } else {
    w.null();
  }
  w.key("text");
  w.string(stat.text);
  w.key("tier");
  if (stat.tier) {
    w.unsigned_integer(*stat.tier);
  } else {
    w.null();
  }
  w.key("value");
  number(w, stat.value);
  w.end_object();
}

void write_row(JsonWriter& w, const PriceEntry& entry, bool saved) {
  const PastEntryView past = saved_past_entries(entry);
  w.begin_object();
  w.key("before");
  write_answer(w, entry.before);
  w.key("corrupted");
  if (past.corrupted) {
    w.begin_object();
    w.key("enabled");
    w.boolean(past.corrupted->enabled);
    w.key("value");
    w.boolean(past.corrupted->value);
    w.end_object();
  } else {
    w.null();
  }
  w.key("facts");
  w.begin_array();
  for (const Fact* fact : past.facts) write_fact(w, *fact);
  w.end_array();
  w.key("id");
  w.unsigned_integer(entry.id);
  w.key("kind");
  w.string(past.kind);
  w.key("last");
  write_answer(w, entry.last);
  w.key("name");
  w.string(entry.name ? *entry.name : entry.kept.item.name);
  w.key("rarity");
  w.string(enum_name(past.rarity));
  w.key("saved");
  w.boolean(saved);
  w.key("stats");
  w.begin_array();
  for (const StatFilter* stat : past.stats) write_stat(w, *stat);
  w.end_array();
  w.end_object();
}

}  // namespace

bool entry_matches(const PriceEntry& entry, const Item& item, const Search& search) {
  return item_eq(entry.kept.item, item) && same_price_search(entry.kept.search, search);
}

void update_price_history(PriceHistory& store, const Item& item, const Search& search, bool on) {
  keep_search(
      store, [&](const PriceEntry& entry) { return entry_matches(entry, item, search); },
      [&] { return CheckFields{item, search}; }, on);
}

const PriceEntry* find_listed(const PriceHistory& store, std::uint64_t id) {
  for (const auto* list : {&store.saved, &store.recent}) {
    for (const PriceEntry& entry : *list) {
      if (entry.id == id) return &entry;
    }
  }
  return nullptr;
}

std::optional<std::string> saved_check_name(std::string_view typed, const Item& item) {
  return saved_name(typed, item.name);
}

std::string price_past_text(const PriceHistory& store) {
  JsonWriter w;
  w.begin_object();
  w.key("full");
  w.boolean(store.saved.size() >= kMostSaved);
  w.key("recent");
  w.begin_array();
  for (const PriceEntry& entry : store.recent) {
    const bool kept = std::any_of(store.saved.begin(), store.saved.end(), [&](const PriceEntry& s) {
      return entry_matches(s, entry.kept.item, entry.kept.search);
    });
    write_row(w, entry, kept);
  }
  w.end_array();
  w.key("saved");
  w.begin_array();
  for (const PriceEntry& entry : store.saved) write_row(w, entry, true);
  w.end_array();
  w.key("unsaved");
  w.boolean(store.unsaved);
  w.end_object();
  return w.take();
}

}  // namespace brindlet::price
