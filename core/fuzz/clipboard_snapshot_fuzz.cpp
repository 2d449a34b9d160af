// The clipboard of another owner, which the price key saves before it
// copies and puts back after: the types it offers and what it sends for
// each, as the snapshot takes them. The input is names and data in turn,
// cut at zero bytes; data starting with 0xFF is a type that sends nothing.
// The snapshot holds each data type once, never a protocol target, in the
// order offered, with the data of the first offer of it that sent some, and
// fetches no type it holds already.
#include <map>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "game/clipboard_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  std::string_view text = fuzz::input_text(data, size);
  std::vector<OfferedType> offered;
  std::vector<std::optional<std::string>> sent;
  while (!text.empty()) {
    const auto parts = fuzz::input_parts(text, 3);
    offered.push_back(OfferedType{std::string(parts[0]), offered.size()});
    const bool nothing = !parts[1].empty() && static_cast<unsigned char>(parts[1][0]) == 0xff;
    sent.push_back(nothing ? std::nullopt : std::optional<std::string>(parts[1]));
    const std::size_t used = parts[0].size() + parts[1].size() + 2;
    text.remove_prefix(std::min(used, text.size()));
  }

  std::set<std::string> held;
  std::map<std::string, std::string> first_sent;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const std::string& name = offered[i].name;
    if (is_protocol_target(name) || first_sent.contains(name) || !sent[i]) continue;
    first_sent.emplace(name, *sent[i]);
    order.push_back(name);
  }
  const ClipboardSnapshot snapshot = snapshot_of(offered, [&](const OfferedType& type) {
    fuzz::expect(!is_protocol_target(type.name), "a protocol target is never fetched", type.name);
    fuzz::expect(!held.contains(type.name), "a type held already is not fetched again", type.name);
    if (sent[type.handle]) held.insert(type.name);
    return sent[type.handle];
  });
  fuzz::expect(snapshot.size() == order.size(), "the snapshot holds each data type sent once");
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    fuzz::expect(snapshot[i].type == order[i], "the snapshot keeps the order offered", snapshot[i].type);
    fuzz::expect(snapshot[i].bytes == first_sent[order[i]], "a type holds what its first offer sent", snapshot[i].type);
  }
  return 0;
}
