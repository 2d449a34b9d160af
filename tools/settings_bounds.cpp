// Build step: writes js/bounds.js, the bounds of the settings the pages
// offer, from the program's own table of bounded settings
// (core/src/settings/setting_bounds.h), so that a page's field and the
// program's loader and check keep to the same bounds.
//
//   settings_bounds <output .js>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>

#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

// A number as a script writes it: the shortest text that reads back the same.
template <class T>
std::string number_text(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
  } else {
    return std::to_string(+value);
  }
}

std::string script() {
  std::string out =
      "// Made by the build from the program's table of bounded settings. Do not edit.\n"
      "// BOUNDS[key]: the lowest and highest value of the setting at that key of the\n"
      "// settings record (a nested record's key after its record's, as \"overlay.size\").\n"
      "'use strict';\n\nconst BOUNDS = Object.freeze({\n";
  brindlet::for_each_bounded_field([&](const auto& field) {
    out += "  '" + std::string(field.setting.key) + "': Object.freeze({ min: " + number_text(field.setting.low) +
           ", max: " + number_text(field.setting.high) + " }),\n";
  });
  return out + "});\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: settings_bounds <output .js>\n");
    return 2;
  }
  const fs::path target = argv[1];
  const std::string text = script();
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  // An unchanged script is left alone, so that the pages are not embedded
  // again for nothing.
  {
    std::ifstream in(target, std::ios::binary);
    if (in && std::string(std::istreambuf_iterator<char>(in), {}) == text) return 0;
  }
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) {
    std::fprintf(stderr, "settings_bounds: cannot write %s\n", target.string().c_str());
    return 1;
  }
  return 0;
}
