#!/usr/bin/env bash
# Screenshots of the desktop program: makes a calendar project from a few real
# photographs, starts the program with it in a virtual X server and saves a PNG
# of each window in turn: main.png (the start panel), image-list.png,
# information.png, colours.png, mosaic.png, editor.png (the image editor on the
# first picture), preview.png (its full-screen preview), help.png and build.png
# (an installer being built).
#
#   scripts/screens.sh OUTDIR [BUILD_DIR]
#
# Everything the program writes (settings, registry file, the project) stays
# below OUTDIR/work.
set -euo pipefail
out=${1:?usage: scripts/screens.sh OUTDIR [BUILD_DIR]}
build=${2:-build}
kelopub="$(cd "$build" && pwd)/app/kelopub"
photos=/usr/share/backgrounds/mate/nature

mkdir -p "$out"
out=$(cd "$out" && pwd)
work="$out/work"
rm -rf "$work"
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
rm -f "$out"/{main,image-list,information,colours,mosaic,editor,preview,help,build}.png

project="$work/Nature.prskelo"
mapfile -t pictures < <(find "$photos" -maxdepth 1 -name '*.jpg' | sort | head -n 6)
if ((${#pictures[@]} == 0)); then
  echo "screens.sh: no photographs in $photos (scripts/setup.sh installs them)" >&2
  exit 1
fi
# The author's logo (at most 300 x 150): a strip of the last photograph.
convert "${pictures[-1]}" -resize 240x120^ -gravity center -extent 240x120 "$work/logo.jpg"
"$kelopub" new "$project" --title "Nature" --author "Kelo Demo" --web "https://www.norvane.example/" \
  --copyright "Photographs: the MATE desktop artists" --logo "$work/logo.jpg" \
  --logo-link "https://www.norvane.example/" --logo-hint "Visit Kelo Demo" > /dev/null
"$kelopub" add "$project" "${pictures[@]}" > /dev/null

KELO_SCREENSHOTS="$out" xvfb-run -a -s "-screen 0 1280x900x24" "$kelopub" "$project"

missing=0
for shot in main image-list information colours mosaic editor preview help build; do
  if [[ -s "$out/$shot.png" ]]; then
    echo "$out/$shot.png"
  else
    echo "screens.sh: $shot.png was not written" >&2
    missing=1
  fi
done
rm -f "$out/build-demo.exe"
exit $missing
