#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and `make run` need,
# plus those of the groups named on the command line (sanitizers, bench,
# windows), but only those missing: a second run asks dpkg and never touches apt.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
  libgtest-dev libgmock-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth xdotool x11-utils openbox dbus-daemon at-spi2-core python3-pyatspi orca speech-dispatcher speech-dispatcher-espeak-ng libqt6svg6
  desktop-file-utils dpkg-dev file lintian appstream man-db
  prometheus prometheus-node-exporter systemd
)
for group in "$@"; do
  case "$group" in
    sanitizers) packages+=(clang libclang-rt-14-dev) ;;
    bench) packages+=(valgrind libbenchmark-dev time) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
                        binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 googletest wine64 wine32:i386
                        ninja-build nsis fonts-wine imagemagick tesseract-ocr tesseract-ocr-rus
                        librsvg2-bin icoutils clang) ;;
    *) echo "deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine comes from the i386 architecture.
for p in "${missing[@]}"; do
  if [[ "$p" == *:i386 ]] && ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
done
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
