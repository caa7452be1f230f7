#!/usr/bin/env bash
# Refreshes the desktop's caches of file types and menu entries below PREFIX
# after `make install` or `make uninstall`, so that a double click on a project
# finds the program. (The Debian package needs none of this: the caches' own
# packages refresh them through dpkg triggers.) A cache whose sources are all
# gone is removed, so that an uninstall leaves nothing behind.
#   refresh_desktop.sh PREFIX
set -uo pipefail
share=${1%/}/share

if command -v update-mime-database >/dev/null; then
  if compgen -G "$share/mime/packages/*.xml" >/dev/null; then
    # (Named in the search path, so that it does not warn about a staging folder.)
    XDG_DATA_DIRS="$share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" update-mime-database "$share/mime"
  elif [ -d "$share/mime" ]; then
    # No type is defined here any more: only the generated database is left.
    find "$share/mime" -mindepth 1 -maxdepth 1 ! -name packages -exec rm -rf -- {} +
    rmdir -- "$share/mime/packages" "$share/mime" 2>/dev/null
  fi
fi
if command -v update-desktop-database >/dev/null && [ -d "$share/applications" ]; then
  if compgen -G "$share/applications/*.desktop" >/dev/null; then
    update-desktop-database -q "$share/applications"
  else
    rm -f -- "$share/applications/mimeinfo.cache"
    rmdir -- "$share/applications" 2>/dev/null
  fi
fi
exit 0
