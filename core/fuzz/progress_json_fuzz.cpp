// progress.json as the data folder holds it: read as the runs, which the
// next save writes whole; the written file must read back as the same runs.
#include <string>

#include "fuzz_support.h"
#include "recap/runs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  const std::filesystem::path path = own_folder() / "progress.json";
  write_file(path, input_text(data, size));
  const RunStore store = load_run_store(path);
  if (!store.path || store.runs.empty()) return 0;
  const std::string written = progress_text(store.runs);
  write_file(path, written);
  const RunStore back = load_run_store(path);
  expect(back.path.has_value(), "written runs read back", written);
  expect(back.runs == store.runs, "runs read back unchanged", written);
  expect(progress_text(back.runs) == written, "runs read back are written the same", written);
  return 0;
}
