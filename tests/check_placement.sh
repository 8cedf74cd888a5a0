#!/usr/bin/env bash
# The window's whole frame, title bar included, lies inside the available
# area on a desktop with a window manager (openbox on a free Xvfb display),
# measured from outside: the client's place and size as the X server has them
# and the frame's extents as the window manager sets them. Where the framed
# window fits, the client keeps its designed size (862 x 613 at scale 1) and,
# where it fits there, opens at 235, 220; where it is larger, the frame
# starts at the area's corner and is as large as the area along that side.
# Usage: check_placement.sh PROGRAM WIDTHxHEIGHT SCALE DPI
# SCALE goes to QT_SCALE_FACTOR, DPI to the X resources' Xft.dpi.
set -uo pipefail
source "$(dirname "$0")/rerun_in_xvfb.sh" "${2}x24" "$@"
program=$1 screen=$2 scale=$3 dpi=$4
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
scratch=$(mktemp -d)
# openbox and Qt keep their files here, not in the user's home.
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache \
       XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL ($screen scale $scale Xft.dpi $dpi): $1"; exit 1; }

# Poll COMMAND until it succeeds, for at most 40 s: as long as the start
# checks give a loaded machine to map the window.
wait_seconds=40
until_true() {
  for _ in $(seq $((wait_seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)
wm_running() { grep -q 'window id' <<<"$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)"; }
until_true wm_running || fail "openbox did not start: $(cat "$scratch/openbox.log")"
# Set while openbox holds the server: with no client left, the server resets.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"

QT_SCALE_FACTOR=$scale "$program" 2>"$scratch/stderr" &
pids+=($!)
id=$(timeout $wait_seconds xdotool search --sync --onlyvisible --name '^ZMK-QX_SYNCH$' | head -1)
[ -n "$id" ] || fail "no window mapped within $wait_seconds s: $(cat "$scratch/stderr")"

read -r area_x area_y area_w area_h _ <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')"
# The designed client size and its framed place in the screen's pixels: Xft.dpi
# scales as QT_SCALE_FACTOR does.
factor=$(awk -v s="$scale" -v d="$dpi" 'BEGIN { print s * d / 96 }')
px() { awk -v v="$1" -v f="$factor" 'BEGIN { printf "%d", v * f + 0.5 }'; }
design_w=$(px 862) design_h=$(px 613) want_x=$(px 235) want_y=$(px 220)
# Scaled, positions and sizes reach the screen rounded, and the program keeps
# a few pixels free for that: this many pixels may be left over at an edge.
slack=$(awk -v f="$factor" 'BEGIN { print (f == 1) ? 0 : 5 * int(f + 0.999) }')

measure() {
  read -r left right top bottom <<<"$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)"
  [ -n "${bottom:-}" ] || return 1
  info=$(xwininfo -id "$id")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  h=$(sed -n 's/^ *Height: *//p' <<<"$info")
  fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
}

# One side: the frame from START, LENGTH long, client LENGTH_C; the area AREA;
# the design CLIENT, wanted at WANT with the frame's MARGINS on that side.
side_ok() {
  local start=$1 length=$2 client=$3 from=$4 area=$5 design=$6 want=$7 margins=$8
  [ "$start" -ge "$from" ] && [ $((start + length)) -le $((from + area)) ] || return 1
  if [ $((design + margins)) -le "$area" ]; then
    # The designed size, give or take the rounding of a fractional scale.
    [ $((client - design)) -le 1 ] && [ $((design - client)) -le 1 ] || return 1
    if [ $((want + design + margins + slack)) -le $((from + area)) ]; then
      [ "$start" -eq "$want" ] || return 1
    fi
  else
    [ "$start" -le $((from + slack / 5)) ] && [ "$length" -ge $((area - slack)) ] || return 1
  fi
}

placed() {
  measure || return 1
  side_ok "$fx" "$fw" "$w" "$area_x" "$area_w" "$design_w" "$want_x" $((left + right)) &&
    side_ok "$fy" "$fh" "$h" "$area_y" "$area_h" "$design_h" "$want_y" $((top + bottom))
}

if ! until_true placed; then
  measure
  fail "frame ${fw}x${fh}+${fx}+${fy} (extents ${left},${right},${top},${bottom}), client ${w}x${h}, in ${area_w}x${area_h}+${area_x}+${area_y}: design ${design_w}x${design_h} at ${want_x},${want_y}"
fi
echo "$screen scale $scale Xft.dpi $dpi: frame ${fw}x${fh}+${fx}+${fy} (extents left ${left} right ${right} top ${top} bottom ${bottom}), client ${w}x${h}+${x}+${y}, area ${area_w}x${area_h}+${area_x}+${area_y}"
