// A place of saved searches is its SearchKind and nothing more: a small
// kind of its own, unlike the price checks and the market searches, gets
// the rules, the page's lists, the file and the travelling form.
#include "searches/search_store.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "searches/kept.h"
#include "support/temp_folder.h"

namespace brindlet {

// A search of a made-up place: a text, and an order that is the place's
// view of the search rather than the search.
struct Note {
  // The text alone tells one search from another; see same() below.
  std::string text;
  std::string order;

  // Compares both members, so the checks below can tell which order an entry holds even where
  // same() calls two notes alike.
  bool operator==(const Note&) const = default;
};

template <>
struct SearchKind<Note> {
  // Only the text is required. An order that is absent or no string reads as empty, so
  // {"text":"boots"} gives Note{"boots", ""} and no failure.
  static Result<Note> read(const Json& entry_object) {
    auto text = entry_object.find("text");
    if (text == entry_object.end() || !text->is_string()) return fail("missing field `text`");
    auto order = entry_object.find("order");
    const bool has_order = order != entry_object.end() && order->is_string();
    return Note{text->get<std::string>(), has_order ? order->get<std::string>() : ""};
  }
  static void write(JsonWriter& w, const Note& kept) {
    w.key("text");
    w.string(kept.text);
    w.key("order");
    w.string(kept.order);
  }
  // Leaves the order out: boots/cheap and boots/new are one search and share one entry.
  static bool same(const Note& a, const Note& b) { return a.text == b.text; }
  static bool replaces(const Note& fresh, const Note& old) { return same(fresh, old); }
  static std::string_view shown(const Note& kept) { return kept.text; }
  static void write_row(JsonWriter& w, const Entry<Note>& entry, bool saved) {
    w.begin_object();
    w.key("id");
    w.unsigned_integer(entry.id);
    w.key("name");
    // An entry without a name shows its text, which is why a name equal to the text would add
    // nothing.
    w.string(entry.name ? *entry.name : entry.kept.text);
    w.key("saved");
    w.boolean(saved);
    w.end_object();
  }
};

namespace {

// Only the time and the amount vary, so two answers are equal just when both of these are.
Answer priced(std::uint64_t at, double amount) { return Answer{at, "Standard", 3, Price{amount, "exalted"}, {}}; }

TEST(SearchKindOfAPlace, TheRulesTheListsTheFileAndTheTravellingFormComeWithIt) {
  SearchStore<Note> store;
  record_answer(store, Note{"boots", "cheap"}, priced(1, 2));
  record_answer(store, Note{"boots", "new"}, priced(2, 3));
  record_answer(store, Note{"ring", ""}, priced(3, 1));
  ASSERT_EQ(store.recent.size(), 2u) << "the same search answered again takes its recent entry's place";
  EXPECT_EQ(store.recent[1].kept, (Note{"boots", "new"}));

  // The order given here is found nowhere afterwards: the saved entry holds "new", taken from the
  // recent one.
  keep_search(store, Note{"boots", "any order"}, true);
  ASSERT_EQ(store.saved.size(), 1u);
  EXPECT_EQ(store.saved[0].kept, (Note{"boots", "new"})) << "the recent entry is copied, answers and all";
  EXPECT_EQ(store.saved[0].last, priced(2, 3));
  // One answer reaches both lists. In the saved entry the former last answer, priced(2, 3), moves
  // to `before`.
  record_answer(store, Note{"boots", "cheap"}, priced(4, 5));
  EXPECT_EQ(store.saved[0].last, priced(4, 5));
  EXPECT_EQ(store.saved[0].before, priced(2, 3));

  const std::uint64_t saved_id = store.saved[0].id;
  rename_saved(store, saved_id, "  boots ");
  EXPECT_EQ(store.saved[0].name, std::nullopt) << "what the row shows anyway is no name";
  rename_saved(store, saved_id, " Mine ");
  EXPECT_EQ(store.saved[0].name, "Mine");
  // The id is a valid one, but of the recent list, so the call must change nothing.
  rename_saved(store, store.recent[0].id, "Recent");
  EXPECT_EQ(store.recent[0].name, std::nullopt) << "a recent entry is never named";

  // Ids run through both lists: ring got 3, the saved copy 4, and boots, answered once more after
  // that, 5. The latest answer stands first.
  EXPECT_EQ(past_text(store), R"({"full":false,"recent":[{"id":5,"name":"boots","saved":true},)"
                              R"({"id":3,"name":"ring","saved":false}],"saved":[{"id":4,"name":"Mine","saved":true}],)"
                              R"("unsaved":false})");

  testing::TempFolder dir;
  store.path = dir.path() / "notes.json";
  save_search_store(store);
  EXPECT_FALSE(store.unsaved);
  SearchStore<Note> loaded = load_search_store<Note>(*store.path);
  EXPECT_EQ(search_store_text(loaded), search_store_text(store));

  JsonWriter w;
  // Name, text and order travel; ids and answers do not, so the receiving store has to supply its
  // own.
  write_kept_list(w, kept_of(store.saved));
  const std::string travelled = w.take();
  EXPECT_EQ(travelled, R"([{"name":"Mine","text":"boots","order":"new"}])");
  auto read = read_kept_list<Note>(*read_json(travelled));
  ASSERT_TRUE(read);
  SearchStore<Note> there;
  // The order differs from the travelled one, yet same() still pairs the two.
  record_answer(there, Note{"boots", ""}, priced(7, 9));
  add_saved(there, (*read)[0], std::nullopt);
  ASSERT_EQ(there.saved.size(), 1u);
  EXPECT_EQ(there.saved[0].name, "Mine");
  EXPECT_EQ(there.saved[0].last, priced(7, 9)) << "the answers of this PC's recent entry of the same search";
}

}  // namespace
}  // namespace brindlet
