#!/usr/bin/env bash
# End to end: a Premium calendar installer built by kelopub and installed by
# its own setup program into a temporary folder; the installed kelo.exe and
# kelopub's preview draw the same picture on the same date with the same pixels.
#
#   render_match.sh KELOPUB PHOTO...
set -euo pipefail
kelopub=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

"$kelopub" new "$work/Cal.prskelo" --title "Match" --author "Tester" >/dev/null
"$kelopub" add "$work/Cal.prskelo" "$@" >/dev/null
"$kelopub" build "$work/Cal.prskelo" --edition premium -o "$work/setup.exe" >/dev/null
"$work/setup.exe" --silent --target "$work/installed" >/dev/null

for picture in 1 2; do
  for size in 1280x720 800x600; do
    "$work/installed/kelo.exe" --render "$work/kelo.png" --size "$size" --date 2024-02-29 --picture "$picture" >/dev/null
    "$kelopub" preview "$work/Cal.prskelo" --look premium --picture "$picture" --size "$size" --date 2024-02-29 \
      -o "$work/preview.png" >/dev/null
    if ! cmp -s "$work/kelo.png" "$work/preview.png"; then
      echo "picture $picture at $size: kelo.exe --render and kelopub preview differ"
      exit 1
    fi
  done
done
# The clickable days agree too, and carry the date.
"$work/installed/kelo.exe" --render "$work/kelo.png" --size 1280x720 --date 2024-02-29 --picture 1 --hits >"$work/kelo.hits"
"$kelopub" preview "$work/Cal.prskelo" --picture 1 --size 1280x720 --date 2024-02-29 -o "$work/p.png" --hits >"$work/preview.hits"
cmp "$work/kelo.hits" "$work/preview.hits"
grep -q "calendar_day 20240229" "$work/kelo.hits"
[ "$(grep -c calendar_day "$work/kelo.hits")" = 29 ]
# A failed render writes nothing and says so.
if "$work/installed/kelo.exe" --render "$work/none.png" --picture 99 2>/dev/null; then exit 1; fi
[ ! -e "$work/none.png" ]
echo "kelo.exe and kelopub preview draw the same desktops"
