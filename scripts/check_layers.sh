#!/usr/bin/env bash
# Checks the layering of the sources and of the link graph: a layer includes
# headers of lower layers only, its library links lower layers only, and Qt
# stays out of every layer but the canvas backend and the programs with windows
# (neither the includes nor the link graph of any other layer reach it).
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
fail() { echo "$1"; status=1; }

# layer folder, then the folders it may use (besides its own)
rules=(
  "core:"
  "persist:core"
  "streams:core persist"
  "testing:core persist streams imaging"
  "imaging:core persist streams"
  "page:core persist streams imaging"
  "canvas_qt:core persist streams imaging page"
  "package:core persist streams imaging page"
  "desktop:core persist streams imaging page package"
  "setup:core persist streams imaging package"
  "data:core persist streams imaging page package setup"
  "app:core persist streams imaging page canvas_qt package desktop data"
  "viewer:core persist streams imaging page canvas_qt package desktop data"
  "fuzz:core persist streams imaging page package desktop setup data app testing"
)
# The layers whose own code may use Qt.
qt_layers="canvas_qt app viewer"

all=""
for rule in "${rules[@]}"; do all="$all ${rule%%:*}"; done
allowed_for() {
  local rule
  for rule in "${rules[@]}"; do
    if [ "${rule%%:*}" = "$1" ]; then echo "$1 ${rule#*:}"; return; fi
  done
}
contains() { case " $1 " in *" $2 "*) return 0 ;; esac; return 1; }

# Every folder with code is a layer named above.
for dir in */; do
  dir=${dir%/}
  case "$dir" in build* | cmake | dist | scripts) continue ;; esac
  if find "$dir" \( -name '*.cpp' -o -name '*.h' \) -print -quit | grep -q . && ! contains "$all" "$dir"; then
    fail "$dir/: a folder with code that no layer rule covers"
  fi
done

# --- includes
for rule in "${rules[@]}"; do
  layer=${rule%%:*}
  [ -d "$layer" ] || continue
  allowed=$(allowed_for "$layer")
  files=$(find "$layer" \( -name '*.h' -o -name '*.cpp' \) -not -path '*/tests/*' -not -path '*/bench/*' \
    -not -path '*/corpus/*' | sort)
  for f in $files; do
    if grep -nE '^\s*#\s*include\s*<Q' "$f" >/dev/null && ! contains "$qt_layers" "$layer"; then
      fail "$f: includes Qt, which this layer must not use"
    fi
    while IFS= read -r inc; do
      top=${inc%%/*}
      [ "$top" != "$inc" ] || continue      # a header beside the file
      contains "$all" "$top" || continue     # a system or generated header
      contains "$allowed" "$top" || fail "$f: includes $inc from a higher layer"
    done < <(grep -ohE '^\s*#\s*include\s*"[^"]+"' "$f" | sed -E 's/.*"([^"]+)".*/\1/')
  done
done

# --- link dependencies, read from the CMake files: kelo_layer(NAME kelo_X DEPS ...)
# and target_link_libraries(...). A layer's library target is kelo_<folder>.
declare -A deps=()    # target -> its direct link dependencies
declare -A folder=()  # layer library target -> its folder
for rule in "${rules[@]}"; do folder[kelo_${rule%%:*}]=${rule%%:*}; done
while IFS= read -r cmake; do
  text=$(sed -E 's/#.*//' "$cmake" | tr '\n' ' ')
  while IFS= read -r call; do
    [ -n "$call" ] || continue
    args=$(echo "$call" | sed -E 's/^[a-z_]+\(//; s/\)$//')
    if [[ "$call" == kelo_layer* ]]; then
      target=$(echo "$args" | sed -nE 's/.*NAME ([^ ]+).*/\1/p')
      list=$(echo " $args " | grep -q ' DEPS ' && echo "$args" | sed -E 's/.* DEPS //; s/ TEST_DEPS.*//' || true)
    else
      target=$(echo "$args" | awk '{print $1}')
      list=$(echo "$args" | cut -d' ' -f2- | sed -E 's/\b(PRIVATE|PUBLIC|INTERFACE)\b//g')
    fi
    deps[$target]="${deps[$target]:-} $list"
  done < <(echo "$text" | grep -oE '(kelo_layer|target_link_libraries)\([^)]*\)' || true)
done < <(find . -name CMakeLists.txt -not -path './build*' | sort)

# The targets a target links, directly or through others.
closure() {
  local queue=("$1") seen=" " t d
  while [ ${#queue[@]} -gt 0 ]; do
    t=${queue[0]}
    queue=("${queue[@]:1}")
    for d in ${deps[$t]:-}; do
      contains "$seen" "$d" && continue
      seen="$seen$d "
      queue+=("$d")
    done
  done
  echo "$seen"
}

for target in "${!folder[@]}"; do
  [ -n "${deps[$target]+set}" ] || continue
  layer=${folder[$target]}
  allowed=$(allowed_for "$layer")
  for d in ${deps[$target]}; do
    [ -n "${folder[$d]:-}" ] || continue
    contains "$allowed" "${folder[$d]}" || fail "$layer: its library links $d, a higher layer"
  done
  if ! contains "$qt_layers" "$layer"; then
    for d in $(closure "$target"); do
      case "$d" in Qt*) fail "$layer: its library pulls in $d" ;; esac
    done
  fi
done
# The setup program an installer carries never links Qt (the installed
# calendar does, and the setup program checks its libraries before installing).
for program in kelo_setup_program; do
  [ -n "${deps[$program]+set}" ] || continue
  for d in $(closure "$program"); do
    case "$d" in Qt* | kelo_canvas_qt) fail "$program: links $d" ;; esac
  done
done

exit $status
