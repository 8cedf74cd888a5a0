#!/usr/bin/env bash
# A maintainer's build, configured without tests (no GoogleTest needed) and
# built by the layering preset, keeps the layers apart: code compiled as the
# window's or the command line's cannot include the stand-in's headers or the
# crate functions, while the controller's it can; the command line cannot
# include the window's, nor the controller's layer (the health detector) Qt.
# Usage: layering-check.sh BUILD_DIR   (after cmake --workflow --preset layering)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: layering-check.sh BUILD_DIR}
[ -f "$dir/compile_commands.json" ] || { echo "layering-check: no compile commands in $dir"; exit 1; }
[ ! -e "$dir/tests" ] || { echo "layering-check: tests configured with BUILD_TESTING=OFF"; exit 1; }
echo "BUILD_TESTING=OFF: configured and built"

# Compiles one line of code with the compile command of a source of the window
# or of the command line.
compile_as() {
  local probe=$dir/probe.cpp
  printf '%s\n' "$2" >"$probe"
  python3 - "$dir/compile_commands.json" "$PWD/$1" "$PWD/$probe" <<'PY'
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

for source in ui/qx_synch.cpp cli/clirunner.cpp cli/watch.cpp; do
  layer=${source%%/*}
  compile_as "$source" '#include "control/cratecontroller.h"' ||
    { echo "layering-check: $layer/ cannot include the controller"; exit 1; }
  for wrong in '#include "zmksim/zmksim.h"' '#include "zmksim/crateset.h"' \
               '#include "zmkapi/zmkapi.h"
int Probe(TCrateConnection* C) { return ZMK_Init(C); }'; do
    if compile_as "$source" "$wrong"; then
      echo "layering-check: $layer/ compiles: $wrong"
      exit 1
    fi
    echo "refused in $layer/: $(head -1 <<<"$wrong")"
  done
done
compile_as cli/clirunner.cpp '#include "ui/qx_synch.h"' &&
  { echo "layering-check: cli/ compiles the window's header"; exit 1; }
echo "refused in cli/: #include \"ui/qx_synch.h\""
# The sync health detector is below both front ends: no Qt.
compile_as control/healthdetector.cpp '#include <QtCore/QString>' &&
  { echo "layering-check: control/ compiles a Qt header"; exit 1; }
echo "refused in control/: #include <QtCore/QString>"
echo "layering-check: pass"
