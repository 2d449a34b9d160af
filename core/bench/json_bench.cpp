// Reading and writing a 2 MB document with the program's JSON reader and
// writer, next to plain nlohmann-json on the same document.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "base/json.h"

namespace {

// Listing-like records: texts, integers, floats, nested objects and lists.
const std::string& document() {
  // Built on the first call and kept for the life of the program, so all four benchmarks work on
  // the same text.
  static const std::string text = [] {
    // The fixed seed makes the generator give the same sequence in every run, which keeps results
    // comparable.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> share(0, 1);
    brindlet::Json all = brindlet::Json::array();
    std::string dump;
    // The size is checked against the last dump, which is renewed only at every hundredth record.
    // Writing out the whole array after each record would make the work grow with the square of
    // the count.
    for (int i = 0; dump.size() < 2'000'000; ++i) {
      // The index varies the records in a fixed pattern: record 0 is priced in "divine" and
      // unverified, record 1 in "exalted" and verified. The note brings in characters outside
      // ASCII, so the reader and writer meet multi-byte text too.
      brindlet::Json listing = {
          {"id", "a3f" + std::to_string(i * 7919) + "c0ffee"},
          {"indexed", 1766000000000ll + i},
          {"price", {{"amount", share(rng) * 300}, {"currency", i % 3 ? "exalted" : "divine"}}},
          {"stats", brindlet::Json::array()},
          {"verified", i % 5 != 0},
          {"note", "~b/o " + std::to_string(i % 40) + " exalted — «fast trade»"},
      };
      for (int k = 0; k < 6; ++k) {
        listing["stats"].push_back(
            {{"id", "explicit.stat_" + std::to_string(1000 + k * 37)}, {"value", share(rng) * 100}, {"tier", k + 1}});
      }
      all.push_back(std::move(listing));
      if (i % 100 == 0) dump = all.dump();
    }
    return all.dump();
  }();
  return text;
}

void ReadToolkit(benchmark::State& state) {
  // Fetched before the loop, so building the document is not timed.
  const std::string& text = document();
  for (auto _ : state) {
    auto v = brindlet::read_json(text);
    benchmark::DoNotOptimize(v);
  }
  // Passes times document size lets the library report bytes per second, which can be set beside
  // the plain parser's figure.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void ReadNlohmann(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = brindlet::Json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void WriteToolkit(benchmark::State& state) {
  // Parsed once outside the loop, with the same parser as in WriteNlohmann, so both writers start
  // from equal values.
  const brindlet::Json value = brindlet::Json::parse(document());
  for (auto _ : state) {
    std::string out = brindlet::write_json(value);
    benchmark::DoNotOptimize(out);
  }
  // The rate is based on the length of the source document, not on that of the text written, so
  // both writers are measured against the same number of bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * document().size());
}

void WriteNlohmann(benchmark::State& state) {
  const brindlet::Json value = brindlet::Json::parse(document());
  for (auto _ : state) {
    std::string out = value.dump();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * document().size());
}

BENCHMARK(ReadToolkit)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteToolkit)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace
