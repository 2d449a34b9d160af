// What storing one picture of the largest size a note takes costs in memory:
// the growth of the peak resident set during one note_picture_add, as a
// share of the picture's bytes, and what is still resident once the answer
// is gone: as the process shows it (freed blocks the allocator keeps for
// reuse included), and once the allocator has handed those back. The
// picture's text in the call is the page's and counts as already there.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "base/base64.h"
#include "overlay/notes_commands.h"
#include "overlay/notes_store.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace {

using namespace brindlet;

// VmRSS or VmHWM of this process, in bytes.
std::uint64_t status_bytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key + ":")) return std::stoull(line.substr(key.size() + 1)) * 1024;
  }
  return 0;
}

// Lets the peak start again from what is resident now.
void reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// A JPEG's first bytes and then filler, as many bytes as the longest
// picture text decodes to.
std::string largest_picture() {
  std::string bytes(kLongestPictureData / 4 * 3, '\x5a');
  bytes[0] = '\xFF';
  bytes[1] = '\xD8';
  bytes[2] = '\xFF';
  return bytes;
}

void note_picture_add_memory(benchmark::State& state) {
  brindlet::testing::TempFolder folder{"brindlet-note-picture-bench"};
  const auto config = folder.path() / "config.json";
  std::ofstream(folder.path() / "notes.json") << "{\"last\":1,\"open\":1,\"all\":[{\"id\":1}]}";
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{1};
  CommandHost host{events, shell, tasks};
  auto shared = std::make_shared<Shared>(config);
  host.manage(shared);

  std::string data;
  {
    const std::string picture = largest_picture();
    data = base64_encode({reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()});
  }
  const double picture_bytes = static_cast<double>(data.size() / 4 * 3);
  double worst_growth = 0;
  double worst_kept = 0;
  double worst_held = 0;
  bool stored = true;
  for (auto _ : state) {
    state.PauseTiming();
    shared->overlay.notes_store.replace(load_notes(config));
    CommandCall call{"note_picture_add", Json{{"id", 1}, {"data", data}}, std::nullopt, "main", {}};
    const std::uint64_t before = status_bytes("VmRSS");
    reset_peak();
    state.ResumeTiming();
    std::optional<CommandAnswer> answer = note_picture_add_command(host, call);
    state.PauseTiming();
    stored = stored && answer->kind == CommandAnswer::Kind::json;
    const std::uint64_t peak = status_bytes("VmHWM");
    answer.reset();
    const std::uint64_t after = status_bytes("VmRSS");
    // What the allocator keeps of freed blocks for later use, handed back:
    // what is left is held by the program.
    malloc_trim(0);
    const std::uint64_t trimmed = status_bytes("VmRSS");
    worst_held = std::max(worst_held, static_cast<double>(trimmed > before ? trimmed - before : 0));
    worst_growth = std::max(worst_growth, static_cast<double>(peak > before ? peak - before : 0));
    worst_kept = std::max(worst_kept, static_cast<double>(after > before ? after - before : 0));
    state.ResumeTiming();
  }
  state.counters["picture_mb"] = picture_bytes / (1 << 20);
  state.counters["peak_growth_mb"] = worst_growth / (1 << 20);
  state.counters["peak_growth_per_picture"] = worst_growth / picture_bytes;
  state.counters["kept_after_mb"] = worst_kept / (1 << 20);
  state.counters["held_after_mb"] = worst_held / (1 << 20);
  state.counters["stored"] = stored ? 1 : 0;
}

BENCHMARK(note_picture_add_memory)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
