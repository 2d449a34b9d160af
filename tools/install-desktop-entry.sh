#!/usr/bin/env bash
# Installs the desktop entry that starts Brindlet and opens its "brindlet://"
# links (the account link of the sign-in), and its icon, for the current user.
#   bash tools/install-desktop-entry.sh [path of the brindlet program]
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-$PWD/build/release/app/brindlet}"
program="$(realpath -m "$program")"
[[ -x "$program" ]] || { echo "no program at $program (build it with tools/run.sh first)" >&2; exit 1; }

# Exec quoting of desktop entries: inside double quotes, escape " ` $ and \.
quoted=${program//\\/\\\\}
quoted=${quoted//\"/\\\"}
quoted=${quoted//\`/\\\`}
quoted=${quoted//\$/\\\$}
# In the file itself a backslash is escaped once more.
quoted=${quoted//\\/\\\\}

data="${XDG_DATA_HOME:-$HOME/.local/share}"
# The icon's name is the program's identifier, the name the tray asks for.
icon=app.brindlet
icons="$data/icons/hicolor"
mkdir -p "$icons/scalable/apps"
cp ui/logo.svg "$icons/scalable/apps/$icon.svg.tmp"
mv "$icons/scalable/apps/$icon.svg.tmp" "$icons/scalable/apps/$icon.svg"
# GTK trusts a theme's cache while it is not older than the theme folder,
# which a new file deeper down leaves as it was: the touch makes an earlier
# cache count as stale, and one that is there is rebuilt. None is made where
# there was none, as it would then hide the icons that other programs put in
# this folder without rebuilding it.
touch "$icons"
if [[ -f "$icons/icon-theme.cache" ]] && command -v gtk-update-icon-cache >/dev/null; then
  gtk-update-icon-cache --quiet --force --ignore-theme-index "$icons" || true
fi

folder="$data/applications"
mkdir -p "$folder"
entry="$folder/brindlet.desktop"
cat > "$entry.tmp" <<ENTRY
[Desktop Entry]
Type=Application
Name=Brindlet
Comment=Brindlet: the all-in-one helper for Path of Exile 2
Exec="$quoted" %u
Icon=$icon
Terminal=false
Categories=Game;Utility;
MimeType=x-scheme-handler/brindlet;
ENTRY
mv "$entry.tmp" "$entry"
if command -v xdg-mime >/dev/null; then xdg-mime default brindlet.desktop x-scheme-handler/brindlet || true; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$folder" || true; fi
echo "Installed $entry"
