// Build codes: decoding a real code to its build, and the heap a code
// inflating to 1 GiB takes before it is refused (counted by replacing the
// global allocator of this program).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <span>
#include <string>

#include "base/base64.h"
#include "bench_data.h"
#include "builds/build_code.h"

namespace {

// Bytes requested by live blocks, without their headers; the second counter holds the highest
// value since it was last reset.
std::atomic<std::size_t> g_heap_now{0};
std::atomic<std::size_t> g_heap_peak{0};

// Each block carries its size in front, so that delete can count it off.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Where kHeader is 16, a request for 100 bytes takes 116 from malloc, counts 100 and returns the
// address 16 bytes in. A header as wide as the strictest ordinary alignment keeps that address
// aligned for the caller.
void* counted_new(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  // fetch_add returns the value before the addition, so the size is added once more to get the new
  // total.
  const std::size_t now = g_heap_now.fetch_add(size) + size;
  std::size_t peak = g_heap_peak.load();
  // A failed exchange loads the current peak into `peak`, so the loop ends once this total is
  // stored or another thread has stored one at least as high.
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
  return block + kHeader;
}

void counted_delete(void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  // The size must be read before the block is freed.
  g_heap_now.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

// These forms must be replaced together: a block from plain malloc passed to counted_delete would
// be read and freed 16 bytes before its start. Memory taken with malloc directly, as zlib does by
// default, is not counted.
void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void operator delete(void* pointer) noexcept { counted_delete(pointer); }
void operator delete[](void* pointer) noexcept { counted_delete(pointer); }
// The size passed in is not needed, as the header already holds it.
void operator delete(void* pointer, std::size_t) noexcept { counted_delete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { counted_delete(pointer); }

namespace {

using namespace brindlet;

void BM_DecodeBuildCode(benchmark::State& state) {
  const std::string code = shared_data("pob/codes/sorceress-chronomancer-97.code.txt");
  std::size_t gear = 0;
  for (auto _ : state) {
    Result<Build> build = decode_build_code(code);
    // The test for empty stages guards the access to stages[0] below.
    if (!build.ok() || build->stages.empty()) {
      state.SkipWithError("the code does not decode");
      return;
    }
    gear = build->stages[0].gear.size();
    benchmark::DoNotOptimize(build);
  }
  state.counters["code_bytes"] = static_cast<double>(code.size());
  state.counters["gear"] = static_cast<double>(gear);
}
BENCHMARK(BM_DecodeBuildCode)->Unit(benchmark::kMillisecond);

// A code of about 1.4 MB whose stream inflates to 1 GiB of spaces, made in
// pieces.
std::string one_gibibyte_code() {
  // Zeroed allocator fields make zlib use its own default allocator. Z_RLE looks only for runs of
  // one byte, which suits a text made of spaces.
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE);
  // 1 MiB, fed 1024 times, gives 1 GiB without ever holding the whole text.
  const std::string piece(1 << 20, ' ');
  std::string stream;
  std::string buffer(1 << 16, '\0');
  for (int i = 0; i < 1024; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(piece.size());
    const int flush = i == 1023 ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    // A full output buffer means that deflate may have more to hand over, so it is called again
    // with the same input. The last piece also goes on until Z_STREAM_END, or the stream would
    // lack its end.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&z, flush);
      stream.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  deflateEnd(&z);
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()));
}

void BM_DecodeOneGibibyteCode(benchmark::State& state) {
  // Static, because the library may call this function several times and making the code is slow.
  static const std::string code = one_gibibyte_code();
  std::size_t peak_above = 0;
  for (auto _ : state) {
    const std::size_t before = g_heap_now.load();
    // The peak restarts at the present level, so bytes already in use, the code among them, drop
    // out of the difference taken below.
    g_heap_peak.store(before);
    Result<Build> xml = decode_build_code(code);
    if (xml.ok()) {
      state.SkipWithError("the code was not refused");
      return;
    }
    peak_above = std::max(peak_above, g_heap_peak.load() - before);
    benchmark::DoNotOptimize(xml);
  }
  state.counters["code_bytes"] = static_cast<double>(code.size());
  state.counters["peak_heap_MiB"] = static_cast<double>(peak_above) / (1 << 20);
}
BENCHMARK(BM_DecodeOneGibibyteCode)->Unit(benchmark::kMillisecond);

}  // namespace
