// config.json as the player's folder holds it: loaded (read within its cap,
// upgraded, repaired). What a load gives must be what the next save writes
// and the next start reads back: the written record loads again, and loads
// to the same bytes.
#include <string>

#include "base/json_record.h"
#include "fuzz_support.h"
#include "settings/settings.h"
#include "settings/settings_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  const auto path = own_folder() / "config.json";
  write_file(path, input_text(data, size));
  auto loaded = load_config(path);
  if (!loaded) return 0;

  const std::string saved = to_json_text(*loaded, JsonLayout::indented);
  expect(saved.size() <= kMaxSettingsBytes, "a loaded record is saved within the reader's cap");
  write_file(path, saved);
  auto again = load_config(path);
  expect(again.ok(), "the saved settings load again", again ? std::string() : again.error());
  expect(to_json_text(*again, JsonLayout::indented) == saved, "the saved settings load unchanged", saved);
  return 0;
}
