// The bodies a sync pull brings from the player's other PCs (settings,
// triggers, saved price checks, saved market searches), read as the pull
// reads them. A body read is one this PC sends back the same way: written,
// it reads again and is written to the same bytes, so the sync's prints of
// equal data stay equal.
#include <string>

#include "account/synced_bodies.h"
#include "account/synced_searches.h"
#include "fuzz_support.h"

namespace {

using namespace brindlet;
using namespace brindlet::account;

template <class Read, class Write>
void check_round(std::string_view body, Read read, Write write, std::string_view kind) {
  auto first = read(body);
  if (!first) return;
  const std::string written = write(*first);
  auto again = read(written);
  expect(again.ok(), std::string("a written ") + std::string(kind) + " body reads again", written);
  expect(write(*again) == written, std::string("a ") + std::string(kind) + " body is written the same", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = input_text(data, size);
  (void)synced_payload(body);
  check_round(body, read_settings_body, write_settings_body, "settings");
  check_round(body, read_triggers_body, write_triggers_body, "triggers");
  check_round(body, read_checks_body, write_checks_body, "saved checks");
  check_round(body, read_market_body, write_market_body, "saved market searches");
  return 0;
}
