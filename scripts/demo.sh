#!/usr/bin/env bash
# The program's main job, end to end: make a calendar project from real
# photographs, build a Premium calendar installer from it, and install that
# calendar with the installer's own setup program; the installed calendar then
# draws today's desktop into OUT_DIR/desktop.png.
#
#   scripts/demo.sh BUILD_DIR OUT_DIR
#
# The photographs are the nature pictures of Debian's mate-backgrounds package.
# The installation goes into OUT_DIR/installed, with OUT_DIR/home standing in
# for the home folder, so the demo leaves your own desktop, menus and settings
# alone.
set -euo pipefail
build=${1:-build}
out=${2:-out}
kelopub="$build/app/kelopub"
photos=/usr/share/backgrounds/mate/nature

rm -rf "$out"
mkdir -p "$out/home"
out=$(cd "$out" && pwd)
# The program's own settings and registry file for this demo live below out/home too.
export HOME="$out/home" XDG_DATA_HOME="$out/home/.local/share" XDG_CONFIG_HOME="$out/home/.config"

project="$out/Nature.prskelo"
installer="$out/Nature Calendar Setup.exe"

echo "== A calendar project from the photographs in $photos"
"$kelopub" new "$project" --title "Nature $(date +%Y)" --author "Kelo Demo" --web "https://www.norvane.example/" \
  --copyright "Photographs: the MATE desktop artists"
mapfile -t pictures < <(find "$photos" -maxdepth 1 -name '*.jpg' | sort | head -n 12)
"$kelopub" add "$project" "${pictures[@]}"
"$kelopub" show "$project"

echo
echo "== A Premium calendar installer"
"$kelopub" build "$project" --edition premium -o "$installer"

echo
echo "== Installing it with its setup program into $out/installed"
"$installer" --silent --target "$out/installed"
echo "installed files:"
(cd "$out/installed" && find . -type f | sort | sed 's/^/  /')
echo "and in the (demo) home folder: shortcuts, settings, registry values:"
(cd "$out/home" && find . -type f | sort | sed 's/^/  /')
echo
"$out/installed/kelo.exe" --info
echo
echo "== The installed calendar's desktop of today"
"$out/installed/kelo.exe" --render "$out/desktop.png"
echo "$out/desktop.png"
echo
echo "Remove it again with: HOME=\"$out/home\" \"$installer\" --uninstall --target \"$out/installed\""
