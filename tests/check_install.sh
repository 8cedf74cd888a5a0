#!/usr/bin/env bash
# Installs the build into a scratch prefix, or unpacks the Debian package into a
# scratch root, and checks that the files are there and that the program runs from them.
# Usage: check_install.sh install BUILD_DIR | package BUILD_DIR
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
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
    deb=$(ls "$scratch"/out/*.deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
      grep -q "$lib" <<<"$depends" || fail "package does not depend on $lib"
    done
    grep -q zmkapi <<<"$depends" && fail "package depends on its own library"
    dpkg-deb -x "$deb" "$scratch/root"
    root="$scratch/root/usr"
    ;;
  *) fail "unknown mode $mode" ;;
esac

for f in bin/qx_synch lib/qx-synch/libzmkapi.so share/applications/org.qxsynch.QxSynch.desktop \
         share/icons/hicolor/scalable/apps/org.qxsynch.QxSynch.svg; do
  [ -f "$root/$f" ] || fail "missing $f"
done
desktop-file-validate "$root/share/applications/org.qxsynch.QxSynch.desktop" || fail "desktop entry"
readelf -d "$root/bin/qx_synch" | grep -q 'R.*PATH.*\$ORIGIN/../lib/qx-synch]' || fail "no \$ORIGIN/../lib/qx-synch RPATH"
ldd "$root/bin/qx_synch" | grep -q "=> $root/bin/../lib/qx-synch/libzmkapi.so" || fail "libzmkapi.so not found in lib/qx-synch/"

# The installed program starts and runs until stopped.
set +e
QT_QPA_PLATFORM=offscreen timeout 3 "$root/bin/qx_synch"
rc=$?
set -e
[ $rc -eq 124 ] || fail "installed qx_synch ended by itself with code $rc"
echo "ok: $mode"
