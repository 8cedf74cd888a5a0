# The program's folder on Windows, laid out as windeployqt lays one out: the
# program, zmkapi.dll, the Qt and MinGW runtime DLLs, the plugins Qt loads in
# folders beside them, Qt's Russian texts in translations/ with a qt.conf that
# points there. The build tree's bin/ gets the same files, so that the tests
# under Wine run the program as installed. NSIS installer and ZIP through CPack.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QX_WINDOWS_ARCH win64)
  set(QxGccRuntime libgcc_s_seh-1.dll)
else()
  set(QX_WINDOWS_ARCH win32)
  set(QxGccRuntime libgcc_s_dw2-1.dll)
endif()
set(QxRuntimeDlls)
if(MINGW)
  foreach(Dll libstdc++-6.dll ${QxGccRuntime} libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${Dll} OUTPUT_VARIABLE Path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${Path}")
      # libwinpthread lives with the target's libraries, not the compiler's.
      find_file(Path_${Dll} ${Dll} PATHS ${CMAKE_FIND_ROOT_PATH}/lib ${CMAKE_FIND_ROOT_PATH}/bin NO_DEFAULT_PATH)
      set(Path ${Path_${Dll}})
    endif()
    if(NOT EXISTS "${Path}")
      message(FATAL_ERROR "MinGW runtime ${Dll} not found")
    endif()
    list(APPEND QxRuntimeDlls ${Path})
  endforeach()
else()
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  include(InstallRequiredSystemLibraries)
endif()

# Qt's own Russian texts: the .qm files are the same on every platform, so in
# a cross build the host's (Debian's qt6-translations-l10n) serve.
find_file(QX_QTBASE_RU qtbase_ru.qm
          PATHS ${QT_HOST_PATH}/share/qt6/translations ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(QxQtDlls Qt6::Core Qt6::Gui Qt6::Widgets)
set(QxPlatforms Qt6::QWindowsIntegrationPlugin)
set(QxStyles Qt6::QWindowsVistaStylePlugin)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")

# The build tree: the tests also need QtTest and the offscreen platform.
set(Bin $<TARGET_FILE_DIR:qx_synch>)
set(Copy ${CMAKE_COMMAND} -E copy_if_different)
set(Commands)
set(QxTestDlls)
set(QxTestPlatforms)
if(BUILD_TESTING)
  set(QxTestDlls Qt6::Test)
  set(QxTestPlatforms Qt6::QOffscreenIntegrationPlugin)
endif()
foreach(Target ${QxQtDlls} ${QxTestDlls})
  list(APPEND Commands COMMAND ${Copy} $<TARGET_FILE:${Target}> ${Bin}/)
endforeach()
foreach(Target ${QxPlatforms} ${QxTestPlatforms})
  list(APPEND Commands COMMAND ${Copy} $<TARGET_FILE:${Target}> ${Bin}/platforms/)
endforeach()
foreach(Target ${QxStyles})
  list(APPEND Commands COMMAND ${Copy} $<TARGET_FILE:${Target}> ${Bin}/styles/)
endforeach()
add_custom_target(qx_windows_runtime ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${Bin}/platforms ${Bin}/styles ${Bin}/translations
  ${Commands}
  COMMAND ${Copy} ${QxRuntimeDlls} ${CMAKE_CURRENT_BINARY_DIR}/qt.conf ${Bin}/
  COMMAND ${Copy} ${QX_QTBASE_RU} ${Bin}/translations/
  VERBATIM)

install(TARGETS qx_synch RUNTIME DESTINATION .)
set(QxOwnBinaries qx_synch qx_synch_cli)
if(NOT ZMKAPI_LIBRARY)
  install(TARGETS zmkapi RUNTIME DESTINATION .)
  list(APPEND QxOwnBinaries zmkapi)
endif()
foreach(Target ${QxQtDlls})
  install(FILES $<TARGET_FILE:${Target}> DESTINATION .)
endforeach()
foreach(Target ${QxPlatforms})
  install(FILES $<TARGET_FILE:${Target}> DESTINATION platforms)
endforeach()
foreach(Target ${QxStyles})
  install(FILES $<TARGET_FILE:${Target}> DESTINATION styles)
endforeach()
install(FILES ${QxRuntimeDlls} ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)
install(FILES ${QX_QTBASE_RU} DESTINATION translations)
# Texts for people as Windows names and ends them (Notepad and the
# installer's licence page): .txt, CRLF. The licence, the copyright and the
# operator's instructions, in the folder and the ZIP.
set(QxWindowsTexts)
foreach(Pair "${PROJECT_SOURCE_DIR}/LICENSE;LICENSE.txt" "copyright;copyright.txt" "README-windows.txt;README.txt")
  list(GET Pair 0 Source)
  list(GET Pair 1 Name)
  get_filename_component(Source ${Source} ABSOLUTE)
  file(READ ${Source} Text)
  string(REPLACE "\r\n" "\n" Text "${Text}")
  string(REPLACE "\n" "\r\n" Text "${Text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/windows-texts/${Name}.new "${Text}")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/windows-texts/${Name}.new ${CMAKE_CURRENT_BINARY_DIR}/windows-texts/${Name}
                 COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${Source})
  list(APPEND QxWindowsTexts ${CMAKE_CURRENT_BINARY_DIR}/windows-texts/${Name})
endforeach()
install(FILES ${QxWindowsTexts} DESTINATION .)
install(FILES prometheus/qx_synch.rules.yml DESTINATION share/qx-synch/prometheus)

# The debug information apart, as a -dbgsym package has it on Debian: the
# build's binaries keep theirs (the tests run them there); the installed
# copies of ours and of MinGW's runtime DLLs (Debian's carry theirs; Qt's are
# built without) are stripped and name their .debug file through a
# .gnu_debuglink; the debug ZIP holds those files, to be put beside the
# program for gdb.
if(MINGW)
  set(QxDebugName qx_synch-${PROJECT_VERSION}-${QX_WINDOWS_ARCH}-debug)
  set(QxDebugDir ${CMAKE_CURRENT_BINARY_DIR}/debug/${QxDebugName})
  set(QxDebugZip ${PROJECT_BINARY_DIR}/${QxDebugName}.zip)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/debug)
  set(QxDebugCommands)
  set(QxDebugSources)
  foreach(Target ${QxOwnBinaries})
    list(APPEND QxDebugSources $<TARGET_FILE:${Target}>)
  endforeach()
  list(APPEND QxDebugSources ${QxRuntimeDlls})
  foreach(Binary ${QxDebugSources})
    if(Binary MATCHES "^\\$<")
      string(REPLACE "TARGET_FILE:" "TARGET_FILE_NAME:" Name "${Binary}")
    else()
      get_filename_component(Name ${Binary} NAME)
    endif()
    list(APPEND QxDebugCommands COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${Binary} ${QxDebugDir}/${Name}.debug)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all \"--add-gnu-debuglink=${QxDebugDir}/${Name}.debug\"
                                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${Name}\" COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
  add_custom_command(OUTPUT ${QxDebugZip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${QxDebugDir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QxDebugDir}
    ${QxDebugCommands}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${QxDebugZip} --format=zip ${QxDebugName}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/debug
    DEPENDS ${QxOwnBinaries} ${QxRuntimeDlls}
    VERBATIM)
  add_custom_target(qx_debug_zip ALL DEPENDS ${QxDebugZip})
endif()

# The installer's check of a zmkapi.dll, run at install and uninstall: reads
# the file, never loads it.
add_executable(zmkapi_check zmkapicheck/zmkapicheck.cpp zmkapicheck/pedll.cpp zmkapicheck/pedll.h)
target_link_libraries(zmkapi_check PRIVATE version qx_warnings)
set_target_properties(zmkapi_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
if(MINGW)
  # Runs from the installer's temporary folder: no runtime DLLs beside it.
  target_compile_options(zmkapi_check PRIVATE -municode)
  target_link_options(zmkapi_check PRIVATE -municode -static -s)
endif()

# The installer's look for a running program of the folder it installs into.
add_executable(running_check runningcheck/runningcheck.cpp)
target_link_libraries(running_check PRIVATE psapi qx_warnings)
set_target_properties(running_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
if(MINGW)
  target_compile_options(running_check PRIVATE -municode)
  target_link_options(running_check PRIVATE -municode -static -s)
endif()

set(CPACK_PACKAGE_NAME qx_synch)
set(CPACK_PACKAGE_VENDOR "qx_synch developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator window for the synchronisation of ZMK-QX crates")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME qx_synch-${PROJECT_VERSION}-${QX_WINDOWS_ARCH})
set(CPACK_PACKAGE_INSTALL_DIRECTORY qx_synch)
# One uninstall entry and one Start-menu folder per architecture, so that
# win64 and win32 can be installed side by side (win32 in Program Files (x86)).
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY qx_synch-${QX_WINDOWS_ARCH})
if(QX_WINDOWS_ARCH STREQUAL win64)
  set(CPACK_QX_START_MENU_FOLDER qx_synch)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_QX_OTHER_REGISTRY_KEY qx_synch-win32)
else()
  set(CPACK_QX_START_MENU_FOLDER "qx_synch (32-bit)")
  set(CPACK_QX_OTHER_REGISTRY_KEY qx_synch-win64)
endif()
# The Start-menu entry, named as the window is.
set(CPACK_QX_SHORTCUT ZMK-QX_SYNCH)
set(CPACK_PACKAGE_EXECUTABLES qx_synch ${CPACK_QX_SHORTCUT})
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_DISPLAY_NAME "qx_synch ${PROJECT_VERSION} (${QX_WINDOWS_ARCH})")
set(CPACK_NSIS_PACKAGE_NAME qx_synch)
set(CPACK_NSIS_INSTALLED_ICON_NAME qx_synch.exe)
# The installer and uninstaller wear the program's icon.
get_property(QxIcon GLOBAL PROPERTY QX_ICON_ICO)
if(QxIcon)
  set(CPACK_NSIS_MUI_ICON ${QxIcon})
  set(CPACK_NSIS_MUI_UNIICON ${QxIcon})
