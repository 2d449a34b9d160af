// The saved-search kinds as they travel: their bodies, and a pulled list
// joined to this PC's saved searches or put in their place.
#include "account/synced_searches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/synced_bodies.h"
#include "support/item_copies.h"
#include "support/real_checks.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet::account {
namespace {

using testing::real_check;

// Distinct checks of one real item copy: the n-th carries its own note.
CheckFields check(int n) {
  // The static is filled on the first call and copied afterwards, so checks with different n
  // differ in the note alone, and two calls with the same n give equal checks. The tests below use
  // that equality to make duplicates.
  static const CheckFields crossbow = real_check(testing::kRareCrossbow);
  CheckFields out = crossbow;
  out.item.note = "note " + std::to_string(n);
  return out;
}

// Without a name the kept check is an unnamed one, the form most tests here need.
KeptCheck kept_check(int n, std::optional<std::string> name = std::nullopt) {
  return KeptCheck{std::move(name), check(n)};
}

// Filters and stats stay at their defaults, which the body test sees as an empty object and an
// empty list. A false second value in the sort is what is written as "down":false.
MarketSearch market(int n) {
  MarketSearch s;
  s.text = "Gold Ring " + std::to_string(n);
  s.sort = Sort{"price", false};
  return s;
}

KeptMarket kept_market_search(int n) { return KeptMarket{std::nullopt, market(n)}; }

// Two answers from here differ only in the number given, so priced(10) and priced(5) can be told
// apart after a replace.
Answer priced(std::uint64_t at) {
  return Answer{at, "Standard", 3, Price{2.0, "divine"}, Currency{"Divine Orb", std::nullopt}};
}

// The entry's id and answers stay at their defaults, since what matters to the recent list here is
// which check it holds.
PriceEntry recent_of(CheckFields fields) {
  PriceEntry entry;
  entry.kept = std::move(fields);
  return entry;
}

// Saves through add_saved, so the store hands out the ids itself. The notes run from first to
// first + count - 1 in saving order: store_of(100, 3) holds notes 100, 101 and 102.
PriceHistory store_of(int first, int count) {
  PriceHistory store;
  for (int n = first; n < first + count; ++n) add_saved(store, kept_check(n), std::nullopt);
  return store;
}

// Reduces a list to its notes, so that one comparison covers both content and order. An entry
// without a note shows up as "?" instead of vanishing from the list.
std::vector<std::string> notes(const std::vector<PriceEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.kept.item.note.value_or("?"));
  return out;
}

std::vector<std::string> texts(const std::vector<MarketEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.kept.text);
  return out;
}

// ---------------------------------------------------------------------------
// The bodies.

TEST(SavedSearchBodies, AreTheEnvelopeAroundTheListInTheStoresForm) {
  BRINDLET_NEEDS_SHARED_DATA();
  EXPECT_EQ(write_checks_body({}), R"({"form":1,"what":[]})");
  EXPECT_EQ(write_market_body({}), R"({"form":1,"what":[]})");
  EXPECT_EQ(write_market_body({KeptMarket{"rings", market(1)}}),
            R"({"form":1,"what":[{"name":"rings","text":"Gold Ring 1","filters":{},"stats":[],)"
            R"("sort":{"key":"price","down":false}}]})");
  // One named and one unnamed check, so both forms pass through the writer. The expected text is
  // built from write_kept_list itself: this part pins the envelope and leaves the list's own
  // layout to that function.
  const std::vector<KeptCheck> checks = {kept_check(1, "mine"), kept_check(2)};
  JsonWriter w;
  write_kept_list(w, checks);
  EXPECT_EQ(write_checks_body(checks), R"({"form":1,"what":)" + w.take() + "}");
}

