#!/usr/bin/env bash
# Without Qt's translation file the program still starts (Qt's own texts then
# stay English): a copy of it with a qt.conf whose translations folder is empty.
# Usage: check_no_translations.sh PROGRAM QT_PLUGINS_DIR DESKTOP_ENTRY
set -uo pipefail
program=$1 plugins=$2 desktop=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/translations"
cp "$program" "$scratch/qx_synch"
# The copy finds the crate library where the program does: the build's search
# path is relative to the program.
zmkapi=$(ldd "$program" | sed -n 's|.*libzmkapi.so => \(.*\)/libzmkapi.so .*|\1|p')
export LD_LIBRARY_PATH=$zmkapi${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
printf '[Paths]\nPlugins=%s\nTranslations=%s\n' "$plugins" "$scratch/translations" >"$scratch/qt.conf"
bash "$here/check_starts.sh" "$scratch/qx_synch" "$desktop"
