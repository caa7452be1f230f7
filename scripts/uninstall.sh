#!/usr/bin/env bash
# Removes what `make install` installed: the files listed in CMake's install
# manifest; then refreshes the desktop caches below PREFIX (which drops them
# when nothing else is left in them) and removes the folders that became empty,
# up to (not including) PREFIX. Files outside PREFIX are never touched.
#   uninstall.sh INSTALL_MANIFEST PREFIX
set -euo pipefail
manifest=$1
prefix=${2%/}
if [ ! -f "$manifest" ]; then
  echo "uninstall: no $manifest; nothing was installed from this build folder" >&2
  exit 1
fi
[ -n "$prefix" ] || { echo "uninstall: PREFIX must not be /" >&2; exit 1; }

folders=()
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  case "$file" in
    "$prefix"/*) ;;
    *) echo "uninstall: skipping $file, which is outside $prefix" >&2; continue ;;
  esac
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
  folders+=("$(dirname -- "$file")")
done <"$manifest"

"$(dirname -- "$0")/refresh_desktop.sh" "$prefix"

# Deepest folders first, so that a parent is empty when its turn comes.
if [ ${#folders[@]} -gt 0 ]; then
  while IFS= read -r dir; do
    while [ "$dir" != "$prefix" ] && [[ "$dir" == "$prefix"/* ]] && rmdir -- "$dir" 2>/dev/null; do
      dir=$(dirname -- "$dir")
    done
  done < <(printf '%s\n' "${folders[@]}" | sort -u -r)
fi
rm -f -- "$manifest"
