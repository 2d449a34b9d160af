// account.json as the settings folder holds it: read as the account's
// record, which the program writes back; the written bytes must read back
// as the same record.
#include <string>

#include "account/account_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet::account;
  auto record = read_account_text(brindlet::input_text(data, size));
  if (!record) return 0;
  const std::string written = write_account_text(*record);
  auto back = read_account_text(written);
  brindlet::expect(back.has_value(), "a written account record reads back", written);
  brindlet::expect(*back == *record, "an account record reads back unchanged", written);
  return 0;
}
