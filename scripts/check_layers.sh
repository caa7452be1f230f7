#!/usr/bin/env bash
# Checks the layering of the sources: Qt stays out of the lower layers (only the
# canvas backend and the installed calendar use Qt Gui), and a layer includes
# headers of lower layers only.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
# layer folder, then the folders it may include (besides its own)
rules=(
  "core:"
  "persist:core"
  "package/streams:core persist"
  "imaging:core persist package/streams"
  "page:core persist package/streams imaging"
  "canvas_qt:core persist package/streams imaging page"
  "package:core persist package/streams imaging page"
  "desktop:core persist package/streams imaging page package"
  "setup:core persist package/streams imaging package"
  "data:core persist package/streams imaging page package setup"
  "viewer:core persist package/streams imaging page canvas_qt package desktop setup"
  "app:core persist package/streams imaging page canvas_qt package desktop data"
  "app/commands:core persist package/streams imaging page canvas_qt package desktop data app"
  "app/cli:core persist package/streams imaging page canvas_qt package desktop data app app/commands"
  "app/gui:core persist package/streams imaging page canvas_qt package desktop data app app/commands"
)
all="core persist package/streams imaging page canvas_qt package desktop app app/commands app/cli app/gui setup data viewer"

for rule in "${rules[@]}"; do
  layer=${rule%%:*}
  allowed="$layer ${rule#*:}"
  files=$(find "$layer" -maxdepth 2 \( -name '*.h' -o -name '*.cpp' \) -not -path '*/tests/*' -not -path '*/bench/*' 2>/dev/null || true)
  [ "$layer" = package ] && files=$(echo "$files" | grep -v '^package/streams/' || true)
  # The program's own layers above: app/ holds start-up, settings, the project
  # document and the build; its commands and front ends sit on top of it.
  [ "$layer" = app ] && files=$(echo "$files" | grep -vE '^app/(commands|cli|gui|main)/' || true)
  for f in $files; do
    # Qt in the lower layers: only the canvas backend and the program's own layers may use it.
    if grep -nE '^\s*#\s*include\s*<Q' "$f" >/dev/null && [[ "$f" != canvas_qt/* && "$f" != viewer/* && "$layer" != app* ]]; then
      echo "$f: includes Qt, which this layer must not use"; status=1
    fi
    while IFS= read -r inc; do
      dir=${inc%/*}
      case " $all " in *" $dir "*) ;; *) [ "${dir%%/*}" = package ] || continue ;; esac
      ok=0
      for a in $allowed; do [ "$dir" = "$a" ] && ok=1; done
      if [ $ok = 0 ]; then echo "$f: includes $inc from a higher layer"; status=1; fi
    done < <(grep -ohE '^\s*#\s*include\s*"[^"]+"' "$f" | sed -E 's/.*"([^"]+)".*/\1/')
  done
done
exit $status
