#!/usr/bin/env bash
# A bounded fuzzing run from the seeds: what it finds new goes to a scratch
# copy of the corpus, a failing input into ARTIFACTS.
# Usage: run.sh FUZZER SEEDS SECONDS ARTIFACTS
set -uo pipefail
fuzzer=$1 seeds=$2 seconds=$3 artifacts=$4
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$seeds"/* "$corpus"/
mkdir -p "$artifacts"
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus"
