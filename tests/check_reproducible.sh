#!/usr/bin/env bash
# Two builds of one source give byte-identical packages: the build tree's own
# packages against those of a second build of a copy of its source, made now
# in another folder (inside the build tree, removed afterwards), with the
# same configuration. The first takes its time from the source's last commit
# itself; the second, as from a source tarball, from SOURCE_DATE_EPOCH.
# Usage: check_reproducible.sh BUILD_DIR SOURCE_DIR JOBS
set -uo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) jobs=$3
fail() { echo "FAIL: $*"; exit 1; }
if ! epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null) || [ -z "$epoch" ]; then
  echo "not a git checkout: no commit time to build from"
  exit 77
fi
work=$(mktemp -d "$build/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

unset SOURCE_DATE_EPOCH
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/first" >/dev/null) ||
  fail "packaging the build tree"

# The source as it is now, committed or not, copied file by file (new times).
mkdir -p "$work/elsewhere/src"
git -C "$source" ls-files -z --cached --others --exclude-standard |
  (cd "$source" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
  tar -xmf - -C "$work/elsewhere/src"
second=$work/elsewhere/src/build
cmake -S "$work/elsewhere/src" -B "$second" -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" -DCMAKE_CXX_COMPILER="$(cache CMAKE_CXX_COMPILER)" \
  -DCMAKE_CXX_FLAGS="$(cache CMAKE_CXX_FLAGS)" \
  -DQX_MAINTAINER="$(cache QX_MAINTAINER)" -DZMKAPI_LIBRARY="$(cache ZMKAPI_LIBRARY)" \
  >"$work/configure.log" 2>&1 || fail "configuring the copy: $(tail -5 "$work/configure.log")"
cmake --build "$second" -j "$jobs" >"$work/build.log" 2>&1 ||
  fail "building the copy: $(tail -5 "$work/build.log")"
(cd "$work" && SOURCE_DATE_EPOCH=$epoch cpack -G DEB --config "$second/CPackConfig.cmake" \
   -B "$work/second" >/dev/null) || fail "packaging the copy"

status=0
for first in "$work"/first/*.deb "$work"/first/*.ddeb; do
  name=$(basename "$first")
  other=$work/second/$name
  [ -f "$other" ] || { echo "the second build made no $name"; status=1; continue; }
  if cmp -s "$first" "$other"; then
    echo "identical: $name, $(stat -c %s "$first") bytes, sha256 $(sha256sum <"$first" | cut -d' ' -f1)"
  else
    echo "DIFFERENT: $name: $(cmp "$first" "$other" 2>&1)"
    diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$other") | head -10
    diff <(dpkg-deb -I "$first" md5sums 2>/dev/null) <(dpkg-deb -I "$other" md5sums 2>/dev/null) | head -10
    status=1
  fi
done
exit $status
