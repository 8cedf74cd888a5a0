#!/usr/bin/env bash
# A file of calls to a class's deleted functions fails to compile at every
# call and for that alone: each error is a deleted function's, on a call's
# line; and every function the class's header deletes is called there.
# Usage: check_deleted_calls.sh CMAKE BUILD_DIR TARGET CALLS_SOURCE HEADER
set -uo pipefail
cmake=$1 build=$2 target=$3 calls=$4 header=$5
fail() { echo "FAIL: $*"; exit 1; }
name=$(basename "$calls")

# Line number and function of each call: "Log.NAME(".
declare -A called
while IFS=: read -r line text; do
  [[ $text =~ Log\.([A-Za-z0-9_]+)\( ]] && called[$line]=${BASH_REMATCH[1]}
done < <(grep -n 'Log\.[A-Za-z0-9_]*(' "$calls")
[ ${#called[@]} -gt 0 ] || fail "no calls in $calls"

status=0
for deleted in $(sed -n 's/^ *void \([A-Za-z0-9_]*\)(.*) = delete;.*/\1/p' "$header"); do
  [[ " ${called[*]} " == *" $deleted "* ]] || { echo "FAIL: $deleted is deleted but never called"; status=1; }
done

output=$("$cmake" --build "$build" --target "$target" 2>&1)
built=$?
output=$(sed 's/\x1b\[[0-9;]*[mK]//g' <<<"$output")
[ $built -ne 0 ] || fail "$name compiled: every call there reached a function"

declare -A refused
while IFS= read -r error; do
  if [[ $error =~ $name:([0-9]+):[0-9]+:\ error:\ .*deleted ]] && [ -n "${called[${BASH_REMATCH[1]}]:-}" ]; then
    refused[${BASH_REMATCH[1]}]=1
  else
    echo "FAIL: an error other than a deleted function's: $error"
    status=1
  fi
done < <(grep -E '(^|[^a-z])(fatal )?error[: ]' <<<"$output" | grep -v '^make\|^gmake\|^ninja\|Error [0-9]')
for line in "${!called[@]}"; do
  [ -n "${refused[$line]:-}" ] || { echo "FAIL: $name:$line: ${called[$line]} compiled"; status=1; }
done
[ $status -eq 0 ] && echo "all ${#called[@]} calls refused as deleted"
exit $status
