#!/usr/bin/env bash
# Installs the build into a scratch prefix, or builds the Debian package, checks
# it with lintian and unpacks it into a scratch root; checks the files, the
# desktop entry and the metainfo, and that the program starts from them and
# maps its window under Xvfb.
# Usage: check_install.sh install BUILD_DIR | package BUILD_DIR
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

case "$mode" in
  install)
    cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
    root="$scratch/prefix"
    ;;
  package)
    (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
    deb=$(ls "$scratch"/out/qx-synch_*.deb)
    ls "$scratch"/out/qx-synch-dbgsym_*.ddeb >/dev/null || fail "no -dbgsym package"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for dep in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 \
               fonts-liberation2 qt6-translations-l10n qt6-qpa-plugins; do
      grep -q "$dep" <<<"$depends" || fail "package does not depend on $dep"
    done
    grep -q zmkapi <<<"$depends" && fail "package depends on its own library"
    grep -qE '^ +[0-9]+ bytes.* (postinst|postrm|triggers)' <<<"$(dpkg-deb -I "$deb")" &&
      fail "package has maintainer scripts or triggers"
    # Debian's own judgement: no error, no warning (overrides would carry their reasons).
    rc=0
    report=$(lintian --tag-display-limit 0 --fail-on error,warning "$deb" 2>&1) || rc=$?
    report=$(grep -v 'root privileges' <<<"$report" || true)
    [ $rc -eq 0 ] && [ -z "$report" ] || fail "lintian (rc $rc): $report"
    echo "lintian: clean"
    dpkg-deb -x "$deb" "$scratch/root"
    root="$scratch/root/usr"
    ;;
  *) fail "unknown mode $mode" ;;
esac

for f in bin/qx_synch bin/qx_synch_cli lib/qx-synch/libzmkapi.so share/applications/org.qxsynch.QxSynch.desktop \
         share/icons/hicolor/scalable/apps/org.qxsynch.QxSynch.svg \
         share/metainfo/org.qxsynch.QxSynch.metainfo.xml share/man/man1/qx_synch.1.gz \
         share/man/man1/qx_synch_cli.1.gz share/bash-completion/completions/qx_synch_cli \
         share/doc/qx-synch/copyright share/doc/qx-synch/changelog.gz; do
  [ -f "$root/$f" ] || fail "missing $f"
done
ls "$root"/lib/*.so* >/dev/null 2>&1 && fail "a library in the system's library folder"
desktop-file-validate "$root/share/applications/org.qxsynch.QxSynch.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/share/metainfo/org.qxsynch.QxSynch.metainfo.xml" >/dev/null ||
  fail "metainfo"
for program in qx_synch qx_synch_cli; do
  grep -q 'R.*PATH.*\[\$ORIGIN/../lib/qx-synch\]' <<<"$(readelf -d "$root/bin/$program")" ||
    fail "$program: no \$ORIGIN/../lib/qx-synch RPATH"
  grep -q "=> $root/bin/../lib/qx-synch/libzmkapi.so" <<<"$(ldd "$root/bin/$program")" ||
    fail "$program: libzmkapi.so not found in lib/qx-synch/"
done
grep -q 'R.*PATH' <<<"$(readelf -d "$root/lib/qx-synch/libzmkapi.so")" && fail "libzmkapi.so has a search path"
grep -qi "simulat" <<<"$(man -l "$root/share/man/man1/qx_synch.1.gz" 2>/dev/null)" || fail "manual page"
manual=$(man -l "$root/share/man/man1/qx_synch_cli.1.gz" 2>/dev/null)
grep -q "SYNC HEALTH" <<<"$manual" && grep -q "/usr/lib/qx-synch/libzmkapi.so" <<<"$manual" ||
  fail "qx_synch_cli manual page"
bash -c 'source "$1" && complete -p qx_synch_cli' _ "$root/share/bash-completion/completions/qx_synch_cli" \
  >/dev/null || fail "bash completion does not load"
# The installed command line finds the stand-in's crates.
serials=$(env -u ZMKSIM_CRATES "$root/bin/qx_synch_cli" scan 2>/dev/null) || fail "installed qx_synch_cli scan"
[ "$(head -1 <<<"$serials")" = QX-C-000117 ] || fail "installed qx_synch_cli scan listed: $serials"

# The installed program starts, maps its window and runs until stopped.
bash "$here/check_starts.sh" "$root/bin/qx_synch" "$root/share/applications/org.qxsynch.QxSynch.desktop" || fail "installed qx_synch did not start"
echo "ok: $mode"
