#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: packages already
# installed are skipped, and `apt-get update` runs only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build make pkg-config ccache
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # libraries
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libpugixml-dev libdeflate-dev
  # user interface
  qt6-base-dev libgl-dev
  # fonts that stand in for Tahoma and Arial
  fonts-liberation fonts-dejavu-core fontconfig
  # a real X server for window tests
  xvfb xauth xdotool
  # photographs for the demo calendar of `make run`
  mate-backgrounds
  # the Debian package and its validators: PNG icons drawn from the SVG, library
  # dependencies, desktop entry, AppStream, MIME types, man page, lintian
  librsvg2-bin dpkg-dev fakeroot desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db groff-base lintian
  # the installed calendar's wallpaper test: gsettings and the GNOME desktop schemas
  gsettings-desktop-schemas
  # the peer tool the page rendering benchmark is measured beside (desktop/bench)
  imagemagick
  # the benchmarks' peers and timers (imaging/bench, bench/): libvips, the bare
  # libjpeg codec tools, hyperfine, GNU time for peak memory, bc, gzip
  libvips-tools libjpeg-turbo-progs hyperfine time bc gzip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
