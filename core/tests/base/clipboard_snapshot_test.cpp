/*
 * Checks the two rules for saving and restoring the clipboard: which of the offered kinds are
 * worth fetching, and whether a set of contents may be kept at all. The first works on names and
 * answers with places in the offered list, the second on the contents and their total size.
 */
#include "base/clipboard_snapshot.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

TEST(ClipboardKindsToSave, KeepsTheTextAndPictureKindsOnceAmongTheFirstOffered) {
  struct Case {
    const char* what;
    std::vector<std::string> offered;
    std::vector<std::size_t> places;
  };
  // Fills every place that is looked at with an unwanted kind, so the wanted one stands just past
  // the last of them.
  std::vector<std::string> long_list(kMostClipboardOffers, "application/x-other");
  long_list.push_back("UTF8_STRING");
  const Case cases[] = {
      {"nothing", {}, {}},
      {"a browser's",
       {"TARGETS", "text/html", "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "image/png"},
       {2, 3, 4, 5}},
      {"twice the same", {"image/png", "image/png", "UTF8_STRING", "UTF8_STRING"}, {0, 2}},
      {"other pictures", {"image/bmp", "image/jpeg", "PIXMAP", "image/png"}, {3}},
      {"beyond the first looked at", long_list, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(clipboard_kinds_to_save(c.offered), c.places) << c.what;
}

TEST(ClipboardWithinBounds, RefusesOtherKindsRepeatsAndMoreBytesThanTheCap) {
  // The cap is on the sum over all kinds, so two halves reach it and one more byte breaks it. This
  // needs an even cap: with an odd one the halves would fall a byte short.
  const std::string half(kMostClipboardBytes / 2, 'h');
  struct Case {
    const char* what;
    ClipboardSnapshot contents;
    bool within;
  };
  const Case cases[] = {
      {"empty", {}, true},
      {"the program's own text", {{"UTF8_STRING", "@seller hi"}, {"text/plain;charset=utf-8", "@seller hi"}}, true},
      {"exactly the cap", {{"UTF8_STRING", half}, {"image/png", half}}, true},
      {"a byte above the cap", {{"UTF8_STRING", half}, {"image/png", half + "!"}}, false},
      {"another kind", {{"text/html", "<b>"}}, false},
      {"a kind twice", {{"STRING", "a"}, {"STRING", "b"}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(clipboard_within_bounds(c.contents), c.within) << c.what;
}

}  // namespace
}  // namespace brindlet