// The round trip compares whole kept checks, so a lost name or note would fail it.
TEST(SavedSearchBodies, ReadBackAndRefuseBodiesThisProgramCannotUse) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::vector<KeptCheck> checks = {kept_check(1, "mine"), kept_check(2)};
  auto back = read_checks_body(write_checks_body(checks));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, checks);

  // Keys may come in any order, an unknown key is passed over, and an element with nothing but its
  // text still reads.
  auto reordered = read_market_body(R"({"what":[{"text":"Gold Ring 1"}],"extra":true,"form":1})");
  ASSERT_TRUE(reordered) << reordered.error();
  EXPECT_EQ(reordered->size(), 1u);

  // Each body spoils one thing. The repeated key sits inside an element, so strict reading has to
  // reach below the envelope.
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"a newer form", R"({"form":2,"what":[]})"},
      {"no form", R"({"what":[]})"},
      {"no what", R"({"form":1})"},
      {"what not a list", R"({"form":1,"what":{}})"},
      {"an element that is null", R"({"form":1,"what":[null]})"},
      {"a key twice", R"({"form":1,"what":[{"text":"a","text":"b"}]})"},
      {"not JSON", "{"},
  };
  for (const auto& [name, body] : refused) {
    SCOPED_TRACE(name);
    auto read = read_market_body(body);
    ASSERT_FALSE(read);
    // Only form 2 gives kNewerBody; a body with no form at all counts as unreadable. Wrapping the
    // literal in std::string compares the characters, where two const char* would compare
    // addresses.
    EXPECT_EQ(read.error(), name == std::string("a newer form") ? kNewerBody : kUnreadableBody);
  }
}

// ---------------------------------------------------------------------------
// Joining a pulled list.

TEST(MergePulledChecks, AddsOnlyWhatThisPcDoesNotSaveInPulledOrder) {
  BRINDLET_NEEDS_SHARED_DATA();
  PriceHistory store = store_of(1, 2);
  // Same item and note as saved check 1, with a listing status that is certain to differ whatever
  // the real copy carries. It must still count as check 1, so the status does not make another
  // check.
  CheckFields other_status = check(1);
  other_status.search.status =
      other_status.search.status == ListingStatus::any ? ListingStatus::available : ListingStatus::any;
  std::vector<KeptCheck> pulled = {kept_check(3), KeptCheck{std::nullopt, other_status}, kept_check(4), kept_check(3),
                                   kept_check(2)};
  // Of the five pulled, the status variant and note 2 are saved already and the second note 3
  // repeats the first, which leaves notes 3 and 4 to add.
  ASSERT_TRUE(merge_pulled_checks(store, pulled));
  EXPECT_EQ(notes(store.saved), (std::vector<std::string>{"note 1", "note 2", "note 3", "note 4"}));
  // Skipped checks use up no id: two saved and two added end at id 4.
  EXPECT_EQ(store.saved.back().id, 4u);
}

TEST(MergePulledChecks, RefusesToGoBeyondOneHundredSaved) {
  BRINDLET_NEEDS_SHARED_DATA();
  struct Case {
    int saved;
    bool merged;
    std::size_t after;
  };
  // The limit is tested against what would really be added. The pulled list holds four but adds
  // three: 98 + 3 = 101 is refused and adds nothing, not even the two that would fit, while 97 + 3
  // = 100 just fits.
  for (const Case& c : {Case{98, false, 98}, Case{97, true, 100}}) {
    SCOPED_TRACE(c.saved);
    PriceHistory store = store_of(0, c.saved);
    // Three new ones, and one this PC saves already.
    std::vector<KeptCheck> pulled = {kept_check(500), kept_check(0), kept_check(501), kept_check(502)};
    EXPECT_EQ(merge_pulled_checks(store, pulled), c.merged);
    EXPECT_EQ(store.saved.size(), c.after);
  }
}

TEST(MergePulledMarket, TheSortDoesNotMakeAnotherSearch) {
  MarketHistory store;
  add_saved(store, kept_market_search(1), std::nullopt);
  // Differs from the saved search in sort direction alone, so it must be taken for the same search
  // and add nothing.
  KeptMarket resorted = kept_market_search(1);
  resorted.kept.sort = Sort{"price", true};
  ASSERT_TRUE(merge_pulled_market(store, {resorted, kept_market_search(2)}));
  EXPECT_EQ(texts(store.saved), (std::vector<std::string>{"Gold Ring 1", "Gold Ring 2"}));
}

