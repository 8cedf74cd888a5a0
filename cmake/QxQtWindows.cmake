# Qt for a MinGW-w64 cross build, from the cache outside the build tree that
# scripts/qt-windows.sh fills (built there once per Qt version, architecture
# and flags, shared by every build tree); the host's Qt supplies the tools.
set(QxQtJobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/qt-windows.sh ${CMAKE_SYSTEM_PROCESSOR} ${QxQtJobs}
                OUTPUT_VARIABLE QxQtPrefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE QxQtResult)
if(NOT QxQtResult EQUAL 0 OR NOT EXISTS "${QxQtPrefix}/lib/cmake/Qt6")
  message(FATAL_ERROR "scripts/qt-windows.sh ${CMAKE_SYSTEM_PROCESSOR} gave no Qt for Windows")
endif()
set(Qt6_DIR ${QxQtPrefix}/lib/cmake/Qt6 CACHE PATH "Qt 6 for Windows, from scripts/qt-windows.sh" FORCE)
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools the cross build runs")
