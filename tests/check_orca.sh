#!/usr/bin/env bash
# The window worked from the keyboard alone with a real screen reader: Orca
# runs headless on an X server and a session bus of its own, with speech going
# to a silent sound card, and check_orca.py reads what it would have said from
# its debug log.
# Usage: check_orca.sh PROGRAM [--record FILE]
# ORCA_KEEP=DIR keeps Orca's debug log and the program's output there.
set -uo pipefail
# The checks share a module in the source tree: compile nothing beside it.
export PYTHONDONTWRITEBYTECODE=1
program=$1
shift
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
trap '[ -n "${ORCA_KEEP:-}" ] && cp -r "$scratch/home" "$ORCA_KEEP"; rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Speech-dispatcher must open a sound device, or Orca hangs at the first key.
printf 'AudioOutputMethod "alsa"\nTimeout 2\n' >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
echo 'pcm.!default { type null }' >"$HOME/.asoundrc"

bash "$here/xvfb.sh" 1280x1024x24 dbus-run-session -- bash -c '
  # Asking for the accessibility bus starts it (activated as on a desktop)
  # and answers once it is there, so the program and the reader both find it.
  if ! dbus-send --session --print-reply --reply-timeout=30000 --dest=org.a11y.Bus /org/a11y/bus \
         org.a11y.Bus.GetAddress >/dev/null; then
    echo "FAIL: no accessibility bus"
    exit 1
  fi
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$0" >"$HOME/program.log" 2>&1 &
  pid=$!
  /usr/bin/python3 "$1" "$HOME" "${@:2}"
  rc=$?
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  if [ $rc -ne 0 ]; then echo "--- the program said:"; grep -v keyEventError "$HOME/program.log" | tail -20; fi
  exit $rc' "$program" "$here/check_orca.py" "$@" 2>&1 |
  grep -v -e "fd limit" -e XDG_RUNTIME_DIR -e "dbus-daemon" -e SpiRegistry -e "ca.desrt.dconf"
exit "${PIPESTATUS[0]}"
