#!/usr/bin/env bash
# The Windows installer of a cross build, under Wine: cpack makes the NSIS
# installer and the ZIP of the same folder; a silent install (/S) to a given
# folder lays out exactly the ZIP's files plus the uninstaller and a
# Start-menu entry; the installed program maps its window and lists the
# stand-in's crates, and so does the command-line program; a silent uninstall
# leaves none of it behind. The texts in it have Windows names and line
# ends, and the licence page shows the project's licence.
# Usage: wine-install-check.sh BUILD_DIR WINE   (in WINEPREFIX, made if new)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 wine=$2
bash "$here/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
# All of it on one X display: the Wine desktop that the installer starts
# serves the program after it.
source "$here/../tests/rerun_in_xvfb.sh" 1280x1024x24 "$@"
fail() { echo "wine-install-check: $*" >&2; exit 1; }
export WINEDEBUG=-all
wineserver=$(dirname "$wine")/wineserver
# The prefix is this check's alone: nothing of it outlives the check.
trap '"$wineserver" -k 2>/dev/null' EXIT

cd "$build" || exit 1
rm -f qx_synch-*-win??.exe qx_synch-*-win??.zip
cpack >cpack.log 2>&1 || { cat cpack.log >&2; fail "cpack failed"; }
installer=$(ls qx_synch-*-win??.exe) && zip=$(ls qx_synch-*-win??.zip) || fail "cpack made no installer and ZIP"
echo "made $installer ($(du -k "$installer" | cut -f1) KiB) and $zip ($(du -k "$zip" | cut -f1) KiB)"

# The ZIP's folder, without its top-level folder name.
zipped=$(python3 -c '
import sys, zipfile
for n in sorted(zipfile.ZipFile(sys.argv[1]).namelist()):
    if not n.endswith("/"): print(n.split("/", 1)[1])' "$zip")
echo "files:"
sed 's/^/  /' <<<"$zipped"
for want in qx_synch.exe qx_synch_cli.exe zmkapi.dll Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll qt.conf platforms/qwindows.dll \
  styles/qwindowsvistastyle.dll translations/qtbase_ru.qm libstdc++-6.dll libwinpthread-1.dll README.txt LICENSE.txt copyright.txt; do
  grep -qxF "$want" <<<"$zipped" || fail "the package lacks $want"
done
# Texts for people as Windows has them: named .txt, lines ended CRLF; the
# licence and copyright the project's own.
python3 - "$zip" "$here/../LICENSE" "$here/../packaging/copyright" <<'PY' || fail "the package's texts are not as Windows has them"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = {n.split("/", 1)[1]: n for n in z.namelist() if "/" in n}
bad = [n for n in ("LICENSE", "copyright", "README") if n in names]
if bad:
    sys.exit("files without a Windows name: %s" % ", ".join(bad))
sources = {"LICENSE.txt": sys.argv[2], "copyright.txt": sys.argv[3]}
for name in ("LICENSE.txt", "README.txt", "copyright.txt"):
    if name not in names:
        sys.exit("no " + name)
    text = z.read(names[name])
    if not text.endswith(b"\r\n") or text.count(b"\n") != text.count(b"\r\n"):
        sys.exit(name + " has lines not ended CRLF")
    if name in sources and text.replace(b"\r\n", b"\n") != open(sources[name], "rb").read():
        sys.exit(name + " is not " + sources[name])
    print("%s: %d lines, every one ended CRLF" % (name, text.count(b"\r\n")))
PY
# The licence page shows the project's licence, not CPack's placeholder.
page=$(sed -n 's/^!insertmacro MUI_PAGE_LICENSE "\(.*\)"$/\1/p' _CPack_Packages/*/NSIS/project.nsi)
[ -n "$page" ] && [ "$(tr -d '\r' <"$page")" = "$(cat "$here/../LICENSE")" ] ||
  fail "the licence page shows ${page:-nothing}, not the project's LICENSE"
echo "licence page: $page, the project's LICENSE"

# The installer is 32-bit: on 64-bit Windows its entry is in the 32-bit view.
uninstall_entries() {
  local view
  for view in /reg:64 /reg:32; do
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' $view 2>/dev/null
  done | tr -d '\r' | grep -i qx_synch | sort -u
}

drive_c=$WINEPREFIX/drive_c
target=qx_synch_install_check
# What a failed run before may have left.
rm -rf "${drive_c:?}/$target" "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/qx_synch"
for entry in $(uninstall_entries); do
  for view in /reg:64 /reg:32; do "$wine" reg delete "$entry" /f $view >/dev/null 2>&1; done
done
# /D is the last argument and never quoted, as NSIS wants it.
timeout 180 "$wine" "$installer" /S "/D=C:\\$target" || fail "the silent install failed"
timeout 120 "$wineserver" -w
installed=$(cd "$drive_c/$target" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
[ -n "$installed" ] || fail "nothing installed in C:\\$target"
expected=$(printf '%s\nUninstall.exe\n' "$zipped" | sort)
diff <(echo "$expected") <(echo "$installed") >&2 || fail "the installed files differ from the ZIP's (+ Uninstall.exe)"
echo "silent install to C:\\$target: the ZIP's $(grep -c . <<<"$zipped") files and Uninstall.exe"
links=$(find "$drive_c" -path '*Start Menu*' -name 'ZMK-QX_SYNCH.lnk')
[ -n "$links" ] || fail "no Start-menu entry ZMK-QX_SYNCH"
echo "Start-menu entry: ${links#"$drive_c"/}"
key=$(uninstall_entries)
[ -n "$key" ] || fail "no uninstall entry"
echo "uninstall entry: ${key##*\\}"

bash "$here/wine-window-check.sh" "$wine" "$drive_c/$target/qx_synch.exe" || fail "the installed program does not work"
scan=$(cd "$drive_c/$target" && timeout 60 "$wine" qx_synch_cli.exe scan 2>/dev/null | tr -d '\r')
echo "installed qx_synch_cli.exe scan: $(echo $scan)"
grep -qx QX-C-000117 <<<"$scan" || fail "the installed qx_synch_cli.exe lists not the stand-in's crates"

timeout 180 "$wine" "C:\\$target\\Uninstall.exe" /S || fail "the silent uninstall failed"
# The uninstaller runs a copy of itself and returns at once: wait for it.
timeout 120 "$wineserver" -w
[ ! -e "$drive_c/$target" ] || { find "$drive_c/$target" >&2; fail "the uninstall left files in C:\\$target"; }
links=$(find "$drive_c" -path '*Start Menu*' -iname '*qx_synch*' -o -path '*Start Menu*' -name 'ZMK-QX_SYNCH*')
[ -z "$links" ] || fail "the uninstall left Start-menu entries: $links"
[ -z "$(uninstall_entries)" ] || fail "the uninstall left its uninstall entry"
echo "silent uninstall: C:\\$target, the Start-menu entry and the uninstall entry are gone"
