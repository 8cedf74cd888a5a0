#!/usr/bin/env bash
# The bash completion of qx_synch_cli: options, steps, each argument's code
# names, and the serials the program itself finds.
# Usage: check_completion.sh COMPLETION_FILE PROGRAM
# shellcheck disable=SC2016,SC1003  # the quoting of replies is what is checked
set -uo pipefail
file=$1 program=$2
# shellcheck source=/dev/null
source "$file" || { echo "FAIL: $file does not load"; exit 1; }
complete -p qx_synch_cli >/dev/null || { echo "FAIL: no completion registered"; exit 1; }
export ZMKSIM_CRATES='QX-7:30:1,ПУЛЬТ-2:10:2'
# Letter case of Cyrillic is known to bash in a UTF-8 locale.
export LC_ALL=C.UTF-8
failed=0
# expect_words "WANTED REPLIES" WORD...: the last word, as typed, is the one
# being completed; the replies as they are inserted, a space between them.
expect_words() {
  local wanted=$1
  shift
  COMP_WORDS=("$@")
  COMP_WORDS[0]=$program
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qx_synch_cli
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$wanted" ]; then
    echo "FAIL: '$*' completes to '$got', wanted '$wanted'"
    failed=1
  fi
}
# expect "WORDS..." "WANTED REPLIES": words without blanks in them.
expect() {
  local -a words
  read -r -a words <<<"$1"
  [[ $1 == *" " ]] && words+=("")
  expect_words "$2" "${words[@]}"
}
expect "qx_synch_cli " "scan -c --crate --format"
expect "qx_synch_cli --f" "--format --fail-on-fault"
expect "qx_synch_cli --m" "--metrics-file"
expect "qx_synch_cli --format " "text csv json"
expect "qx_synch_cli -c " "QX-7 ПУЛЬТ-2"
expect "qx_synch_cli -c Q" "QX-7"
# Letter case ignored, as the program ignores it.
expect "qx_synch_cli -c q" "QX-7"
expect "qx_synch_cli -c пу" "ПУЛЬТ-2"
expect "qx_synch_cli -c QX-7 seconds-start mark_i" "MARK_INTERNAL"
expect "qx_synch_cli -c QX-7 pins dig" "DIG_IN1 DIG_IN2 DIGOUT"
expect "qx_synch_cli -c QX-7 I" "info"
# --crate=SERIAL as one word, and split at "=" as bash's COMP_WORDBREAKS does.
expect "qx_synch_cli --crate=" "--crate=QX-7 --crate=ПУЛЬТ-2"
expect "qx_synch_cli --crate=П" "--crate=ПУЛЬТ-2"
expect "qx_synch_cli --crate =" "QX-7 ПУЛЬТ-2"
expect "qx_synch_cli --crate = q" "QX-7"
expect "qx_synch_cli --crate = QX-7 " "info pins seconds-start seconds-stop start-mark watch"
expect "qx_synch_cli --crate=QX-7 pins 0 1 2 3 4 5 " "on off"
expect "qx_synch_cli --format = c" "csv"
expect "qx_synch_cli --format=j" "--format=json"
expect "qx_synch_cli --format = csv -c QX-7 w" "watch"
expect "qx_synch_cli -" "-c --crate --format -o --output --interval --fail-on-fault --metrics-file -d --describe -q --quiet -h --help -V --version"
expect "qx_synch_cli --interval 2" "250ms"
expect "qx_synch_cli -o /dev/nul" "/dev/null"
expect "qx_synch_cli --metrics-file /dev/nul" "/dev/null"
expect "qx_synch_cli --metrics-file /dev/null -c QX-7 w" "watch"
expect "qx_synch_cli --output=/dev/nul" "--output=/dev/null"
expect "qx_synch_cli --interval=1" "--interval=10ms --interval=100ms --interval=1s --interval=10s --interval=1m"
expect "qx_synch_cli --interval 1s -o out.csv -c QX-7 w" "watch"
expect "qx_synch_cli --fail-on-fault -c QX-7 watch 1.5 s" "seconds-start seconds-stop start-mark"
expect "qx_synch_cli -c QX-7 " "info pins seconds-start seconds-stop start-mark watch"
expect "qx_synch_cli -c QX-7 s" "seconds-start seconds-stop start-mark"
expect "qx_synch_cli -c QX-7 pins " "DIG_IN1 DIG_IN2 DIGOUT DEF_VAL"
expect "qx_synch_cli -c QX-7 pins 0 1 2 3 " \
  "CONST_LOW CONST_HIGH USERIO0 USERIO1 DIGIN1 DIGIN2 START_OUT SECOND_OUT DEFAULT"
expect "qx_synch_cli -c QX-7 pins 0 1 2 3 4 S" "START_OUT SECOND_OUT"
expect "qx_synch_cli -c QX-7 pins 0 1 2 3 4 5 " "on off"
expect "qx_synch_cli -c QX-7 pins 0 1 2 3 4 5 on " "info pins seconds-start seconds-stop start-mark watch"
expect "qx_synch_cli -c QX-7 seconds-start MARK_I" "MARK_INTERNAL"
expect "qx_synch_cli --format csv -c QX-7 info start-mark " \
  "MARK_OFF MARK_EXT_DIGIN1_RISE MARK_EXT_DIGIN1_FALL MARK_EXT_DIGIN2_RISE MARK_EXT_DIGIN2_FALL MARK_INTERNAL"
expect "qx_synch_cli -c QX-7 watch " ""
expect "qx_synch_cli -c QX-7 watch 5 w" "watch"
# What is inserted stays one word and is not expanded: quoted as the word
# being typed is (readline closes an opened quote itself).
odd='QX-C 117:30:1,ZX$HOME:30:1,O'"'"'K:30:1,QX-7:30:1'
ZMKSIM_CRATES=$odd expect "qx_synch_cli -c " 'QX-C\ 117 ZX\$HOME O\'"'"'K QX-7'
ZMKSIM_CRATES=$odd expect "qx_synch_cli -c q" 'QX-C\ 117 QX-7'
ZMKSIM_CRATES=$odd expect_words 'QX-C\ 117' qx_synch_cli -c 'QX-C\ 1'
ZMKSIM_CRATES=$odd expect_words 'QX-C 117' qx_synch_cli -c '"qx-c 1'
ZMKSIM_CRATES=$odd expect_words 'QX-C 117' qx_synch_cli -c "'QX-C 1"
ZMKSIM_CRATES=$odd expect_words 'ZX\$HOME' qx_synch_cli -c '"Z'
ZMKSIM_CRATES=$odd expect_words 'ZX$HOME' qx_synch_cli -c "'Z"
ZMKSIM_CRATES=$odd expect_words 'ZX\$HOME' qx_synch_cli -c 'ZX\$'
ZMKSIM_CRATES=$odd expect_words 'ZX\$HOME' qx_synch_cli -c '"ZX\$'
ZMKSIM_CRATES=$odd expect_words "O'\\''K" qx_synch_cli -c "'O"
ZMKSIM_CRATES=$odd expect_words "O'K" qx_synch_cli -c '"O'
ZMKSIM_CRATES=$odd expect_words '--crate=QX-C\ 117' qx_synch_cli '--crate=QX-C'
ZMKSIM_CRATES=$odd expect_words 'QX-C\ 117' qx_synch_cli --crate = 'QX-C'
[ $failed -eq 0 ] && echo "completion: ok"
exit $failed
