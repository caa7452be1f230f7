#!/usr/bin/env bash
# The desktop of a calendar picture, timed in one run beside the page benchmark
# (compare_render.sh's render-page): kelopub preview of a project's picture and
# the installed calendar's kelo.exe --render of the same picture, at 1920 x 1080
# and 3840 x 2160, each written as PNG and as JPEG (quality 90). To show where
# the time goes it also times what each command does besides drawing: opening
# the project (kelopub show) and reading the installed packages (kelo.exe --info).
#
#   desktop/bench/preview_render.sh [KELOPUB] [RUNS]
set -euo pipefail

kelopub=$(realpath "${1:-build/app/kelopub}")
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

mapfile -t photos < <(ls /usr/share/backgrounds/mate/nature/*.jpg | head -4)
"$kelopub" new "$work/B.prskelo" --title Bench --author Bench >/dev/null
"$kelopub" add "$work/B.prskelo" "${photos[@]}" >/dev/null
"$kelopub" build "$work/B.prskelo" --edition premium -o "$work/setup.exe" >/dev/null
"$work/setup.exe" --silent --target "$work/inst" >/dev/null
kelo="$work/inst/kelo.exe"

# median_ms: the median wall time of a command run $runs times.
source "$(dirname "$(realpath "$0")")/../../bench/timing.sh"

"$kelopub" resize "${photos[0]}" "$work/photo.jpg" --size 1920x1280 --mode cover --quality 92 >/dev/null
printf '%-36s %9s %9s\n' "job (median of $runs runs)" 1920x1080 3840x2160
row() {
  local name=$1
  shift
  local a b
  a=$(median_ms "$@" 1920x1080)
  b=$(median_ms "$@" 3840x2160)
  printf '%-36s %6s ms %6s ms\n' "$name" "$a" "$b"
}
render_page() { "$kelopub" render-page --photo "$work/photo.jpg" -o "$work/rp.png" --size "$1"; }
preview_png() { "$kelopub" preview "$work/B.prskelo" --picture 1 --date 2026-03-15 -o "$work/p.png" --size "$1"; }
preview_jpg() { "$kelopub" preview "$work/B.prskelo" --picture 1 --date 2026-03-15 -o "$work/p.jpg" --size "$1"; }
kelo_png() { "$kelo" --render "$work/k.png" --picture 1 --date 2026-03-15 --size "$1"; }
kelo_jpg() { "$kelo" --render "$work/k.jpg" --picture 1 --date 2026-03-15 --size "$1"; }
show() { "$kelopub" show "$work/B.prskelo"; }
info() { "$kelo" --info; }
row "kelopub render-page (page bench)" render_page
row "kelopub preview -o PNG" preview_png
row "kelopub preview -o JPEG 90" preview_jpg
row "kelo.exe --render PNG" kelo_png
row "kelo.exe --render JPEG 90" kelo_jpg
row "kelopub show (open the project)" show
row "kelo.exe --info (read the packages)" info
