# Qt for a MinGW-w64 cross build, from the cache outside the build tree that
# scripts/qt-windows.sh fills (built there once per Qt version, architecture
# and flags, shared by every build tree); the host's Qt supplies the tools.
# The cache folder is fixed at the first configure: a later one may run where
# HOME or XDG_CACHE_HOME point elsewhere (cpack from a test under Xvfb).
if(DEFINED ENV{QX_QT_WINDOWS_CACHE})
  set(QxQtCache $ENV{QX_QT_WINDOWS_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(QxQtCache $ENV{XDG_CACHE_HOME}/qx-synch/qt-windows)
else()
  set(QxQtCache $ENV{HOME}/.cache/qx-synch/qt-windows)
endif()
set(QX_QT_WINDOWS_CACHE ${QxQtCache} CACHE PATH "Where scripts/qt-windows.sh keeps Qt for Windows")
execute_process(COMMAND ${CMAKE_COMMAND} -E env QX_QT_WINDOWS_CACHE=${QX_QT_WINDOWS_CACHE}
                        bash ${PROJECT_SOURCE_DIR}/scripts/qt-windows.sh ${CMAKE_SYSTEM_PROCESSOR}
                        $ENV{CMAKE_BUILD_PARALLEL_LEVEL}
                OUTPUT_VARIABLE QxQtPrefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE QxQtResult)
if(NOT QxQtResult EQUAL 0 OR NOT EXISTS "${QxQtPrefix}/lib/cmake/Qt6")
  message(FATAL_ERROR "scripts/qt-windows.sh ${CMAKE_SYSTEM_PROCESSOR} gave no Qt for Windows")
endif()
set(Qt6_DIR ${QxQtPrefix}/lib/cmake/Qt6 CACHE PATH "Qt 6 for Windows, from scripts/qt-windows.sh" FORCE)
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools the cross build runs")
