#!/usr/bin/env bash
# A maintainer's build: configured without tests (no GoogleTest needed), and
# the layers kept apart: code compiled as the window's cannot include the
# stand-in's headers or the crate functions, while the controller's it can.
# Usage: layering-check.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
dir=build-layering
cmake -S . -B "$dir" -DBUILD_TESTING=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$dir" -j "$jobs" >/dev/null
[ ! -e "$dir/tests" ] || { echo "layering-check: tests configured with BUILD_TESTING=OFF"; exit 1; }
echo "BUILD_TESTING=OFF: configured and built"

# Compiles one line of code with the window's own compile command.
compile_as_ui() {
  local probe=$dir/probe.cpp
  printf '%s\n' "$1" >"$probe"
  python3 - "$dir/compile_commands.json" "$PWD/ui/qx_synch.cpp" "$PWD/$probe" <<'PY'
import json, shlex, subprocess, sys
commands, source, probe = sys.argv[1:]
entry = next(e for e in json.load(open(commands)) if e["file"] == source)
args = shlex.split(entry["command"])
args = [probe if a == source else a for a in args]
out = args.index("-o")
args[out + 1] = "/dev/null"
sys.exit(subprocess.run(args, cwd=entry["directory"], stderr=subprocess.DEVNULL).returncode)
PY
}

compile_as_ui '#include "control/cratecontroller.h"' ||
  { echo "layering-check: the window cannot include the controller"; exit 1; }
for wrong in '#include "zmksim/zmksim.h"' '#include "zmksim/crateset.h"' \
             '#include "zmkapi/zmkapi.h"
int Probe(TCrateConnection* C) { return ZMK_Init(C); }'; do
  if compile_as_ui "$wrong"; then
    echo "layering-check: the window compiles: $wrong"
    exit 1
  fi
  echo "refused in ui/: $(head -1 <<<"$wrong")"
done
echo "layering-check: pass"
