#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a Release binary and starts the calendar. Without a display it runs
# the calendar for a few seconds on a virtual X display and saves a screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target ondrel -j "$(nproc)"
program="$build/app/ondrel"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

# No display: show it working on a virtual one.
shot="${ONDREL_SCREENSHOT:-$root/build/ondrel-screenshot.png}"
work=$(mktemp -d)
cleanup() { kill "${app:-}" "${wm:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
openbox --startup "touch $work/wm-ready" >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done
# A wallpaper, so the see-through background has something to show.
hsetroot -add '#1d4e89' -add '#6aa84f' -gradient 135 >/dev/null 2>&1 || true
cp "$program" "$work/ondrel"
(cd "$work" && exec ./ondrel) &
app=$!
sleep 4
import -window root "$shot"
echo "Ondrel ran on the virtual display $DISPLAY; screenshot: $shot"
