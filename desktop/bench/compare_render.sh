#!/usr/bin/env bash
# The desktop preview job beside ImageMagick, in one run: a 1920 x 1280 photo
# drawn as a desktop of 1920 x 1080 and of 3840 x 2160 whose task bar takes the
# bottom 40 (80) pixels, written as a JPEG of quality 90.
#
#   desktop/bench/compare_render.sh [KELOPUB] [RUNS]
#
# kelopub renders the carried default layout (photo cover-scaled with the page's
# Lanczos kernel, the translucent calendar strip over the work area's right
# edge, the month title relief and ten controls); ImageMagick composes the same
# job's essentials (the photo cover-scaled with its Lanczos filter and the
# translucent strip). Needs Debian's imagemagick (scripts/setup.sh installs it).
# Prints each tool's median wall time and the ratio.
set -euo pipefail

kelopub=$(realpath "${1:-build/app/kelopub}")
runs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# Debian's own convert, not a wrapper that may come first on the PATH.
convert=/usr/bin/convert

# The photo: one of Debian's backgrounds, made 1920 x 1280 by the program itself.
source_photo=$(ls /usr/share/backgrounds/mate/nature/*.jpg | head -1)
"$kelopub" resize "$source_photo" "$work/photo.jpg" --size 1920x1280 --mode cover --quality 92 >/dev/null

# median_ms: the median wall time of a command run $runs times.
source "$(dirname "$(realpath "$0")")/../../bench/timing.sh"

printf '%-11s %10s %12s %8s\n' screen kelopub imagemagick ratio
for screen in 1920x1080 3840x2160; do
  w=${screen%x*}
  h=${screen#*x}
  bar=$((h / 27))                      # 40 pixels at 1080 lines
  strip=$((w * 75 / 1920))             # the calendar strip's width
  ours=$(median_ms "$kelopub" render-page --photo "$work/photo.jpg" --size "$screen" \
    --work-area "0,0,$w,$((h - bar))" -o "$work/kelo.jpg")
  theirs=$(median_ms "$convert" "$work/photo.jpg" -filter Lanczos -resize "${screen}^" -gravity center \
    -extent "$screen" \( -size "${strip}x$((h - bar))" xc:"rgba(51,51,51,0.25)" \) -gravity northeast \
    -geometry +0+0 -composite -quality 90 "$work/im.jpg")
  printf '%-11s %8s ms %10s ms %8s\n' "$screen" "$ours" "$theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
done