// ---------------------------------------------------------------------------
// Putting the account's list in place of this PC's.

TEST(ReplaceWithPulledChecks, KeepsTheFirstHundredDistinctAndTheAnswersOfKeptChecks) {
  BRINDLET_NEEDS_SHARED_DATA();
  PriceHistory store = store_of(0, 3);
  // The answers go on note 1, which stands second here and first in the pulled list, so they can
  // only arrive by matching the check and not by its place.
  store.saved[1].last = priced(10);
  store.saved[1].before = priced(5);
  std::vector<KeptCheck> pulled;
  // With the repeat put in at place 1 the pulled list reads 1, 1, 2, 3 and so on up to 120.
  for (int n = 1; n <= 120; ++n) pulled.push_back(kept_check(n));
  pulled.insert(pulled.begin() + 1, kept_check(1));  // a repeat within the first hundred
  replace_with_pulled_checks(store, pulled);

  // The cut to one hundred comes before repeats are dropped: the first hundred pulled are 1, 1, 2
  // to 99, which leaves 99 distinct. Dropping repeats first would give 100 and end at note 100.
  ASSERT_EQ(store.saved.size(), 99u);
  EXPECT_EQ(store.saved.front().kept.item.note, "note 1");
  EXPECT_EQ(store.saved.back().kept.item.note, "note 99");
  EXPECT_EQ(store.saved.front().last, priced(10));
  EXPECT_EQ(store.saved.front().before, priced(5));
  // Note 2 now stands where the answered check stood and must not have picked up its answer.
  EXPECT_FALSE(store.saved[1].last);
  // The saved ones the account no longer has.
  EXPECT_EQ(notes(store.recent), (std::vector<std::string>{"note 0"}));
}

TEST(ReplaceWithPulledChecks, DroppedSavedChecksGoFirstInRecentOldestSavedFirstAtMostThirty) {
  BRINDLET_NEEDS_SHARED_DATA();
  PriceHistory store = store_of(100, 3);  // notes 100, 101, 102
  // Newest goes first, so after these and note 101 the list reads 101, 228, 227 and on down to
  // 200, exactly at its limit of thirty.
  for (int n = 0; n < 29; ++n) push_recent(store, recent_of(check(200 + n)));
  // A recent entry of one of the dropped checks keeps that one out.
  push_recent(store, recent_of(check(101)));
  ASSERT_EQ(store.recent.size(), 30u);

  // All three saved checks are dropped, but 101 is in recent already. Notes 100 and 102 go in
  // front, which would make 32, so the two oldest entries, 200 and 201, fall off the end.
  replace_with_pulled_checks(store, {kept_check(7)});
  EXPECT_EQ(notes(store.saved), (std::vector<std::string>{"note 7"}));
  ASSERT_EQ(store.recent.size(), 30u);
  EXPECT_EQ(notes(store.recent).at(0), "note 100");
  EXPECT_EQ(notes(store.recent).at(1), "note 102");
  EXPECT_EQ(notes(store.recent).at(2), "note 101");
  EXPECT_EQ(notes(store.recent).at(3), "note 228");
}

TEST(ReplaceWithPulledMarket, DroppedSearchesTakeNewIdsAtTheFrontOfRecent) {
  MarketHistory store;
  for (int n = 1; n <= 3; ++n) add_saved(store, kept_market_search(n), std::nullopt);
  // Search 2 stays saved and 4 is new, while 1 and 3 leave the saved list and keep their saved
  // order in recent.
  replace_with_pulled_market(store, {kept_market_search(2), kept_market_search(4)});
  EXPECT_EQ(texts(store.saved), (std::vector<std::string>{"Gold Ring 2", "Gold Ring 4"}));
  EXPECT_EQ(texts(store.recent), (std::vector<std::string>{"Gold Ring 1", "Gold Ring 3"}));
  // Ids count on and are not reused: three for the first saves, two for the new saved list and two
  // for the dropped searches make seven. The front entry is given the last one.
  EXPECT_EQ(store.recent.front().id, 7u);
}

}  // namespace
}  // namespace brindlet::account
