// What the fuzz targets share: the input as text, a failed expectation that
// stops the run with its reason (libFuzzer keeps the input as the finding),
// and the shared game data the readers are given beside the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet {

inline std::string_view input_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A broken expectation is a finding like a crash: abort, so that libFuzzer
// writes the input out.
[[noreturn]] inline void broken(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz expectation broken: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void expect(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) broken(what, detail);
}

// The shared game data folder: BRINDLET_FUZZ_DATA when set, else the one
// the build found beside the checkout.
inline std::filesystem::path shared_data() {
  if (const char* dir = std::getenv("BRINDLET_FUZZ_DATA")) return dir;
  return BRINDLET_SHARED_DATA;
}

// A file of the shared data; none when it is not there (the targets then
// run without it, on their own small stand-ins).
inline std::optional<std::string> shared_file(const std::filesystem::path& relative) {
  std::ifstream in(shared_data() / relative, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// The input as `count` texts for a reader that takes several, cut at its
// first count - 1 zero bytes (none of the texts read holds one); the texts
// past the input's cuts are empty.
inline std::vector<std::string_view> input_parts(std::string_view text, std::size_t count) {
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::size_t cut = text.find('\0');
    if (cut == std::string_view::npos) break;
    parts.push_back(text.substr(0, cut));
    text.remove_prefix(cut + 1);
  }
  parts.push_back(text);
  parts.resize(count);
  return parts;
}

// How many times `needle` stands in `text`.
inline std::size_t count_of(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace brindlet

#include <random>
#include <system_error>

namespace brindlet {

// A folder of this run's own under the system's temporary folder, for the
// readers that take a path; removed when the run ends.
inline const std::filesystem::path& own_folder() {
  static const std::filesystem::path folder = [] {
    std::random_device random;
    std::filesystem::path made = std::filesystem::temp_directory_path() /
                                 ("brindlet-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(own_folder(), ignored);
    });
    return made;
  }();
  return folder;
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  expect(static_cast<bool>(out), "the fuzz target writes its input file", path.string());
}

}  // namespace brindlet
