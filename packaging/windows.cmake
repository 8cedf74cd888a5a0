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
if(NOT ZMKAPI_LIBRARY)
  install(TARGETS zmkapi RUNTIME DESTINATION .)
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
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE copyright DESTINATION .)

set(CPACK_PACKAGE_NAME qx_synch)
set(CPACK_PACKAGE_VENDOR "qx_synch developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator window for the synchronisation of ZMK-QX crates")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME qx_synch-${PROJECT_VERSION}-${QX_WINDOWS_ARCH})
set(CPACK_PACKAGE_INSTALL_DIRECTORY qx_synch)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY qx_synch-${QX_WINDOWS_ARCH})
# The Start-menu entry, named as the window is.
set(CPACK_PACKAGE_EXECUTABLES qx_synch ZMK-QX_SYNCH)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_DISPLAY_NAME "qx_synch ${PROJECT_VERSION} (${QX_WINDOWS_ARCH})")
set(CPACK_NSIS_PACKAGE_NAME qx_synch)
set(CPACK_NSIS_INSTALLED_ICON_NAME qx_synch.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
if(QX_WINDOWS_ARCH STREQUAL win64)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
endif()
set(CPACK_GENERATOR NSIS ZIP)
include(CPack)

# Under Wine, each on an X display of its own, in a prefix of their own (one
# Wine desktop for the real windows, apart from the offscreen tests').
if(BUILD_TESTING AND CMAKE_CROSSCOMPILING)
  add_test(NAME windows_window_under_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-window-check.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:qx_synch> ${PROJECT_BINARY_DIR}/qx_synch-under-wine.png)
  add_test(NAME windows_installer_under_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-install-check.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(windows_window_under_wine windows_installer_under_wine PROPERTIES
                       RESOURCE_LOCK wine_desktop ENVIRONMENT WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix-desktop)
  set_tests_properties(windows_window_under_wine PROPERTIES TIMEOUT 300)
  set_tests_properties(windows_installer_under_wine PROPERTIES TIMEOUT 900)
endif()
