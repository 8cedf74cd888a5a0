#!/usr/bin/env bash
# Qt for Windows (MinGW-w64, POSIX threads), cross-built from Debian's own
# qt6-base source of the version the Linux build uses, cached outside the clone.
# Prints the installed prefix (the folder to pass as Qt6_DIR's root) on stdout.
# Usage: qt-windows.sh x86_64|i686 [JOBS]
# Cache: $QX_QT_WINDOWS_CACHE, default ~/.cache/qx-synch/qt-windows; one folder
# per Qt version, architecture and hash of the configure flags, renamed into
# place with its stamp only once installed, so an interrupted build never counts.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:?usage: qt-windows.sh x86_64|i686 [JOBS]}
jobs=${2:-$(nproc)}
case "$arch" in x86_64 | i686) ;; *) echo "qt-windows: unknown architecture $arch" >&2; exit 2 ;; esac
cache=${QX_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qx-synch/qt-windows}
log() { echo "qt-windows: $*" >&2; }
# A failed step's errors, not the pages of warnings around them.
failed() {
  log "$1 failed:"
  { grep -E -B2 -A6 'error:|FAILED:|CMake Error' "$2" || tail -40 "$2"; } | head -80 >&2
  exit 1
}

debver=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qtver=$(dpkg-query -W -f='${source:Upstream-Version}' qt6-base-dev)
qtver=${qtver%%+*}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
toolchain=$here/cmake/mingw-$arch.cmake

# What the program and its tests use, and nothing the Debian source cannot build
# (it lacks the Wintab headers that tablet events need). Of Widgets, Gui and
# Core, what nothing here uses is left out; kept are among others the message
# box (and so the dialog base), the completer of the editable combo box and
# the proxy-model base it needs, and the input dialog, whose header the Vista
# style includes whatever the configuration.
unused=(colordialog filedialog fontdialog progressdialog errormessage wizard
  graphicsview graphicseffect mdiarea dockwidget calendarwidget datetimeedit splitter toolbox
  undocommand undostack undogroup undoview filesystemmodel fscompleter style-stylesheet scroller
  pdf textodfwriter textmarkdownwriter movie picture systemtrayicon mimetype sharedmemory process
  filesystemwatcher hijricalendar islamiccivilcalendar jalalicalendar
  sortfilterproxymodel identityproxymodel transposeproxymodel concatenatetablesproxymodel)
flags=(-release -shared -qt-host-path /usr -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-pkg-config
  -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre
  -no-feature-tabletevent -no-feature-sql -no-feature-network -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml -no-gif -no-ico -no-libjpeg
  "${unused[@]/#/-no-feature-}")
key_text="$debver $arch ${flags[*]} $("$arch-w64-mingw32-g++-posix" -dumpfullversion)
$(cat "$here/cmake/mingw.cmake" "$toolchain")"
key=qt-$qtver-$arch-$(sha256sum <<<"$key_text" | cut -c1-12)
dest=$cache/$key
stamp=$dest/qx-qt-windows.stamp

mkdir -p "$cache"
exec 9>"$cache/$key.lock"
flock 9
if [ -f "$stamp" ]; then
  log "cached: $dest"
  echo "$dest"
  exit 0
fi

# Debian's source, fetched once for every architecture. apt works here on a
# sources list and state of its own: deb-src entries with the URIs, suites and
# keys of the machine's deb entries; the system's apt configuration is only read.
src=$cache/src/qt6-base-$debver
fetch_source() {
  local tmp etc list
  tmp=$(mktemp -d "$cache/src-fetch.XXXXXX")
  trap 'rm -rf "$tmp"' RETURN
  mkdir -p "$tmp/parts" "$tmp/lists/partial" "$tmp/cache/archives/partial" "$tmp/get"
  etc=$(apt-config shell D Dir::Etc/d | sed -n "s/^D='\(.*\)'$/\1/p")
  list=$(apt-config shell L Dir::Etc::sourcelist/f | sed -n "s/^L='\(.*\)'$/\1/p")
  : >"$tmp/sources.list"
  for f in "$list" "$etc"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$tmp/sources.list"
  done
  local n=0
  for f in "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    # Each deb822 stanza whose Types has deb, enabled, with Types made deb-src.
    awk '
      function flush() {
        if (n && deb && !off) { for (i = 1; i <= n; i++) print s[i]; print "" }
        n = 0; deb = 0; off = 0
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      /^Types:/ { t = $0; sub(/^Types:/, " ", t); if (t ~ /[[:space:]]deb([[:space:]]|$)/) deb = 1
                  s[++n] = "Types: deb-src"; next }
      /^Enabled:[[:space:]]*(no|false)/ { off = 1 }
      { s[++n] = $0 }
      END { flush() }' "$f" >"$tmp/parts/$n.sources"
  done
  local opts=(-o "Dir::Etc::SourceList=$tmp/sources.list" -o "Dir::Etc::SourceParts=$tmp/parts"
    -o "Dir::State::Lists=$tmp/lists" -o "Dir::Cache=$tmp/cache" -o APT::Sandbox::User=root
    -o Acquire::Languages=none -o APT::Get::Only-Source=true)
  log "fetching qt6-base $debver with apt-get source"
  apt-get "${opts[@]}" -qq update
  (cd "$tmp/get" && apt-get "${opts[@]}" -qq source "qt6-base=$debver" >/dev/null)
  local unpacked
  unpacked=$(find "$tmp/get" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')
  [ -x "$unpacked/configure" ] || { log "no source tree unpacked"; return 1; }
  mkdir -p "$cache/src"
  mv "$unpacked" "$src.tmp.$$" && mv "$src.tmp.$$" "$src"
}
if [ ! -x "$src/configure" ]; then
  exec 8>"$cache/src.lock"
  flock 8
  [ -x "$src/configure" ] || fetch_source
  exec 8>&-
fi

build=$cache/build-$key.$$
tmpdest=$dest.tmp.$$
trap 'rm -rf "$build" "$tmpdest"' EXIT
rm -rf "$dest" "$cache/build-$key".* "$dest".tmp.*
mkdir -p "$build"
t0=$(date +%s)
log "configure $key"
(cd "$build" && "$src/configure" -prefix "$dest" "${flags[@]}" -- \
  "-DCMAKE_TOOLCHAIN_FILE=$toolchain" "-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$multiarch/cmake" -GNinja) \
  >"$build/configure.log" 2>&1 || failed configure "$build/configure.log"
t1=$(date +%s)
log "build with $jobs jobs"
cmake --build "$build" --parallel "$jobs" >"$build/build.log" 2>&1 || failed build "$build/build.log"
t2=$(date +%s)
cmake --install "$build" --prefix "$tmpdest" --strip >"$build/install.log" 2>&1 ||
  failed install "$build/install.log"
t3=$(date +%s)
printf 'qt6-base %s for %s-w64-mingw32\nflags: %s\nconfigure %ss, build %ss (%s jobs), install %ss\n' \
  "$debver" "$arch" "${flags[*]}" $((t1 - t0)) $((t2 - t1)) "$jobs" $((t3 - t2)) >"$tmpdest/qx-qt-windows.stamp"
mv "$tmpdest" "$dest"
log "built in $((t3 - t0))s (configure $((t1 - t0))s, build $((t2 - t1))s, install $((t3 - t2))s): $dest"
echo "$dest"
