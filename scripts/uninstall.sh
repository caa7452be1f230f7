#!/usr/bin/env bash
# Removes what `make install` installed: the files of the list kept by
# `make install` (CMake's manifest: paths below PREFIX, without DESTDIR); then
# refreshes the desktop caches below PREFIX (which drops them when nothing else
# is left in them) and removes the folders that became empty, up to (not
# including) PREFIX. Files outside PREFIX are never touched.
#   uninstall.sh INSTALLED_FILES PREFIX [DESTDIR]
set -euo pipefail
list=$1
prefix=${2%/}
destdir=${3:-}
destdir=${destdir%/}
if [ ! -f "$list" ]; then
  echo "uninstall: no $list; nothing was installed from this build folder" >&2
  exit 1
fi
[ -n "$prefix" ] || { echo "uninstall: PREFIX must not be /" >&2; exit 1; }
root=$destdir$prefix

folders=()
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  # Some CMake versions write the DESTDIR into the manifest, others do not.
  [ -n "$destdir" ] && [[ "$file" == "$destdir"/* ]] && file=${file#"$destdir"}
  case "$file" in
    "$prefix"/*) ;;
    *) echo "uninstall: skipping $file, which is outside $prefix" >&2; continue ;;
  esac
  file=$destdir$file
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
  folders+=("$(dirname -- "$file")")
done <"$list"

"$(dirname -- "$0")/refresh_desktop.sh" "$root"

# Deepest folders first, so that a parent is empty when its turn comes.
if [ ${#folders[@]} -gt 0 ]; then
  while IFS= read -r dir; do
    while [ "$dir" != "$root" ] && [[ "$dir" == "$root"/* ]] && rmdir -- "$dir" 2>/dev/null; do
      dir=$(dirname -- "$dir")
    done
  done < <(printf '%s\n' "${folders[@]}" | sort -u -r)
fi
rm -f -- "$list"
