#!/usr/bin/env bash
# Checks the layering of the sources: Qt stays out of the lower layers, and a
# layer includes headers of lower layers only.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
# layer folder, then the folders it may include (besides its own)
rules=(
  "core:"
  "persist:core"
  "streams:core persist"
  "imaging:core persist streams"
  "page:core persist streams imaging"
  "canvas_qt:core persist streams imaging page"
  "package:core persist streams imaging page"
  "desktop:core persist streams imaging page package"
  "setup:core persist streams imaging package"
  "data:core persist streams imaging page package setup"
)
all="core persist streams imaging page canvas_qt package desktop app setup data"

for rule in "${rules[@]}"; do
  layer=${rule%%:*}
  allowed="$layer ${rule#*:}"
  files=$(find "$layer" -maxdepth 2 \( -name '*.h' -o -name '*.cpp' \) -not -path '*/tests/*' -not -path '*/bench/*' 2>/dev/null || true)
  [ "$layer" = package ] && files=$(echo "$files" | grep -v '^streams/' || true)
  for f in $files; do
    # Qt in the lower layers: only the canvas backend may use QtGui.
    if grep -nE '^\s*#\s*include\s*<Q' "$f" >/dev/null && [[ "$f" != canvas_qt/* ]]; then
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
