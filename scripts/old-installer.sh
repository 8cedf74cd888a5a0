#!/usr/bin/env bash
# Makes 0.1.0's installer of a Windows build tree: that release's installer
# script was CMake's own NSIS template with the CPack settings of its
# packaging/windows.cmake (commit 5144035: the stand-in among the files,
# CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL, no template of our own), so
# CPack makes it again from this tree's files with those settings. Building
# that commit itself would need its own Qt for Windows (other configure
# options), far slower.
# Usage: old-installer.sh BUILD_DIR OUT   (prints the installer's path)
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
cat >"$out/CPackConfig-0.1.0.cmake" <<CONFIG
include("$build/CPackConfig.cmake")
set(CPACK_GENERATOR NSIS)
set(CPACK_MODULE_PATH "")
set(CPACK_PRE_BUILD_SCRIPTS "")
set(CPACK_NSIS_MUI_ICON "")
set(CPACK_NSIS_MUI_UNIICON "")
set(CPACK_NSIS_INSTALLER_MUI_ICON_CODE "")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_NSIS_DISPLAY_NAME "\${CPACK_NSIS_DISPLAY_NAME} (0.1.0's installer)")
CONFIG
(cd "$build" && cpack --config "$out/CPackConfig-0.1.0.cmake" -B "$out" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log" >&2; exit 1; }
ls "$out"/qx_synch-*-win??.exe
