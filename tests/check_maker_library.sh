#!/usr/bin/env bash
# The crate maker's library installed the Debian way, by the commands the
# manual page gives the administrator (README gives the same): the package's
# stand-in diverted aside with dpkg-divert, the maker's file in its place.
# Played by a copy of the stand-in with a section of its own, in a scratch
# root with a dpkg database of its own: installed, bound by the program, kept
# across a reinstall of the package, and removable, which brings the
# stand-in back.
# Usage: check_maker_library.sh PACKAGE.deb MANUAL_PAGE README
set -euo pipefail
deb=$1 manual=$2 readme=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
root=$scratch/root
lib=/usr/lib/qx-synch/libzmkapi.so
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scratch root has none of the package's dependencies, and no programs to run scripts with.
pkg() {
  dpkg --root="$root" --force-depends --force-not-root --log=/dev/null "$@" >"$scratch/dpkg.log" 2>&1 ||
    fail "dpkg $*: $(cat "$scratch/dpkg.log")"
}
# The administrator's commands: those the manual page shows, the same in README.
commands=$(MANWIDTH=500 man -l "$manual" 2>/dev/null |
             sed -n 's/^ *\(\(dpkg-divert\|install\|rm\) .*\)$/\1/p')
[ "$(wc -l <<<"$commands")" -eq 4 ] || fail "the manual page gives no four commands: $commands"
while read -r line; do
  grep -qxF "    $line" "$readme" || fail "README lacks the manual page's command: $line"
done <<<"$commands"
installing=$(sed '/^rm /,$d' <<<"$commands")
removing=$(sed -n '/^rm /,$p' <<<"$commands")
# Each run as given, in the scratch root, shown with its output; the
# maker's file is in the current folder.
admin() {
  while read -r line; do
    echo "# $line"
    read -ra words <<<"$line"
    if [ "${words[0]}" = dpkg-divert ]; then
      dpkg-divert --root="$root" "${words[@]:1}"
    else
      (cd "$scratch/maker" && "${words[@]/#\/usr\//$root/usr/}")
    fi
  done <<<"$1"
}

pkg -i "$deb"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ".$lib" >"$scratch/stand-in.so"
cmp -s "$scratch/stand-in.so" "$root$lib" || fail "the package did not install the stand-in"
printf 'the maker library\n' >"$scratch/mark"
mkdir "$scratch/maker"
objcopy --add-section .qx_maker="$scratch/mark" "$scratch/stand-in.so" "$scratch/maker/libzmkapi.so"
cmp -s "$scratch/stand-in.so" "$scratch/maker/libzmkapi.so" && fail "the maker's copy is the stand-in"

bound() { grep -q "libzmkapi.so => $root/usr/bin/../lib/qx-synch/libzmkapi.so" <<<"$(ldd "$root/usr/bin/qx_synch")"; }
is_maker() { cmp -s "$scratch/maker/libzmkapi.so" "$root$lib" && bound; }

admin "$installing"
is_maker || fail "the program does not bind the maker's library"
cmp -s "$scratch/stand-in.so" "$root$lib.stand-in" || fail "the stand-in is not kept aside"
echo "# dpkg-divert --list $lib"
dpkg-divert --root="$root" --list "$lib"

pkg -i "$deb"
is_maker || fail "a reinstall of the package replaced the maker's library"
cmp -s "$scratch/stand-in.so" "$root$lib.stand-in" || fail "a reinstall did not put the stand-in aside"
echo "reinstalled: the program still binds the maker's library"

admin "$removing"
cmp -s "$scratch/stand-in.so" "$root$lib" && bound || fail "the stand-in did not come back"
[ ! -e "$root$lib.stand-in" ] || fail "the diverted name is left behind"
[ -z "$(dpkg-divert --root="$root" --list "$lib")" ] || fail "the diversion is left behind"
pkg -r qx-synch
[ ! -e "$root$lib" ] || fail "removing the package left the stand-in"
echo "removed: the stand-in is back and goes with the package"
