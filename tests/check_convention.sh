#!/usr/bin/env bash
# The one 32-bit program with a crate library of either calling convention:
# the build installed into a scratch folder, the given zmkapi.dll put in the
# stand-in's place, then under Wine the real window (scan, open, counters
# rise) and qx_synch_cli's scan, info and a watch with second marks running.
# Usage: check_convention.sh BUILD_DIR WINE ZMKAPI.dll
# In WINEPREFIX (made if new).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1 wine=$2 dll=$3
export WINEDEBUG=-all
scratch=$(mktemp -d -p "${TMPDIR:-/tmp}" convention.XXXXXX)
# The prefix is this check's while it runs: what an earlier check left running
# there (Wine's desktop on a display gone by now) would keep the window unseen.
wineserver=$(dirname "$wine")/wineserver
"$wineserver" -k 2>/dev/null
trap '"$wineserver" -k 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "check_convention: $*" >&2; exit 1; }

folder=$scratch/qx_synch
cmake --install "$build" --prefix "$folder" >/dev/null || fail "install failed"
cp "$dll" "$folder/zmkapi.dll" || exit 1
echo "zmkapi.dll: $dll"

bash "$here/scripts/wine-window-check.sh" "$wine" "$folder/qx_synch.exe" || fail "the window check failed"

cli() {  # out_file args...
  local out=$1
  shift
  (cd "$folder" && ZMKSIM_CRATES='QX-7:30:1,ПУЛЬТ-2:10:2' timeout 60 "$wine" qx_synch_cli.exe "$@") \
    >"$scratch/$out" 2>"$scratch/$out.err"
}
# A command's stdout (its first lines and the last when long) and its log.
show() {
  echo "qx_synch_cli $1:"
  if [ "$(wc -l <"$scratch/$2")" -gt 5 ]; then
    { head -n 2 "$scratch/$2"; echo ...; tail -n 1 "$scratch/$2"; } | sed 's/^/  | /'
  else
    sed 's/^/  | /' "$scratch/$2"
  fi
  sed 's/^/  ! /' "$scratch/$2.err"
}

cli scan scan || { show scan scan; fail "scan failed"; }
show scan scan
[ "$(cat "$scratch/scan")" = $'QX-7\nПУЛЬТ-2' ] || fail "scan listed other crates"

cli info -c QX-7 info || { show info info; fail "info failed"; }
show "-c QX-7 info" info
[ "$(cat "$scratch/info")" = $'Крейт: QX-7\nТип: ZMK-C\nИнтерфейс: USB\nСерия QX: да' ] ||
  fail "info told another crate"

cli watch --format json -c QX-7 seconds-start MARK_INTERNAL start-mark MARK_INTERNAL watch 3 \
  seconds-stop || { show watch watch; fail "the watch failed"; }
show "--format json -c QX-7 seconds-start MARK_INTERNAL start-mark MARK_INTERNAL watch 3 seconds-stop" watch
grep -qx 'СТОП СЕКУНД!!!!' "$scratch/watch.err" || fail "the marks were not stopped"
# The samples: the second marks counted on over the 3 s, the one start mark kept.
python3 - "$scratch/watch" <<'PY' || fail "the counters did not rise"
import json, sys
samples = [r for r in map(json.loads, open(sys.argv[1], encoding="utf-8")) if r.get("record") == "sample"]
first, last = samples[0], samples[-1]
print(f"samples: {len(samples)}; at {first['ms']} ms seconds {first['seconds']}, "
      f"at {last['ms']} ms seconds {last['seconds']}, starts {last['starts']}")
sys.exit(0 if last["ms"] >= 3000 and last["seconds"] > first["seconds"] and last["starts"] == 1 else 1)
PY
echo "check_convention: window and command line work with $dll"
