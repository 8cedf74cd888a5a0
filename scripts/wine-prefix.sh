#!/usr/bin/env bash
# Makes a Wine prefix for the Windows checks, once: 32-bit for the 32-bit
# wine, reporting Windows 10, and Wine's own fonts (Debian's fonts-wine: Tahoma, MS Sans Serif...)
# in its Windows\Fonts, where Windows keeps them and Wine's font list and
# Qt's offscreen platform look; Debian's Wine does not copy them there.
# Usage: wine-prefix.sh PREFIX WINE
set -euo pipefail
prefix=$1 wine=$2
export WINEPREFIX=$prefix WINEDEBUG=-all
[ "$(basename "$wine")" = wine ] && export WINEARCH=win32 || unset WINEARCH
# A new prefix's first program may lose its output: make it before any test.
if [ ! -f "$prefix/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1
  "$(dirname "$wine")/wineserver" -w
fi
# Wine 8 reports Windows 7 unless told; the program and its installer need 10.
if ! grep -q '^"Version"="win10"' "$prefix/user.reg"; then
  "$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
  "$(dirname "$wine")/wineserver" -w
fi
fonts=$prefix/drive_c/windows/Fonts
mkdir -p "$fonts"
for f in /usr/share/wine/fonts/*; do
  [ -e "$fonts/$(basename "$f")" ] || cp "$f" "$fonts/"
done
