#!/usr/bin/env bash
# Runs every benchmark and prints one table: name, value, unit, ratio to the
# floor measured in this same run. All figures are instruction counts (Ir)
# from callgrind over every thread of the process, except the memory row
# (bytes of heap in use, read from malloc) and the watch's rows. An operation's count is the
# difference between a run that does it K times and one that does it not at
# all, divided by K; the process ends right after the operations. Exits
# non-zero when a row misses its target or a figure could not be taken.
# The watch's rows take CPU time (kernel included) and voluntary context
# switches, outside valgrind.
# Usage: bench/run.sh BUILD_DIR
set -euo pipefail
shopt -s inherit_errexit
bin=$(cd "$1" && pwd)/bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen QT_HASH_SEED=0

rows=()
row() { rows+=("$(printf '%-30s %14s %-9s %6s %s' "$1" "$2" "$3" "$4" "$5")"); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b == 0 ? 0 : a / b) }'; }
within() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "ok (<= " t ")" : "OVER (> " t ")") }'; }
missed=0

# Instructions of a whole run, every thread; extra valgrind options first.
# The run goes through launcher, when set.
launcher=()
instructions() {
  local file="$out/cg.$RANDOM$RANDOM"
  local options=()
  while [[ "${1:-}" == --* ]]; do options+=("$1"); shift; done
  if ! "${launcher[@]}" valgrind --tool=callgrind "${options[@]}" --callgrind-out-file="$file" "$@" >/dev/null 2>&1; then
    echo "bench: $* failed under callgrind" >&2
    return 1
  fi
  awk '/^totals:/ { print $2 }' "$file"
}
# One operation: (run with K of them - run with none) / K.
per_op() {  # K program args... (K is appended last)
  local k=$1; shift
  local with without
  with=$(instructions "$@" "$k")
  without=$(instructions "$@" 0)
  awk -v a="$with" -v b="$without" -v k="$k" 'BEGIN { printf "%.0f", (a - b) / k }'
}
pair() {  # name unit target value floor [floor's name]
  local number='^[0-9]+(\.[0-9]+)?$' verdict
  if [[ "$4" =~ $number && "$5" =~ $number ]] && [ "$(awk -v b="$5" 'BEGIN { print (b > 0) }')" = 1 ]; then
    verdict=$(within "$(ratio "$4" "$5")" "$3")
  else
    verdict="FAILED (no figure)"
  fi
  [[ "$verdict" == ok* ]] || missed=1
  row "$1" "$4" "$2" "$(ratio "${4:-0}" "${5:-0}")" "$verdict"
  row "  ${6:-floor}" "$5" "$2" 1.00 ""
}

w=$bin/bench_window

# One Add, no event pass: the instructions inside the call alone (it runs
# on the calling thread and starts nothing), over 1,010 adds.
window=$(instructions --toggle-collect='TForm1::Add*' "$w" add window 10 1000)
stock=$(instructions --toggle-collect='*StockAdd*' "$w" add stock 10 1000)
pair log_add_vs_stock Ir/add 1.5 "$((window / 1010))" "$((stock / 1010))"

# One Add with the event pass after it, at 1,000,000 lines against 1,000:
# in both the log is full and the new line lands below what it shows.
at_1k=$(per_op 20 "$w" addpass window 1000)
at_1m=$(per_op 20 "$w" addpass window 1000000)
pair log_add_pass_flat Ir/add 1.5 "$at_1m" "$at_1k" "at 1,000 lines"

pair log_font_change_vs_stock Ir 1.5 "$(per_op 4 "$w" font window 100000)" \
  "$(per_op 4 "$w" font stock 100000)"

window=$("$w" memory window 100000 2>/dev/null)
stock=$("$w" memory stock 100000 2>/dev/null)
pair log_memory_per_line_vs_stock B/line 1.0 "$window" "$stock"

pair log_clear_vs_stock Ir 1.1 "$(per_op 1 "$w" clear window 200000)" \
  "$(per_op 1 "$w" clear stock 200000)"

# One Add with a screen reader on: Qt's accessibility bridge on an X server
# and a bus of the run's own, and a reader that reads each new object's name
# and role as Orca does (reader.py), each line read before the next is added,
# once every line's interface has been asked for (as Orca counts a list's lines).
# At 10,000 lines against 1,000, and against a stock list at 10,000 under the
# same reader.
launcher=(bash "$(dirname "$0")/with_reader.sh" -)
at_1k=$(per_op 20 "$w" readadd window 1000)
at_10k=$(per_op 20 "$w" readadd window 10000)
stock_10k=$(per_op 20 "$w" readadd stock 10000)
launcher=()
pair log_read_add_flat Ir/add 1.2 "$at_10k" "$at_1k" "at 1,000 lines"
pair log_read_add_vs_stock Ir/add 0.1 "$at_10k" "$stock_10k" "stock list"

pair scan16_vs_floor Ir/scan 0.3 "$(per_op 20 "$w" scan window)" "$(per_op 20 "$w" scan floor)"
pair reopen_vs_floor Ir/open 0.2 "$(per_op 20 "$w" reopen window)" "$(per_op 20 "$w" reopen floor)"

pair startup_vs_placeholder Ir 1.05 "$(instructions "$bin/bench_startup" form)" \
  "$(instructions "$bin/bench_startup" placeholder)"

pair tick_vs_floor Ir/tick 1.05 "$(per_op 100 "$w" tick window)" "$(per_op 100 "$w" tick floor)"

# A watch of qx_synch_cli against a bare loop reading the same counter every
# 100 ms and writing the same clock and counts, a line a tick, taken outside
# valgrind: CPU time per second with the kernel's, from the first line to the
# end of 3 s (the median of five runs each, watch and loop in turn), and
# wake-ups per second, the process's voluntary context switches (3 s against
# none).
wb=$bin/bench_watch
cpu_per_second() {  # mode
  "$wb" "$1" 3 "$out/cpu" cpu >/dev/null 2>&1 && cat "$out/cpu"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cpu_watch=() cpu_loop=()
for _ in 1 2 3 4 5; do
  cpu_watch+=("$(cpu_per_second watch)")
  cpu_loop+=("$(cpu_per_second floor)")
done
pair watch_cpu_vs_bare_loop us/s 2.0 "$(median "${cpu_watch[@]}")" "$(median "${cpu_loop[@]}")" \
  "bare loop"
wakeups() {  # mode seconds
  "$wb" "$1" "$2" "$out/wakeups" >/dev/null 2>&1 && cat "$out/wakeups"
}
per_second() {  # mode
  local with without
  with=$(wakeups "$1" 3) && without=$(wakeups "$1" 0) || return 0
  awk -v a="$with" -v b="$without" 'BEGIN { printf "%.1f", (a - b) / 3 }'
}
pair watch_wakeups_vs_bare_loop wakeups/s 1.5 "$(per_second watch)" "$(per_second floor)" "bare loop"

printf '%-30s %14s %-9s %6s %s\n' name value unit ratio target
printf '%s\n' "${rows[@]}"
if [ "$missed" -ne 0 ]; then
  echo "bench: a row missed its target" >&2
  exit 1
fi
