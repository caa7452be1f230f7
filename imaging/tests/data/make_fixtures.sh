#!/usr/bin/env bash
# Regenerates the picture fixtures of the imaging tests from synthetic patterns.
# Needs Debian's imagemagick, python3-pil and python3-numpy (not needed to run
# the tests: the files it writes are committed).
#
# quad: 16 x 12, quadrants red (top left), green (top right), blue (bottom
# left), white (bottom right). checker: 16 x 12 black and white 4 x 4 squares.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

/usr/bin/python3 - "$tmp" <<'PY'
import sys
from PIL import Image
tmp = sys.argv[1]
quad = Image.new("RGB", (16, 12))
for y in range(12):
    for x in range(16):
        quad.putpixel((x, y), [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)][(y >= 6) * 2 + (x >= 8)])
quad.save(f"{tmp}/quad.png")
checker = Image.new("L", (16, 12))
for y in range(12):
    for x in range(16):
        checker.putpixel((x, y), 255 if (x // 4 + y // 4) % 2 else 0)
checker.save(f"{tmp}/checker.png")
# RGBA: the bottom-right quadrant fully transparent, the bottom-left half transparent.
rgba = quad.convert("RGBA")
for y in range(6, 12):
    for x in range(16):
        r, g, b, _ = rgba.getpixel((x, y))
        rgba.putpixel((x, y), (r, g, b, 0 if x >= 8 else 128))
rgba.save(f"{tmp}/quad_rgba.png")
# Stored sideways with the camera's "turn 90 degrees clockwise" orientation.
exif = Image.Exif()
exif[0x0112] = 6
quad.save("orient6.jpg", quality=95, exif=exif.tobytes())
quad.save("quad_progressive.jpg", quality=95, progressive=True)
for size, colour in [(16, (255, 0, 0)), (32, (0, 255, 0)), (48, (0, 0, 255)), (256, (255, 255, 255))]:
    Image.new("RGBA", (size, size), colour + (255,)).save(f"{tmp}/solid{size}.png")
quad.convert("P").save("quad_8.bmp")
PY

convert "$tmp/quad.png" -quality 95 quad.jpg
convert "$tmp/quad.png" -colorspace Gray -quality 95 quad_gray.jpg
convert "$tmp/quad.png" -colorspace CMYK -quality 95 quad_cmyk.jpg
convert "$tmp/quad.png" -type Palette PNG8:quad_palette.png
convert "$tmp/quad.png" -transparent white -type PaletteAlpha PNG8:quad_palette_trns.png
convert "$tmp/checker.png" -type Bilevel -depth 1 PNG:checker_gray1.png
convert "$tmp/quad.png" -colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16 PNG:quad_gray16.png
convert "$tmp/quad.png" -depth 16 PNG48:quad_rgb16.png
convert "$tmp/quad.png" -interlace PNG PNG24:quad_interlaced.png
cp "$tmp/quad_rgba.png" quad_rgba.png
convert "$tmp/checker.png" -type Bilevel BMP3:checker_1.bmp
convert "$tmp/quad.png" -colors 16 BMP3:quad_4.bmp
convert "$tmp/quad.png" -type Palette -compress RLE BMP3:quad_8_rle.bmp
convert "$tmp/quad.png" -define bmp:subtype=RGB565 BMP:quad_16.bmp
convert "$tmp/quad.png" -type TrueColor BMP3:quad_24.bmp
convert "$tmp/quad_rgba.png" -type TrueColorAlpha BMP:quad_32.bmp
convert "$tmp/solid16.png" "$tmp/solid32.png" "$tmp/solid48.png" "$tmp/solid256.png" sizes.ico
