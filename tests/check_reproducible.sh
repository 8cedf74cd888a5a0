#!/usr/bin/env bash
# Two builds of one source give byte-identical packages: the build tree's own
# packages against those of a second build of a copy of its source, made now
# in another folder (inside the build tree, removed afterwards), with the
# same configuration. The first takes its time from the source's last commit
# itself; the second, as from a source tarball, from SOURCE_DATE_EPOCH.
# Where they differ, a third fresh build, in a third folder and with the
# commit's time, tells a stale build tree (built before something it was built
# with changed, such as a system header upgraded in place) from a build that
# is not reproducible.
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

# A fresh build of the source as it is now, committed or not, copied file by
# file (new times) into $work/NAME, packaged into $work/NAME/debs; with
# "epoch", its time from SOURCE_DATE_EPOCH.
fresh_build() {  # NAME [epoch]
  local dir=$work/$1 src=$work/$1/src
  mkdir -p "$src"
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    (cd "$source" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
    tar -xmf - -C "$src"
  cmake -S "$src" -B "$src/build" -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" -DCMAKE_CXX_COMPILER="$(cache CMAKE_CXX_COMPILER)" \
    -DCMAKE_CXX_FLAGS="$(cache CMAKE_CXX_FLAGS)" \
    -DQX_MAINTAINER="$(cache QX_MAINTAINER)" -DZMKAPI_LIBRARY="$(cache ZMKAPI_LIBRARY)" \
    >"$dir/configure.log" 2>&1 || fail "configuring the copy $1: $(tail -5 "$dir/configure.log")"
  cmake --build "$src/build" -j "$jobs" >"$dir/build.log" 2>&1 ||
    fail "building the copy $1: $(tail -5 "$dir/build.log")"
  if [ "${2:-}" = epoch ]; then
    (cd "$dir" && SOURCE_DATE_EPOCH=$epoch cpack -G DEB --config "$src/build/CPackConfig.cmake" \
       -B "$dir/debs" >/dev/null) || fail "packaging the copy $1"
  else
    (cd "$dir" && cpack -G DEB --config "$src/build/CPackConfig.cmake" -B "$dir/debs" >/dev/null) ||
      fail "packaging the copy $1"
  fi
}

# Compares the packages of FIRST with those of SECOND; QUIET: no details.
same_packages() {  # FIRST_DEBS SECOND_DEBS [quiet]
  local status=0 first name other
  for first in "$1"/*.deb "$1"/*.ddeb; do
    name=$(basename "$first")
    other=$2/$name
    [ -f "$other" ] || { echo "no $name in $2"; status=1; continue; }
    if cmp -s "$first" "$other"; then
      [ -n "${3:-}" ] || echo "identical: $name, $(stat -c %s "$first") bytes, sha256 $(sha256sum <"$first" | cut -d' ' -f1)"
    else
      status=1
      [ -z "${3:-}" ] || continue
      echo "DIFFERENT: $name: $(cmp "$first" "$other" 2>&1)"
      diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$other") | head -10
      diff <(dpkg-deb -I "$first" md5sums 2>/dev/null) <(dpkg-deb -I "$other" md5sums 2>/dev/null) | head -10
    fi
  done
  return $status
}

fresh_build elsewhere epoch
same_packages "$work/first" "$work/elsewhere/debs" && exit 0
echo "a third fresh build, to tell a stale build tree from a build that is not reproducible"
fresh_build third
if same_packages "$work/elsewhere/debs" "$work/third/debs" quiet; then
  echo "FAIL: the build tree is stale: two fresh builds of its source agree with each other, not with it (something it was built with changed since it was built, such as a system header): rebuild from clean"
else
  echo "FAIL: not reproducible: two fresh builds of one source differ too"
  same_packages "$work/elsewhere/debs" "$work/third/debs"
fi
exit 1
