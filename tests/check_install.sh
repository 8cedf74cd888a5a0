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
    prefix=$root
    ;;
  package)
    (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
    deb=$(ls "$scratch"/out/qx-synch_*.deb)
    ddeb=$(ls "$scratch"/out/qx-synch-dbgsym_*.ddeb) || fail "no -dbgsym package"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for dep in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 \
               fonts-liberation2 qt6-translations-l10n qt6-qpa-plugins libqt6svg6; do
      grep -q "$dep" <<<"$depends" || fail "package does not depend on $dep"
    done
    grep -q zmkapi <<<"$depends" && fail "package depends on its own library"
    grep -qE '^ +[0-9]+ bytes.* (postinst|postrm|triggers)' <<<"$(dpkg-deb -I "$deb")" &&
      fail "package has maintainer scripts or triggers"
    # Debian's own judgement on both: no error, no warning (overrides would carry their reasons).
    for p in "$deb" "$ddeb"; do
      rc=0
      report=$(lintian --tag-display-limit 0 --fail-on error,warning "$p" 2>&1) || rc=$?
      report=$(grep -v 'root privileges' <<<"$report" || true)
      [ $rc -eq 0 ] && [ -z "$report" ] || fail "lintian on $(basename "$p") (rc $rc): $report"
      echo "lintian $(basename "$p"): clean"
    done
    # The debug files are data, not programs, and belong to the binaries shipped.
    listing=$(dpkg-deb -c "$ddeb")
    executable=$(awk '$1 ~ /^-/ && $1 ~ /x/ { print $6 }' <<<"$listing")
    [ -z "$executable" ] || fail "executable files in the -dbgsym package: $executable"
    build_ids=$(dpkg-deb -f "$ddeb" Build-Ids)
    dpkg-deb -x "$deb" "$scratch/root"
    root="$scratch/root/usr"
    prefix=/usr
    for binary in bin/qx_synch bin/qx_synch_cli lib/qx-synch/libzmkapi.so; do
      id=$(readelf -n "$root/$binary" | sed -n 's/.*Build ID: //p')
      grep -qw "$id" <<<"$build_ids" && grep -q "usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$listing" ||
        fail "no debug file for $binary (build id $id)"
    done
    bash "$here/check_maker_library.sh" "$deb" "$root/share/man/man1/qx_synch.1.gz" "$here/../README.md" ||
      fail "the maker's library, installed as the manual page says"
    ;;
  *) fail "unknown mode $mode" ;;
esac

for f in bin/qx_synch bin/qx_synch_cli lib/qx-synch/libzmkapi.so share/applications/org.qxsynch.QxSynch.desktop \
         share/icons/hicolor/scalable/apps/org.qxsynch.QxSynch.svg \
         share/metainfo/org.qxsynch.QxSynch.metainfo.xml share/man/man1/qx_synch.1.gz \
         share/man/man1/qx_synch_cli.1.gz share/bash-completion/completions/qx_synch_cli \
         share/doc/qx-synch/copyright share/doc/qx-synch/changelog.gz \
         share/qx-synch/prometheus/qx_synch.rules.yml lib/systemd/system/qx_synch-watch@.service; do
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
# The library folder of the prefix installed into, whatever it is.
grep -q "SYNC HEALTH" <<<"$manual" && grep -q "$prefix/lib/qx-synch/libzmkapi.so" <<<"$manual" ||
  fail "qx_synch_cli manual page (names $(grep -o '[^ ]*libzmkapi.so' <<<"$manual" | sort -u | tr '\n' ' '))"
bash -c 'source "$1" && complete -p qx_synch_cli' _ "$root/share/bash-completion/completions/qx_synch_cli" \
  >/dev/null || fail "bash completion does not load"
# The installed command line finds the stand-in's crates.
serials=$(env -u ZMKSIM_CRATES "$root/bin/qx_synch_cli" scan 2>/dev/null) || fail "installed qx_synch_cli scan"
[ "$(head -1 <<<"$serials")" = QX-C-000117 ] || fail "installed qx_synch_cli scan listed: $serials"
# ... and names the library it bound: the installed stand-in.
version=$("$root/bin/qx_synch_cli" -V) || fail "installed qx_synch_cli -V"
[ "$(tail -1 <<<"$version")" = "библиотека крейтов: $(realpath "$root/lib/qx-synch/libzmkapi.so")" ] ||
  fail "installed qx_synch_cli -V says: $version"

# The manual page's SEE ALSO names only what is installed: its own folders
# and pages, or pages of the package's dependencies or of essential packages.
see_also=$(MANWIDTH=500 man -l "$root/share/man/man1/qx_synch.1.gz" 2>/dev/null |
             sed -n '/^SEE ALSO/,/^[^[:space:]]/{/^[^[:space:]]/!p}')
[ -n "$(tr -d '[:space:]' <<<"$see_also")" ] || fail "the manual page has no SEE ALSO"
for ref in $(grep -oE '[A-Za-z0-9_.+-]+\([1-9][a-z]*\)' <<<"$see_also"); do
  name=${ref%(*} section=${ref#*(}
  section=${section%)}
  [ -f "$root/share/man/man${section:0:1}/$name.$section.gz" ] && continue
  page=$(man -w "$section" "$name" 2>/dev/null) || fail "SEE ALSO names $ref, which is not installed"
  owner=$(dpkg -S "$page" 2>/dev/null | cut -d: -f1) || fail "SEE ALSO names $ref, of no package"
  [ "$(dpkg-query -W -f='${Essential}' "$owner")" = yes ] || grep -qw "$owner" <<<"${depends:-}" ||
    fail "SEE ALSO names $ref, of $owner, which the package does not depend on"
done
for path in $(grep -oE '(^|[[:space:]])/[^[:space:],;()]+' <<<"$see_also"); do
  [ -e "$root/${path#/usr/}" ] || fail "SEE ALSO names $path, which is not installed"
done
others=$(sed -E 's/[A-Za-z0-9_.+-]+\([1-9][a-z]*\)//g; s#(^|[[:space:]])/[^[:space:],;()]+##g' <<<"$see_also")
grep -qE '[A-Za-z0-9_-]+\.[A-Za-z]{1,4}\b' <<<"$others" &&
  fail "SEE ALSO names a file by name alone: $others"

# The installed program starts, maps its window and runs until stopped.
bash "$here/check_starts.sh" "$root/bin/qx_synch" "$root/share/applications/org.qxsynch.QxSynch.desktop" || fail "installed qx_synch did not start"
echo "ok: $mode"
