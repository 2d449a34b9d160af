#!/usr/bin/env bash
# Installs the desktop entry that starts Brindlet and opens its "brindlet://"
# links (the account link of the sign-in), for the current user.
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

folder="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$folder"
entry="$folder/brindlet.desktop"
cat > "$entry.tmp" <<ENTRY
[Desktop Entry]
Type=Application
Name=Brindlet
Comment=Brindlet: the all-in-one helper for Path of Exile 2
Exec="$quoted" %u
Terminal=false
Categories=Game;Utility;
MimeType=x-scheme-handler/brindlet;
ENTRY
mv "$entry.tmp" "$entry"
if command -v xdg-mime >/dev/null; then xdg-mime default brindlet.desktop x-scheme-handler/brindlet || true; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$folder" || true; fi
echo "Installed $entry"
