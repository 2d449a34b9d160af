// The clipboard of another owner, which the price key, the whisper and the
// stash search save before they borrow it and give back after: the kinds the
// owner lists and what it sends for each, as a save takes them. The input is
// names and data in turn, cut at zero bytes; data starting with 0xFF is a
// kind that sends nothing.
//
// Of what is listed, the save picks each kind worth keeping once, in the
// owner's order, among the first kMostClipboardOffers and no more than
// kMostClipboardKinds of them; what it keeps is within the bounds that
// serving the contents again asks for, and the bounds' check says of any
// contents what a check written out here says.
#include <set>
#include <string>

#include "base/clipboard_snapshot.h"
#include "fuzz_support.h"

namespace {

bool within_bounds_here(const brindlet::ClipboardSnapshot& contents) {
  using namespace brindlet;
  if (contents.size() > kMostClipboardKinds) return false;
  std::set<std::string> kinds;
  std::size_t bytes = 0;
  for (const ClipboardEntry& e : contents) {
    if (!clipboard_kind_kept(e.type) || !kinds.insert(e.type).second) return false;
    bytes += e.bytes.size();
  }
  return bytes <= kMostClipboardBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  std::string_view text = input_text(data, size);
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> sent;
  while (!text.empty()) {
    const auto parts = input_parts(text, 3);
    names.emplace_back(parts[0]);
    const bool nothing = !parts[1].empty() && static_cast<unsigned char>(parts[1][0]) == 0xff;
    sent.push_back(nothing ? std::nullopt : std::optional<std::string>(parts[1]));
    const std::size_t used = parts[0].size() + parts[1].size() + 2;
    text.remove_prefix(std::min(used, text.size()));
  }

  const std::vector<std::size_t> places = clipboard_kinds_to_save(names);
  expect(places.size() <= kMostClipboardKinds, "a save keeps a few kinds at most");
  std::set<std::string> picked;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::size_t p = places[i];
    expect(p < names.size() && p < kMostClipboardOffers, "a place among the kinds looked at");
    expect(i == 0 || places[i - 1] < p, "the kinds in the owner's order");
    expect(clipboard_kind_kept(names[p]), "only a kind worth keeping is asked for", names[p]);
    expect(picked.insert(names[p]).second, "a kind is asked for once", names[p]);
  }
  if (places.size() < kMostClipboardKinds) {
    for (std::size_t i = 0; i < names.size() && i < kMostClipboardOffers; ++i) {
      if (clipboard_kind_kept(names[i])) {
        expect(picked.contains(names[i]), "no kind worth keeping is passed over", names[i]);
      }
    }
  }

  // The save as the desktop's body makes it: each picked kind's data while
  // it fits in what is left of the bytes.
  ClipboardSnapshot saved;
  std::size_t bytes = 0;
  for (std::size_t p : places) {
    if (!sent[p] || sent[p]->size() > kMostClipboardBytes - bytes) continue;
    bytes += sent[p]->size();
    saved.push_back(ClipboardEntry{names[p], *sent[p]});
  }
  expect(clipboard_within_bounds(saved), "what a save keeps can be served again");

  // Any contents at all: the listed kinds with what they sent.
  ClipboardSnapshot any;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (sent[i]) any.push_back(ClipboardEntry{names[i], *sent[i]});
  }
  expect(clipboard_within_bounds(any) == within_bounds_here(any), "the bounds' check says what they are");
  return 0;
}
