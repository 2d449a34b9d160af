// The program's icon, drawn from the embedded logo: the picture the windows
// carry, and an icon theme folder of the program's own for the tray, whose
// hosts are handed an icon name and a folder to look it up in.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/web_desktop.h"
#include "shell/version.h"

namespace brindlet {

// The icon's name in every icon theme: the program's identifier, which no
// other program's icon takes and which also names its data folder and its
// autostart entry. The tray, the desktop entry's Icon= and the icons that
// the Debian package and tools/install-desktop-entry.sh install use this
// one name.
inline constexpr std::string_view kIconName = kAppIdentifier;

// The sizes the logo is drawn at for hosts that cannot draw SVG: those of
// trays, panels and menus.
inline constexpr std::array<int, 8> kIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// The embedded logo, an SVG; empty when the assets lack it.
std::string logo_svg();

// The icon theme folder inside the data folder: "<data>/icons".
std::filesystem::path icon_theme_folder(const std::filesystem::path& data);

// Makes `theme` an icon theme folder holding the icon in the "hicolor" theme:
// hicolor/scalable/apps/<name>.svg (the embedded logo) and
// hicolor/<n>x<n>/apps/<name>.png for each of kIconSizes. Files already
// there with the same bytes are left alone, and while the SVG is the
// embedded one and every PNG is there nothing is drawn; each file that is
// written is put in place whole, in one rename. The PNGs are drawn by
// `desktop`. Answers whether the folder holds the icon afterwards.
bool write_icon_theme(const std::filesystem::path& theme, WebDesktop& desktop);

}  // namespace brindlet
