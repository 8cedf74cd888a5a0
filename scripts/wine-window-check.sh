#!/usr/bin/env bash
# The real window of a Windows build under Wine, on an Xvfb display of its own:
# qx_synch.exe maps "ZMK-QX_SYNCH" on Qt's windows platform, a real X click on
# "Od" runs a scan, and the screen, read back with tesseract, lists the
# stand-in's crates with the first one (a QX crate) open; second marks started
# from the internal source count on in the SECONDS field.
# Usage: wine-window-check.sh WINE PROGRAM.exe [SCREENSHOT.png]
# In WINEPREFIX (made if new); the screenshot is kept where asked.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wine=$1 program=$2 keep=${3:-}
bash "$here/scripts/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
source "$here/tests/rerun_in_xvfb.sh" 1280x1024x24 "$@"
scratch=$(mktemp -d -p "${TMPDIR:-/tmp}" wine-window.XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "wine-window-check: $*" >&2; exit 1; }
unset QT_QPA_PLATFORM WINEQT_QPA_PLATFORM
export WINEDEBUG=-all

(cd "$(dirname "$program")" && exec "$wine" "$(basename "$program")") >"$scratch/program.log" 2>&1 &
pid=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^ZMK-QX_SYNCH$' | head -1)
[ -n "$window" ] || { cat "$scratch/program.log" >&2; fail "no window titled ZMK-QX_SYNCH mapped"; }
echo "window mapped: $(xdotool getwindowname "$window"), $(xwininfo -id "$window" | awk '/Width:|Height:/ {printf "%s ", $2}')"

# Reads the window until every pattern (extended regex) is on it or the
# deadline passes, in any case. Scaled up: tesseract reads 11-pixel text poorly, and it
# takes the Latin Q of these serials for an O now and then.
read_screen() {  # deadline_seconds pattern...
  local deadline=$((SECONDS + $1)) text
  shift
  while :; do
    text=
    import -window "$window" "$scratch/shot.png" 2>/dev/null &&
      convert "$scratch/shot.png" -resize 400% "$scratch/big.png" &&
      text=$(tesseract "$scratch/big.png" - -l rus+eng 2>/dev/null)
    local missing=0 want
    for want in "$@"; do grep -qiE "$want" <<<"$text" || missing=1; done
    [ $missing -eq 0 ] && return 0
    if [ $SECONDS -ge $deadline ]; then
      printf 'screen read:\n%s\n' "$text" >&2
      return 1
    fi
    sleep 2
  done
}

# "Od" is at (16, 8, 121 x 25) in the window's client area, the crate list at
# (152, 12, 145 x 21); the client area is at the X window's origin: Wine draws
# no frame where no window manager runs. A click before the window is drawn
# is lost: clicked again while nothing is listed.
sleep 2
for try in 1 2 3 4; do
  xdotool mousemove --window "$window" --sync 76 20 click 1
  read_screen 30 "Нашёлся крейт" && break
  [ $try -lt 4 ] || fail "clicking Od lists nothing"
done
read_screen 60 "Нашёлся крейт: .X-C-000117" "Нашёлся крейт: .X-D-000342" "Всего крейтов" ||
  fail "after a click on Od the screen lists not the stand-in's crates"
echo "after a click on Od the screen shows: Нашёлся крейт: QX-C-000117 ... Всего крейтов"

# The operator opens the first crate, a QX one, from the keyboard.
xdotool mousemove --window "$window" --sync 200 22 click 1
sleep 1
xdotool key Down
sleep 1
xdotool key Up
read_screen 60 "Крейт .X-C-000117 открылся" "Тип Крейта: .MK-C" "Метка СТАРТ" ||
  fail "the QX crate did not open with its panel"
echo "the crate opens: Крейт QX-C-000117 открылся, Тип Крейта: ZMK-C, the panel shown (Метка СТАРТ)"
if [ -n "$keep" ]; then
  # The pointer and the text cursor out of the picture.
  xdotool mousemove 0 0 key Tab
  sleep 1
  import -window "$window" "$keep" || fail "no screenshot"
fi

# Second marks from the internal source: the SECONDS field, at (120, 529,
# 121 x 33), counts on. The source is picked from the keyboard on the closed
# list (MARK_INTERNAL is its sixth entry).
seconds() {
  import -window "$window" -crop 121x33+120+529 +repage "$scratch/field.png" 2>/dev/null &&
    convert "$scratch/field.png" -resize 400% "$scratch/field-big.png" &&
    tesseract "$scratch/field-big.png" - --psm 7 -c tessedit_char_whitelist=0123456789 2>/dev/null |
    tr -cd '0-9'
}
xdotool mousemove --window "$window" --sync 168 404 click 1
sleep 1
xdotool key Escape
sleep 1
xdotool key Down Down Down Down Down
sleep 1
xdotool mousemove --window "$window" --sync 168 446 click 1
first= deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
  now=$(seconds)
  if [ -n "$now" ] && [ "$now" -gt 0 ]; then
    if [ -z "$first" ]; then
      first=$now
    elif [ "$now" -gt "$first" ]; then
      break
    fi
  fi
  sleep 1
done
[ -n "$first" ] && [ -n "$now" ] && [ "$now" -gt "$first" ] ||
  { read_screen 1 "never" || true; fail "the SECONDS counter does not count on (read: ${first:-none}, then ${now:-none})"; }
echo "second marks started: SECONDS reads $first, then $now"
