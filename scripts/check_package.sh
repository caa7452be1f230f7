#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it the way a user and
# the archive tools would:
#   - the validators: desktop-file-validate, appstreamcli, update-mime-database
#     (and gio's view of real project and package files), man, lintian (errors
#     fail);
#   - the package's dependencies come from the linked libraries;
#   - the program installed from it (dpkg-deb -x into a scratch root) runs:
#     --version, new, add, show, build, and the built installer lists its
#     script and installs the calendar;
#   - `cmake --install` (make install PREFIX=...) installs the same files;
#   - dpkg installs it into a scratch root and removes it again without a trace.
# Nothing outside a temporary folder is touched: the program runs with a
# scratch home.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scripts=$(cd "$(dirname "$0")" && pwd)
export PATH="$PATH:/usr/sbin:/sbin"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelopub-package.XXXXXX")
# cpack and cmake --install write their manifest into the build folder: keep
# the one of a real `make install` there.
manifest=$build/install_manifest.txt
[ -f "$manifest" ] && cp -p "$manifest" "$tmp/manifest.saved"
restore_manifest() { if [ -f "$tmp/manifest.saved" ]; then mv "$tmp/manifest.saved" "$manifest"; else rm -f "$manifest"; fi; }
trap 'restore_manifest; rm -rf "$tmp"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "building the package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack failed"; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

