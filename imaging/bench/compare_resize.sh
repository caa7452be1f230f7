#!/usr/bin/env bash
# The import job side by side with other tools, in one run: a 4000 x 3000
# camera-like JPEG stretched to 1920 x 1280 with a Lanczos filter and written as
# a JPEG of quality 80.
#
#   imaging/bench/compare_resize.sh [KELOPUB] [RUNS]
#
# KELOPUB defaults to build/app/kelopub. Needs Debian's imagemagick,
# python3-pil, python3-numpy, libvips-tools and libjpeg-turbo-progs (measuring
# only; nothing in the build or the tests uses them). The tools run interleaved
# (bench/timing.sh); prints each tool's median time and peak memory and its
# time relative to the codec alone (djpeg + cjpeg).
set -euo pipefail

kelopub=$(realpath "${1:-build/app/kelopub}")
runs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The photo: smooth colour fields, blurred texture and sensor-like noise.
/usr/bin/python3 - "$work/photo.jpg" <<'PY'
import sys
import numpy as np
from PIL import Image
W, H = 4000, 3000
rng = np.random.default_rng(1)
y, x = np.mgrid[0:H, 0:W].astype(np.float32)
img = np.stack([128 + 100 * np.sin(x / 300) * np.cos(y / 400),
                128 + 90 * np.sin((x + y) / 500),
                128 + 80 * np.cos(np.hypot(x - 2000, y - 1500) / 200)], -1)
coarse = rng.normal(0, 40, (H // 4, W // 4, 3)).astype(np.float32)
texture = np.asarray(Image.fromarray(np.clip(coarse + 128, 0, 255).astype(np.uint8)).resize((W, H), Image.BICUBIC),
                     np.float32) - 128
img = img + texture * 0.6 + rng.normal(0, 6, (H, W, 3))
Image.fromarray(np.clip(img, 0, 255).astype(np.uint8)).save(sys.argv[1], quality=92, subsampling=2)
PY

cat >"$work/pillow.py" <<'PY'
import sys
from PIL import Image
Image.open(sys.argv[1]).resize((1920, 1280), Image.LANCZOS).save(sys.argv[2], quality=80)
PY

in="$work/photo.jpg"
source "$(dirname "$(realpath "$0")")/../../bench/timing.sh"
timing_add codec "djpeg $in | cjpeg -quality 80 > $work/codec.jpg"
timing_add kelopub "$kelopub resize $in $work/kelo.jpg --size 1920x1280 --quality 80"
timing_add libvips "vips resize $in $work/vips.jpg[Q=80] 0.48 --vscale 0.42667 --kernel lanczos3"
timing_add pillow "/usr/bin/python3 $work/pillow.py $in $work/pillow.jpg"
timing_add imagemagick "/usr/bin/convert $in -filter Lanczos -resize 1920x1280! -quality 80 $work/im.jpg"
timing_run "$runs" 2

echo
for tool in kelopub libvips pillow imagemagick; do timing_ratio "$tool" codec; done
