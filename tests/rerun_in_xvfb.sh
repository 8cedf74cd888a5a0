# Sourced by a check that runs itself on an X server of its own: outside one,
# the check is run again under xvfb.sh on a screen of WIDTHxHEIGHTxDEPTH, in
# place of this process; inside (QX_IN_XVFB set, also for the checks it
# starts there) it goes on at once.
# Usage: source rerun_in_xvfb.sh WIDTHxHEIGHTxDEPTH "$@"
if [ -z "${QX_IN_XVFB:-}" ]; then
  QX_IN_XVFB=1 exec bash "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh" "$1" bash "$0" "${@:2}"
fi