step "control fields"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# dpkg-shlibdeps names the package of every library the program links.
root=$tmp/root
dpkg-deb -x "$deb" "$root"
# (No early-exiting reader in a pipe here: under pipefail the writer's SIGPIPE
# would fail the step.)
links=$(ldd "$root/usr/bin/kelopub")
for lib in $(readelf -d "$root/usr/bin/kelopub" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
  path=$(awk -v l="$lib" '$1 == l && $2 == "=>" { print $3 }' <<<"$links")
  [ -n "$path" ] || fail "the library $lib is not installed"
  owner=$({ dpkg -S "$path" || dpkg -S "$(readlink -f "$path")"; } 2>/dev/null | sed -n '1s/:.*//p') || true
  [ -n "$owner" ] || fail "no package owns $lib"
  [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] || fail "Depends lacks $owner (for $lib)"
done
app=$root/usr/share/applications/com.norvane.kelopub.desktop
meta=$root/usr/share/metainfo/com.norvane.kelopub.metainfo.xml

step "desktop entry"
desktop-file-validate "$app"
grep -qx 'Exec=kelopub %f' "$app" || fail "the desktop entry does not pass the file as %f"

step "AppStream metainfo"
appstreamcli validate --no-net --pedantic "$meta"
version=$("$root/usr/bin/kelopub" --version)
[ "$version" = "kelopub $(dpkg-deb -f "$deb" Version)" ] || fail "package version differs from \"$version\""
grep -q "<release version=\"${version#kelopub }\"" "$meta" || fail "the metainfo has no release ${version#kelopub }"
for shot in main preview build; do
  grep -qE "<image>[^<]*/$shot\.png</image>" "$meta" || fail "the metainfo does not show $shot.png"
done

step "man page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$root/usr/share/man/man1/kelopub.1.gz" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || { echo "$warnings"; fail "the man page renders with warnings"; }
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/kelopub.1.gz")
grep -q 'EXIT STATUS' <<<"$page" || fail "the man page does not render"

step "icons"
for png in "$root"/usr/share/icons/hicolor/*/apps/kelopub.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  # width and height of the PNG header, big-endian at bytes 16 and 20
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "${w}x${h}" = "$size" ] || fail "$png is ${w}x${h}, not $size"
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/kelopub.svg" ] || fail "no scalable icon"

step "lintian"
lintian --fail-on error "$deb" | tee "$tmp/lintian.log" || fail "lintian found errors"

step "the installed program"
home=$tmp/home
mkdir -p "$home"
run() { env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home" "$root/usr/bin/kelopub" "$@"; }
cd "$tmp"
run new Test.prskelo --title "Test Calendar" --author "Ann"
run add Test.prskelo "$root/usr/share/icons/hicolor/256x256/apps/kelopub.png" --resize none
shown=$(run show Test.prskelo)
grep -q '^pictures: 1$' <<<"$shown" || fail "the picture was not added"
run build Test.prskelo --edition basic -o Test.exe
chmod +x Test.exe
script=$(./Test.exe --list)
grep -q 'kelo.exe' <<<"$script" || fail "the built installer does not list its script"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  ./Test.exe --silent --target "$tmp/installed" >/dev/null || fail "the built installer does not install"


step "file types"
mkdir -p "$tmp/mime/packages"
cp "$root/usr/share/mime/packages/kelopub.xml" "$tmp/mime/packages/"
cp /usr/share/mime/packages/freedesktop.org.xml "$tmp/mime/packages/"
XDG_DATA_DIRS=$tmp update-mime-database "$tmp/mime" 2>"$tmp/mime.log" || { cat "$tmp/mime.log"; fail "update-mime-database failed"; }
[ -s "$tmp/mime.log" ] && { cat "$tmp/mime.log"; fail "update-mime-database complained"; }
# What a file manager sees in the files just made: the name tells projects
# from packages, and a container file named neither way is still known by its
# first four bytes.
cp Test.prskelo "$tmp/Test"
for pair in "Test.prskelo:project" "installed/Pictures/Test Calendar by Ann.wfp:package" "Test:container"; do
  file=$tmp/${pair%:*}
  [ -f "$file" ] || fail "no $file"
  type=$(XDG_DATA_HOME=$tmp/none XDG_DATA_DIRS=$tmp gio info -a standard::content-type "$file" | sed -n 's/.*content-type: //p')
  [ "$type" = "application/x-kelopub-${pair##*:}" ] || fail "${pair%:*} is seen as \"$type\""
done

step "make install installs the same tree, and make uninstall removes it"
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
cp "$manifest" "$tmp/installed.txt"
(cd "$root/usr" && find . -type f | sort) >"$tmp/deb.files"
(cd "$prefix" && find . -type f | sort) >"$tmp/install.files"
diff "$tmp/deb.files" "$tmp/install.files" || fail "make install and the package install different files"
"$scripts/refresh_desktop.sh" "$prefix" >/dev/null 2>&1
[ -f "$prefix/share/mime/mime.cache" ] || fail "the file types were not registered below $prefix"
"$scripts/uninstall.sh" "$tmp/installed.txt" "$prefix" >/dev/null
left=$(cd "$prefix" && find . -mindepth 1)
[ -z "$left" ] || { echo "$left"; fail "make uninstall left files behind"; }

step "dpkg installs and removes it without a trace"
sys=$tmp/sys
mkdir -p "$sys/var/lib/dpkg/info" "$sys/var/lib/dpkg/updates" "$sys/var/lib/dpkg/triggers"
touch "$sys/var/lib/dpkg/status" "$sys/var/lib/dpkg/available"
asroot=()
[ "$(id -u)" = 0 ] || asroot=(fakeroot)
# The libraries it depends on are not in the scratch root: dpkg warns and goes on.
dpkgr() {
  "${asroot[@]}" dpkg --root="$sys" --log=/dev/null --force-not-root --force-depends "$@" >"$tmp/dpkg.log" 2>&1 ||
    { cat "$tmp/dpkg.log"; fail "dpkg $1 failed"; }
}
dpkgr --install "$deb"
[ -x "$sys/usr/bin/kelopub" ] || fail "dpkg did not install the program"
dpkgr --purge kelopub
left=$(cd "$sys" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg' \
       -not -path './var/lib/dpkg/*')
left+=$(cd "$sys" && find var/lib/dpkg -name 'kelopub.*')
[ -z "$left" ] || { echo "$left"; fail "removing the package left files behind"; }

echo "package checks passed: $(basename "$deb")"
