#!/usr/bin/env bash
# The commands that take time, side by side with what they compare with, in
# one interleaved run (bench/timing.sh):
#
#   add       `kelopub add` of 12 camera photos (4000 x 3000 and 6000 x 4000)
#             to 1920 x 1280, against libvips making the same resizes one
#             photo after another with two threads
#   add1      the import of one 6000 x 4000 photo, against libvips (peak memory)
#   build48   `kelopub build --edition premium` of a project of 48 pictures,
#             against `gzip -9` of the project file
#   build50   the same of 50 pictures (peak memory against the project's size)
#   set       `kelopub set PROJECT --title` against `cp` of the project file
#   show      `kelopub show` of the same project (loading it; no peer)
#
#   bench/compare_commands.sh [KELOPUB] [RUNS]
#
# KELOPUB defaults to build/app/kelopub. The photos are made once, by
# upscaling Debian's mate-backgrounds nature pictures (scripts/setup.sh
# installs them) with vips into a temporary folder. Needs libvips-tools, gzip,
# bc and time (measuring only; nothing in the build or the tests uses them).
set -euo pipefail

here=$(dirname "$(realpath "$0")")
kelopub=$(realpath "${1:-build/app/kelopub}")
runs=${2:-5}
source "$here/timing.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME" "$work/photos" "$work/vips"

# Camera-sized photos: every other one 6000 x 4000, the others 4000 x 3000.
i=0
for f in /usr/share/backgrounds/mate/nature/*.jpg; do
  i=$((i + 1))
  if ((i % 2)); then w=4000 h=3000; else w=6000 h=4000; fi
  sw=$(vipsheader -f width "$f") sh=$(vipsheader -f height "$f")
  vips resize "$f" "$work/photos/p$(printf %02d $i).jpg[Q=92]" "$(echo "$w / $sw" | bc -l)" \
    --vscale "$(echo "$h / $sh" | bc -l)" --kernel cubic
done
photos=("$work"/photos/*.jpg)
((${#photos[@]} == 12)) || { echo "expected 12 photos in /usr/share/backgrounds/mate/nature" >&2; exit 1; }

# libvips: the same resizes (to 1920 x 1280, Lanczos, quality 80), one after another, two threads each.
vips_script=$work/vips.sh
{
  echo "export VIPS_CONCURRENCY=2"
  for p in "${photos[@]}"; do
    w=$(vipsheader -f width "$p") h=$(vipsheader -f height "$p")
    echo "vips resize $p $work/vips/$(basename "$p")[Q=80] $(echo "1920 / $w" | bc -l) --vscale $(echo "1280 / $h" | bc -l) --kernel lanczos3"
  done
} >"$vips_script"
big=$work/photos/p02.jpg
bw=$(vipsheader -f width "$big") bh=$(vipsheader -f height "$big")

# The projects: 48 and 50 pictures imported at the highest quality.
"$kelopub" new "$work/empty.prskelo" --title Bench --author Bench >/dev/null
cp "$work/empty.prskelo" "$work/p48.prskelo"
for _ in 1 2 3 4; do
  "$kelopub" add "$work/p48.prskelo" "${photos[@]}" --resize 1920x1280 --compress uncompressed >/dev/null
done
cp "$work/p48.prskelo" "$work/p50.prskelo"
"$kelopub" add "$work/p50.prskelo" "${photos[@]:0:2}" --resize 1920x1280 --compress uncompressed >/dev/null
echo "projects: 48 pictures $(stat -c %s "$work/p48.prskelo") bytes, 50 pictures $(stat -c %s "$work/p50.prskelo") bytes"

timing_add add "cp $work/empty.prskelo $work/add.prskelo && $kelopub add $work/add.prskelo ${photos[*]} --resize 1920x1280"
timing_add vips-add "bash $vips_script"
timing_add add1 "cp $work/empty.prskelo $work/add1.prskelo && $kelopub add $work/add1.prskelo $big --resize 1920x1280"
timing_add vips-add1 "VIPS_CONCURRENCY=2 vips resize $big $work/vips/one.jpg[Q=80] $(echo "1920 / $bw" | bc -l) --vscale $(echo "1280 / $bh" | bc -l) --kernel lanczos3"
timing_add build48 "$kelopub build $work/p48.prskelo --edition premium -o $work/p48.run --force"
timing_add gzip48 "gzip -9 -c $work/p48.prskelo >$work/p48.gz"
timing_add build50 "$kelopub build $work/p50.prskelo --edition premium -o $work/p50.run --force"
timing_add set "$kelopub set $work/p50.prskelo --title Bench"
timing_add cp "cp $work/p50.prskelo $work/copy.prskelo"
timing_add show "$kelopub show $work/p50.prskelo >/dev/null"
timing_run "$runs" 1

echo
timing_ratio add vips-add
timing_ratio add1 vips-add1
timing_ratio build48 gzip48
timing_ratio set cp
printf "build50 peak memory: %.1f MB for a %.1f MB project (%.1f MB above it)\n" \
  "$(echo "${TIMING_KB[build50]} / 1024" | bc -l)" "$(echo "$(stat -c %s "$work/p50.prskelo") / 1048576" | bc -l)" \
  "$(echo "(${TIMING_KB[build50]} * 1024 - $(stat -c %s "$work/p50.prskelo")) / 1048576" | bc -l)"
