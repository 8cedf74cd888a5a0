#!/usr/bin/env bash
# The window worked from the keyboard alone with a real screen reader: Orca
# runs headless on an X server and a session bus of its own, with speech going
# to a silent sound card, and check_orca.py reads what it would have said from
# its debug log.
# Usage: check_orca.sh PROGRAM [--speech-modules NAME[,NAME...]] [check_orca.py's options]
# --speech-modules gives speech-dispatcher only those of its installed output
# modules (dummy: as where no synthesiser is installed); by default it has all.
# ORCA_KEEP=DIR keeps Orca's debug log, speech-dispatcher's logs and the
# program's output there.
set -uo pipefail
# The checks share a module in the source tree: compile nothing beside it.
export PYTHONDONTWRITEBYTECODE=1
program=$1
shift
modules=
if [ "${1:-}" = --speech-modules ]; then
  modules=$2
  shift 2
fi
here=$(cd "$(dirname "$0")" && pwd)
unset QT_QPA_PLATFORM

for tool in orca speech-dispatcher dbus-run-session dbus-send xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/deps.sh installs orca and speech-dispatcher)"
    exit 77
  fi
done

# Orca, speech-dispatcher and D-Bus keep their settings and sockets here only.
scratch=$(mktemp -d)
session=
# Everything the check starts runs in a process group of its own, ended here
# however the check ends (also when it is killed, or hangs until a timeout's
# signal): nothing it started, speech-dispatcher and its modules above all,
# stays behind.
end_session() {
  [ -n "$session" ] || return 0
  kill -TERM -- -"$session" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 -- -"$session" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- -"$session" 2>/dev/null
}
trap 'end_session; [ -n "${ORCA_KEEP:-}" ] && cp -r "$scratch/home" "$ORCA_KEEP"; rm -rf "$scratch"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
export HOME=$scratch/home
mkdir -p "$HOME"
# Speech-dispatcher's own settings, with speech to a sound card that takes
# everything and plays nothing: where it cannot open its sound output, Orca
# hangs at the first key. It never starts a server of its own accord: the one
# started below is the only one.
cp -r /etc/speech-dispatcher "$HOME/speech-dispatcher"
conf=$HOME/speech-dispatcher/speechd.conf
sed -i -e '/^[[:space:]]*AudioOutputMethod/d' -e '/^[[:space:]]*DisableAutoSpawn/d' "$conf"
printf 'AudioOutputMethod "alsa"\nDisableAutoSpawn\n' >>"$conf"
echo 'pcm.!default { type null }' >"$HOME/.asoundrc"
module_dir=
if [ -n "$modules" ]; then
  module_dir=$HOME/speech-modules
  mkdir "$module_dir"
  for name in ${modules//,/ }; do
    if [ ! -x "/usr/lib/speech-dispatcher-modules/sd_$name" ]; then
      echo "FAIL: no speech-dispatcher module $name"
      exit 1
    fi
    ln -s "/usr/lib/speech-dispatcher-modules/sd_$name" "$module_dir/sd_$name"
  done
fi

setsid bash "$here/xvfb.sh" 1280x1024x24 dbus-run-session -- bash -c '
  started=()
  # What this part started ends with it, passed or failed:
  # speech-dispatcher runs in the foreground here and takes its modules along.
  trap '\''kill "${started[@]}" 2>/dev/null; wait'\'' EXIT
  # xvfb.sh gave the session a configuration folder of its own: speech-dispatcher
  # looks there for its settings.
  mkdir -p "$XDG_CONFIG_HOME" && ln -s "$HOME/speech-dispatcher" "$XDG_CONFIG_HOME/speech-dispatcher"
  speech-dispatcher --run-single --timeout 0 --log-dir "$HOME/speech-dispatcher-log" \
    ${2:+--module-dir "$2"} >"$HOME/speech-dispatcher.out" 2>&1 &
  started+=($!)
  socket=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
  for _ in $(seq 100); do
    [ -S "$socket" ] && break
    sleep 0.1
  done
  if [ ! -S "$socket" ]; then
    echo "FAIL: speech-dispatcher did not start:"
    tail -20 "$HOME/speech-dispatcher.out"
    exit 1
  fi
  # Asking for the accessibility bus starts it (activated as on a desktop)
  # and answers once it is there, so the program and the reader both find it.
  if ! dbus-send --session --print-reply --reply-timeout=30000 --dest=org.a11y.Bus /org/a11y/bus \
         org.a11y.Bus.GetAddress >/dev/null; then
    echo "FAIL: no accessibility bus"
    exit 1
  fi
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$0" >"$HOME/program.log" 2>&1 &
  started+=($!)
  /usr/bin/python3 "$1" "$HOME" "${@:3}"
  rc=$?
  if [ $rc -ne 0 ]; then echo "--- the program said:"; grep -v keyEventError "$HOME/program.log" | tail -20; fi
  exit $rc' "$program" "$here/check_orca.py" "$module_dir" "$@" \
  > >(grep -v -e "fd limit" -e XDG_RUNTIME_DIR -e "dbus-daemon" -e SpiRegistry -e "ca.desrt.dconf") 2>&1 &
session=$!
wait "$session"
rc=$?
exit "$rc"
