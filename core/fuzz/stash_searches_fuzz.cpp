// stash-searches.json as the data folder holds it: read as the kept stash
// searches, which the next change writes whole; the written bytes must read
// back as the same searches, and no search text made of them, which is
// pasted into the game, may hold a control character or a line break.
#include <string>

#include "fuzz_support.h"
#include "overlay/stash_store.h"
#include "overlay/stash_text.h"

namespace {

// The first control character or line break of a text, as its offset; none.
std::optional<std::size_t> first_break(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    if (c < 0x20 || c == 0x7f) return i;
    if (c == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) return i;
    if (c == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) return i;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  auto stashes = read_stashes(input_text(data, size));
  if (!stashes) return 0;
  const std::string written = stashes_text(*stashes);
  auto back = read_stashes(written);
  expect(back.ok(), "written stash searches read back", written);
  expect(back->last == stashes->last && back->all.size() == stashes->all.size(), "stash searches read back unchanged",
         written);
  for (std::size_t i = 0; i < back->all.size(); ++i) {
    expect(back->all[i].id == stashes->all[i].id && back->all[i].search == stashes->all[i].search,
           "a stash search reads back unchanged", written);
    const std::string text = stash_search_text(back->all[i].search, {});
    expect(!first_break(text), "a stash search text has no control character or line break", text);
  }
  return 0;
}
