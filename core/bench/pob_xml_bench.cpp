// Path of Building exports: reading each real export into its build.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_data.h"
#include "builds/pob_xml.h"

namespace {

using namespace brindlet;

// Timing covers the parse alone, since the XML is loaded once before the loop; `file` also goes to
// the parser as its first argument.
void BM_ReadPobXml(benchmark::State& state, const char* file) {
  const std::string xml = shared_data(std::string("pob/xml/") + file + ".xml");
  std::size_t gear = 0;
  for (auto _ : state) {
    Result<Build> build = read_pob_xml(file, xml);
    // Checked on every pass, so an export that fails or has no stages ends the row with an error,
    // and `stages[0]` below always exists.
    if (!build.ok() || build->stages.empty()) {
      state.SkipWithError("the export does not read");
      return;
    }
    gear = build->stages[0].gear.size();
    benchmark::DoNotOptimize(build);
  }
  state.counters["xml_bytes"] = static_cast<double>(xml.size());
  state.counters["gear"] = static_cast<double>(gear);
}

// One benchmark for each real export, named after its file.
const bool registered = [] {
  // Runs during static initialization, so the rows exist before benchmarks are run; `registered`
  // is there only to make that happen. The names are string literals, so the pointer each row
  // keeps stays valid.
  for (const char* file : {"huntress-amazon-80", "huntress-ritualist-96", "mercenary-witchhunter-100",
                           "monk-invoker-100", "ranger-deadeye-71", "warrior-smithofkitava-89", "warrior-titan-75",
                           "witch-90-minimal", "witch-bloodmage-80", "witch-lich-100"}) {
    benchmark::RegisterBenchmark((std::string("BM_ReadPobXml/") + file).c_str(), BM_ReadPobXml, file)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
