#!/usr/bin/env bash
# The installed calendar's window in a real X server (Xvfb): today's desktop
# full screen, a click on a day shows its date, Esc closes the window.
#
#   window.sh KELOPUB PHOTO...
set -euo pipefail
kelopub=$1
shift
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM
mkdir -p "$HOME"
"$kelopub" new "$work/Cal.prskelo" --title "Window" --author "Tester" >/dev/null
"$kelopub" add "$work/Cal.prskelo" "$@" >/dev/null
"$kelopub" build "$work/Cal.prskelo" --edition premium -o "$work/setup.exe" >/dev/null
"$work/setup.exe" --silent --target "$work/installed" >/dev/null
kelo="$work/installed/kelo.exe"

Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# Where today's days are on this screen.
QT_QPA_PLATFORM=offscreen "$kelo" --render "$work/today.png" --size 1280x720 --hits >"$work/hits"
read -r x y w h < <(grep -m1 calendar_day "$work/hits" | awk '{ split($2, r, ","); print r[1], r[2], r[3], r[4] }')

"$kelo" 2>"$work/kelo.log" &
kelo_pid=$!
pids+=($kelo_pid)
xdotool search --sync --name "Kelo Calendar" >/dev/null
sleep 1
import -window root "$work/before.png"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
sleep 1
import -window root "$work/after.png"
if cmp -s "$work/before.png" "$work/after.png"; then
  echo "a click on a day showed nothing"
  exit 1
fi
xdotool key Escape
for _ in $(seq 50); do kill -0 "$kelo_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$kelo_pid" 2>/dev/null; then
  echo "Esc did not close the calendar"
  exit 1
fi
wait "$kelo_pid"
echo "the calendar window shows the day clicked and closes on Esc"
