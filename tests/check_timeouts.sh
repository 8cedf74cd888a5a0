#!/usr/bin/env bash
# Every test of the build tree has a time limit of its own: ctest's default
# (1,500 s) would let a test that hangs or eats memory hold CI for 25 minutes.
# TIMEOUT 0 means none.
# Usage: check_timeouts.sh CTEST BUILD_DIR
set -uo pipefail
ctest=$1 build=$2
if ! listing=$(cd "$build" && "$ctest" --show-only=json-v1); then
  echo "FAIL: ctest could not list the tests"
  exit 1
fi
python3 -c '
import json, sys
tests = json.loads(sys.stdin.read())["tests"]
lacking = []
for test in tests:
    limits = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
    if not limits or float(limits[0]) <= 0:
        lacking.append(test["name"])
for name in lacking:
    print("no TIMEOUT:", name)
print("%d tests, %d without a time limit" % (len(tests), len(lacking)))
sys.exit(1 if lacking or not tests else 0)' <<<"$listing"