endif()
# The installer's own template (NSIS.template.in): the crate library chosen
# and kept, the Windows version, the PATH. The stand-in leaves the files it
# always installs and removes (nsisstandin.cmake); it installs it itself.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_QX_WINDOWS_ARCH ${QX_WINDOWS_ARCH})
set(CPACK_QX_ZMKAPI_CHECK ${CMAKE_CURRENT_BINARY_DIR}/zmkapi_check.exe)
set(CPACK_QX_RUNNING_CHECK ${CMAKE_CURRENT_BINARY_DIR}/running_check.exe)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/nsisstandin.cmake)
# The licence page shows the project's licence.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/windows-texts/LICENSE.txt)
set(CPACK_GENERATOR NSIS ZIP)
include(CPack)

# Under Wine, each on an X display of its own, in a prefix of their own (one
# Wine desktop for the real windows, apart from the offscreen tests').
if(BUILD_TESTING AND CMAKE_CROSSCOMPILING)
  # Those without a prefix of their own share the tests' (made first, cmake/QxWine.cmake).
  qx_tests_here_use_wine_prefix()
  # Starts the installer with a command line exactly as typed.
  add_executable(run_as_typed ${PROJECT_SOURCE_DIR}/tests/run_as_typed.cpp)
  target_compile_options(run_as_typed PRIVATE -municode)
  target_link_options(run_as_typed PRIVATE -municode -static)
  target_link_libraries(run_as_typed PRIVATE qx_warnings)
  set_target_properties(run_as_typed PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # zmkapi.dll files as an operator may choose them at install: the stand-in
  # without its version resource (as the maker's is), and one that lacks a
  # function; each in a folder of its own.
  add_library(maker_like_zmkapi SHARED ${PROJECT_SOURCE_DIR}/zmksim/exports.cpp)
  target_include_directories(maker_like_zmkapi PRIVATE ${PROJECT_SOURCE_DIR}/zmksim)
  target_link_libraries(maker_like_zmkapi PRIVATE zmksim_core qx_warnings)
  add_library(slow_zmkapi SHARED ${PROJECT_SOURCE_DIR}/tests/slow_zmkapi.cpp)
  target_include_directories(slow_zmkapi PRIVATE ${PROJECT_SOURCE_DIR}/zmksim)
  target_link_libraries(slow_zmkapi PRIVATE zmksim_core qx_warnings)
  add_library(lacking_zmkapi SHARED ${PROJECT_SOURCE_DIR}/tests/lacking_zmkapi.cpp)
  target_link_libraries(lacking_zmkapi PRIVATE zmkapi_functions_header qx_warnings)
  foreach(Dll maker_like lacking slow)
    target_link_options(${Dll}_zmkapi PRIVATE -Wl,--kill-at -static)
    set_target_properties(${Dll}_zmkapi PROPERTIES OUTPUT_NAME zmkapi PREFIX "" IMPORT_PREFIX ""
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${Dll})
  endforeach()
  # Other makers' kinds: the nine under decorated names, GCC's and MSVC's
  # (from .def files, on either architecture); one that imports a driver DLL
  # kept in a folder of its own, not beside it.
  foreach(Form gcc msvc)
    add_library(decorated_${Form}_zmkapi SHARED ${PROJECT_SOURCE_DIR}/tests/variant_zmkapi.cpp
                ${PROJECT_SOURCE_DIR}/tests/zmkapi-decorated-${Form}.def)
    target_link_libraries(decorated_${Form}_zmkapi PRIVATE zmkapi_functions_header qx_warnings)
    target_link_options(decorated_${Form}_zmkapi PRIVATE -static)
    set_target_properties(decorated_${Form}_zmkapi PROPERTIES OUTPUT_NAME zmkapi PREFIX "" IMPORT_PREFIX ""
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/decorated_${Form})
  endforeach()
  add_library(zmk_driver SHARED ${PROJECT_SOURCE_DIR}/tests/zmk_driver.cpp)
  target_link_options(zmk_driver PRIVATE -static)
  set_target_properties(zmk_driver PROPERTIES OUTPUT_NAME qxzmkusb PREFIX ""
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/driver)
  add_library(needs_driver_zmkapi SHARED ${PROJECT_SOURCE_DIR}/tests/variant_zmkapi.cpp)
  target_compile_definitions(needs_driver_zmkapi PRIVATE QX_DRIVER_IMPORT)
  target_link_libraries(needs_driver_zmkapi PRIVATE zmk_driver zmkapi_functions_header qx_warnings)
  target_link_options(needs_driver_zmkapi PRIVATE -Wl,--kill-at -static)
  set_target_properties(needs_driver_zmkapi PROPERTIES OUTPUT_NAME zmkapi PREFIX "" IMPORT_PREFIX ""
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/needs_driver)
  # A DLL of the other architecture: Wine's own, which the checks need anyway.
  if(QX_WINDOWS_ARCH STREQUAL win64)
    set(QxOtherArchDll /usr/lib/i386-linux-gnu/wine/i386-windows/version.dll)
  else()
    set(QxOtherArchDll /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/version.dll)
  endif()
  add_test(NAME zmkapi_check_under_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-zmkapi-check.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:zmkapi_check> ${QX_WINDOWS_ARCH} $<TARGET_FILE:zmkapi>
                   $<TARGET_FILE:maker_like_zmkapi> $<TARGET_FILE:lacking_zmkapi> ${QxOtherArchDll}
                   $<TARGET_FILE:qx_synch> ${PROJECT_SOURCE_DIR}/LICENSE $<TARGET_FILE:decorated_gcc_zmkapi>
                   $<TARGET_FILE:decorated_msvc_zmkapi> $<TARGET_FILE:needs_driver_zmkapi>
                   $<TARGET_FILE:zmk_driver>)
  # In the tree's prefix, made by the tests' wine_prefix fixture.
  set_tests_properties(zmkapi_check_under_wine PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED wine_prefix
                       ENVIRONMENT WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix)
  # win64 and win32 side by side: in the win32 tree, given the win64 one.
  set(QX_WIN64_BUILD "" CACHE PATH "The win64 build tree, whose installer the win32 tree installs beside its own")
  if(QX_WINDOWS_ARCH STREQUAL win32 AND QX_WIN64_BUILD)
    add_test(NAME windows_installers_side_by_side
             COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-side-by-side-check.sh ${QX_WIN64_BUILD}
                     ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/side-by-side)
    set_tests_properties(windows_installers_side_by_side PROPERTIES TIMEOUT 600
      ENVIRONMENT "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix-side-by-side;WINEDLLOVERRIDES=winemenubuilder.exe=d")
  endif()
  # 0.1.0's win64 and win32 upgraded: in the win32 tree too, given the win64 one.
  if(QX_WINDOWS_ARCH STREQUAL win32 AND QX_WIN64_BUILD)
    add_test(NAME windows_upgrades_from_0.1.0_side_by_side
             COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-upgrade-both-check.sh ${QX_WIN64_BUILD}
                     ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/upgrade-both)
    set_tests_properties(windows_upgrades_from_0.1.0_side_by_side PROPERTIES TIMEOUT 900
      ENVIRONMENT "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix-upgrade-both;WINEDLLOVERRIDES=winemenubuilder.exe=d")
  endif()
  add_test(NAME windows_installer_library_under_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-installer-library-check.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:maker_like_zmkapi> ${QxOtherArchDll}
                   $<TARGET_FILE:lacking_zmkapi> $<TARGET_FILE:run_as_typed>)
  set_tests_properties(windows_installer_library_under_wine PROPERTIES TIMEOUT 600
                       ENVIRONMENT "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix-installer;WINEDLLOVERRIDES=winemenubuilder.exe=d")
  add_executable(failing_uninstaller ${PROJECT_SOURCE_DIR}/tests/failing_uninstaller.cpp)
  target_link_options(failing_uninstaller PRIVATE -static)
  add_test(NAME windows_installer_upgrades_under_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-installer-upgrade-check.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:maker_like_zmkapi>
                   $<TARGET_FILE:failing_uninstaller> $<TARGET_FILE:needs_driver_zmkapi>)
  set_tests_properties(windows_installer_upgrades_under_wine PROPERTIES TIMEOUT 900
                       ENVIRONMENT "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix-upgrade;WINEDLLOVERRIDES=winemenubuilder.exe=d")
  add_test(NAME windows_window_under_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-window-check.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:qx_synch> ${PROJECT_BINARY_DIR}/qx_synch-under-wine.png)
  add_test(NAME windows_installer_under_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-install-check.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR})
  # The real window with a slow listing: clicks made meanwhile start no scan.
  add_test(NAME windows_window_slow_scan_under_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-slow-scan-check.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:slow_zmkapi>)
  set_tests_properties(windows_window_slow_scan_under_wine PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop
                       ENVIRONMENT WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix-desktop)
  set_tests_properties(windows_window_under_wine windows_installer_under_wine PROPERTIES
                       RESOURCE_LOCK wine_desktop ENVIRONMENT WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix-desktop)
  set_tests_properties(windows_window_under_wine PROPERTIES TIMEOUT 300)
  set_tests_properties(windows_installer_under_wine PROPERTIES TIMEOUT 900)
  # The installer's pages, gone through from the keyboard; their screenshots kept.
  add_test(NAME windows_installer_pages_under_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-installer-pages-check.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:maker_like_zmkapi> $<TARGET_FILE:lacking_zmkapi>
                   ${PROJECT_BINARY_DIR}/installer-pages)
  set_tests_properties(windows_installer_pages_under_wine PROPERTIES TIMEOUT 600
                       ENVIRONMENT "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix-pages;WINEDLLOVERRIDES=winemenubuilder.exe=d")
endif()
