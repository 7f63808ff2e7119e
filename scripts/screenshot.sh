#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's picture: the calendar floating on a wallpaper drawn by
# this script, on a virtual X display with the openbox window manager, on a
# fixed day of May with a few entries, so the picture comes out the same.
#
#   scripts/screenshot.sh [PROGRAM [OUTPUT]]
#
# PROGRAM defaults to a Release build in build/release (built when missing),
# OUTPUT to docs/screenshot.png. Needs Xvfb, openbox, hsetroot, ImageMagick,
# faketime, xdotool and iconv (scripts/setup.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-}
output=${2:-$root/docs/screenshot.png}
width=960 height=640
when="2026-05-12 10:15:30" # a Tuesday; Golden Week's holidays on the page

for tool in Xvfb openbox hsetroot convert import faketime xdotool iconv; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
if [ -z "$program" ]; then
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DONDREL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target ondrel -j "$(nproc)" >/dev/null
  program="$build/app/ondrel"
fi

work=$(mktemp -d)
cleanup() {
  for pid in ${app:-} ${wm:-} ${xvfb:-}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A sky going from blue to the warm light of evening, soft clouds, two hills.
convert -size ${width}x${height} gradient:'#7fb2e0'-'#f6dfb8' \
  \( -size ${width}x${height} -seed 3 plasma:fractal -blur 0x28 -colorspace gray -auto-level \) \
  -compose softlight -composite \
  -fill '#8fae95' -draw "ellipse 180,720 440,200 0,360" \
  -fill '#6f9179' -draw "ellipse 780,740 500,220 0,360" \
  "$work/wallpaper.png"

# The program keeps its file beside itself: a copy in the work directory,
# with its place and size, an outing and two marked days; the national
# holidays of Golden Week come from the program itself.
cp "$program" "$work/ondrel"
iconv -f UTF-8 -t CP932 > "$work/ONDREL.INI" <<'EOF'
[Position & Size Seting]
IniCheckFlag=1
Minimized=0
WinPosX=190
WinPosY=110
WinPosW=580
WinPosH=420
[Option Seting]
IniCheckFlag=1
[Month5]
5=00 公園で凧揚げ
15=01 打ち合わせ
27=01 誕生日
EOF
sed -i 's/$/\r/' "$work/ONDREL.INI"

Xvfb -displayfd 3 -screen 0 ${width}x${height}x24 -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR XDG_SESSION_TYPE
hsetroot -fill "$work/wallpaper.png" >/dev/null
openbox --sm-disable --startup "touch $work/wm-ready" >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done

(cd "$work" && HOME="$work" exec faketime -f "@$when" ./ondrel >/dev/null 2>&1) &
app=$!
xdotool search --sync --onlyvisible --name '^Ondrel$' >/dev/null
sleep 2.5 # the first tick puts the date title up; the page settles

# Today's number blinks with the clock: take the picture in a second that
# shows it in today's colour (magenta).
for _ in 1 2 3; do
  import -window root "$work/shot.png"
  lit=$(convert "$work/shot.png" -fill black +opaque 'rgb(255,0,255)' \
    -fill white -opaque 'rgb(255,0,255)' -format '%[fx:mean>0]' info:)
  [ "$lit" = 1 ] && break
  sleep 1
done
mkdir -p "$(dirname "$output")"
convert "$work/shot.png" -strip "$output"
echo "screenshot: $output"
