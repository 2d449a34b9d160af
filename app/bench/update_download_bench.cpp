// Downloading a 100 MB release from the stand-in update host on loopback,
// through the download's own HTTP call, chunk callback and progress steps:
// the throughput, and how far the process's peak resident size grows over
// the body it holds (aim: under 1.2 times the body, held once and never
// copied whole).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "fake_update_server.h"
#include "update/update_check.h"

namespace {

using namespace brindlet;

constexpr std::uint64_t kBodyBytes = 100'000'000;

// The peak resident size so far, in bytes.
double peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;  // reported in KiB
}

void BM_DownloadRelease(benchmark::State& state) {
  fake_update::FakeUpdateServer server;
  {
    fake_update::Served file;
    file.body.resize(kBodyBytes);
    for (std::uint64_t i = 0; i < kBodyBytes; ++i) file.body[i] = static_cast<char>(i * 131 % 251);
    server.serve("/files/brindlet", std::move(file));
  }
  // The release build fetches from https only; the stand-in host is plain
  // http on loopback, so the bench starts past the address check.
  const std::string url = server.url("/files/brindlet");
  // The host's copy is in this process too: growth is measured from here.
  const double before = peak_resident_bytes();
  std::uint64_t steps = 0;
  for (auto _ : state) {
    steps = 0;
    auto bytes = fetch_release_file(
        url, DownloadLimits{}, [&steps](double) { ++steps; }, nullptr);
    if (!bytes || bytes->size() != kBodyBytes) {
      state.SkipWithError(bytes ? "short body" : bytes.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(bytes->data());
  }
  const double growth = peak_resident_bytes() - before;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
  state.counters["peak_growth_MB"] = growth / 1e6;
  state.counters["growth_per_body"] = growth / static_cast<double>(kBodyBytes);
  state.counters["progress_events"] = static_cast<double>(steps);
}
BENCHMARK(BM_DownloadRelease)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
