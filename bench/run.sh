#!/usr/bin/env bash
# Runs every benchmark and prints one table: name value unit ratio. Each ratio
# is against a baseline measured in this same run on this machine. Instruction
# counts come from callgrind (repeatable); wall times from interleaved runs.
# Usage: bench/run.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bench
out=$(mktemp -d)
trap 'rm -rf "$out"; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
export QT_QPA_PLATFORM=offscreen

rows=()
row() { rows+=("$(printf '%-34s %14s %-10s %s' "$1" "$2" "$3" "$4")"); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b == 0 ? 0 : a / b) }'; }
per() { awk -v a="$1" -v n="$2" 'BEGIN { printf "%.0f", a / n }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Instructions of a whole run, or of its marked region when $1 is "region".
instructions() {
  local scope=$1; shift
  local file="$out/cg.$RANDOM"
  local collect=()
  [ "$scope" = region ] && collect=(--collect-atstart=no)
  valgrind --tool=callgrind "${collect[@]}" --callgrind-out-file="$file" "$@" >/dev/null 2>&1
  awk '/^totals:/ { print $2 }' "$file"
}

# --- 1. the timer tick --------------------------------------------------------
ticks=5000
for change in changing unchanged; do
  form=$(per "$(instructions region "$bin/bench_tick" form $change $ticks)" $ticks)
  floor=$(per "$(instructions region "$bin/bench_tick" floor $change $ticks)" $ticks)
  row "tick_${change}_floor" "$floor" Ir/tick 1.00
  row "tick_${change}_window" "$form" Ir/tick "$(ratio "$form" "$floor")"
done

# --- 2. and 3. start-up to the first painted frame, and peak memory ---------------
modes=(placeholder form empty)
startup() {  # platform label
  local label=$1
  declare -A ir
  for m in "${modes[@]}"; do ir[$m]=$(instructions all "$bin/bench_startup" "$m"); done
  for m in "${modes[@]}"; do
    row "startup_${label}_${m}" "${ir[$m]}" Ir "$(ratio "${ir[$m]}" "${ir[placeholder]}")"
  done
  # Interleaved: every round runs each program once, so drift hits all alike.
  for round in $(seq 1 15); do
    for m in "${modes[@]}"; do
      local start=$EPOCHREALTIME
      /usr/bin/time -f '%M' -o "$out/rss.$m.$round" "$bin/bench_startup" "$m" >/dev/null 2>&1
      local end=$EPOCHREALTIME
      awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }' >>"$out/wall.$label.$m"
      cat "$out/rss.$m.$round" >>"$out/rssall.$label.$m"
    done
  done
  declare -A wall rss
  for m in "${modes[@]}"; do
    wall[$m]=$(median <"$out/wall.$label.$m")
    rss[$m]=$(median <"$out/rssall.$label.$m")
  done
  for m in "${modes[@]}"; do
    row "startup_${label}_${m}_wall" "${wall[$m]}" ms "$(ratio "${wall[$m]}" "${wall[placeholder]}")"
  done
  for m in "${modes[@]}"; do
    row "peak_rss_${label}_${m}" "${rss[$m]}" KB "$(ratio "${rss[$m]}" "${rss[placeholder]}")"
  done
}
startup offscreen

display=99
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
(export QT_QPA_PLATFORM=xcb DISPLAY=":$display"; startup xvfb; printf '%s\n' "${rows[@]}" >"$out/rows.xvfb")
mapfile -t rows <"$out/rows.xvfb"
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

# --- 4. the log as it grows ---------------------------------------------------
adds=100
base=""
for lines in 10 10000 200000; do
  add=$(per "$(instructions region "$bin/bench_log" add $lines $adds)" $adds)
  [ -z "$base" ] && base=$add
  row "log_add_at_${lines}_lines" "$add" Ir/add "$(ratio "$add" "$base")"
done
clear=$(instructions region "$bin/bench_log" clear 200000)
row "log_clear_200000_lines" "$clear" Ir -

# --- 5. scan and select against the stand-in library ----------------------------
cycles=200
ctl=$(per "$(instructions region "$bin/bench_controller" --instructions controller $cycles)" $cycles)
lib=$(per "$(instructions region "$bin/bench_controller" --instructions library $cycles)" $cycles)
row "scan_select_library_calls" "$lib" Ir/cycle 1.00
row "scan_select_controller" "$ctl" Ir/cycle "$(ratio "$ctl" "$lib")"
"$bin/bench_controller" --benchmark_format=csv --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 2>/dev/null >"$out/gb.csv"
us() { awk -F, -v n="\"$1_median\"" '$1 == n { gsub(/"/, "", $5); printf "%.2f", ($5 == "ns" ? $3 / 1000 : $3) }' "$out/gb.csv"; }
lib_us=$(us LibraryCallsAlone)
ctl_us=$(us ScanAndSelect)
row "scan_select_library_calls_time" "$lib_us" us/cycle 1.00
row "scan_select_controller_time" "$ctl_us" us/cycle "$(ratio "$ctl_us" "$lib_us")"

printf '%-34s %14s %-10s %s\n' name value unit ratio
printf '%s\n' "${rows[@]}"
