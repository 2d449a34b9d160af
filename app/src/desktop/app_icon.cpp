#include "desktop/app_icon.h"

#include <optional>
#include <string>
#include <system_error>

#include "base/store_file.h"
#include "shell/assets.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

fs::path icon_file(const fs::path& theme, const std::string& folder, std::string_view extension) {
  return theme / "hicolor" / folder / "apps" / (std::string(kIconName) + std::string(extension));
}

std::string size_folder(int size) { return std::to_string(size) + "x" + std::to_string(size); }

bool holds(const fs::path& path, std::string_view bytes) {
  Result<std::string> now = read_file_bytes(path);
  return now && now.value() == bytes;
}

// Writes `bytes` to `path` unless the file holds them already.
bool put_file(const fs::path& path, std::string_view bytes) {
  return holds(path, bytes) || !write_cache_bytes(path, bytes);
}

}  // namespace

std::string logo_svg() { return asset_bytes("/logo.svg").value_or(std::string()); }

fs::path icon_theme_folder(const fs::path& data) { return data / "icons"; }

bool write_icon_theme(const fs::path& theme, WebDesktop& desktop) {
  auto svg = asset_bytes("/logo.svg");
  if (!svg) return false;
  const fs::path svg_file = icon_file(theme, "scalable", ".svg");
  // A start with everything in place reads one small file and draws nothing.
  bool complete = holds(svg_file, *svg);
  std::error_code error;
  for (int size : kIconSizes) {
    complete = complete && fs::exists(icon_file(theme, size_folder(size), ".png"), error);
  }
  if (complete) return true;
  // The SVG goes last: while it is missing or old, the next start looks at
  // the PNGs again. Without an SVG reader there are no PNGs, but tray hosts
  // of their own may still draw the SVG.
  for (int size : kIconSizes) {
    if (auto png = desktop.draw_icon(*svg, size)) put_file(icon_file(theme, size_folder(size), ".png"), *png);
  }
  return put_file(svg_file, *svg);
}

}  // namespace brindlet
