#include "desktop/gtk/app_icon.h"

#include <optional>
#include <string>
#include <system_error>

#include "shell/assets.h"
#include "base/store_file.h"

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

std::optional<std::string> png_bytes(int size) {
  GdkPixbuf* icon = load_icon(size);
  if (!icon) return std::nullopt;
  gchar* buffer = nullptr;
  gsize length = 0;
  bool saved = gdk_pixbuf_save_to_buffer(icon, &buffer, &length, "png", nullptr, nullptr);
  g_object_unref(icon);
  if (!saved) return std::nullopt;
  std::string bytes(buffer, length);
  g_free(buffer);
  return bytes;
}

}  // namespace

GdkPixbuf* load_icon(int size) {
  auto bytes = asset_bytes("/logo.svg");
  if (!bytes) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
  if (!loader) return nullptr;
  gdk_pixbuf_loader_set_size(loader, size, size);
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon) g_object_ref(icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

fs::path icon_theme_folder(const fs::path& data) { return data / "icons"; }

bool write_icon_theme(const fs::path& theme) {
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
    if (auto png = png_bytes(size)) put_file(icon_file(theme, size_folder(size), ".png"), *png);
  }
  return put_file(svg_file, *svg);
}

}  // namespace brindlet
