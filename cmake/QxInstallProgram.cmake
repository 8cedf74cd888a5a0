# A program of ours, installed in bin/: it finds the crate library in the
# programs' private folder once installed, and where the build put it before.
# CMake's own rewrite of the search path at install pads the built program's
# with empty entries, and an empty entry is the current directory. Instead the
# built program carries the installed path first and the crate library's
# folder after it; the installed copy keeps the first alone (shorter, so
# rewritten in place). The stand-in's folder is relative to the program, so
# that the built program, and the installed copy made from it, are the same in
# every build folder.
function(qx_install_program Target)
  install(TARGETS ${Target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(WIN32)
    return()
  endif()
  file(RELATIVE_PATH BinToLib /${CMAKE_INSTALL_BINDIR} /${QX_PRIVATE_LIBDIR})
  set(InstallRpath "$ORIGIN/${BinToLib}")
  if(ZMKAPI_LIBRARY)
    get_filename_component(CrateLibDir "${ZMKAPI_LIBRARY}" DIRECTORY)
  else()
    get_target_property(ProgramDir ${Target} BINARY_DIR)
    get_target_property(StandInDir zmkapi LIBRARY_OUTPUT_DIRECTORY)
    file(RELATIVE_PATH ProgramToStandIn ${ProgramDir} ${StandInDir})
    set(CrateLibDir "$ORIGIN/${ProgramToStandIn}")
  endif()
  set(BuildRpath "${InstallRpath}:${CrateLibDir}")
  set_target_properties(${Target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${BuildRpath}")
  install(CODE "file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${Target}\"
                     OLD_RPATH \"${BuildRpath}\" NEW_RPATH \"${InstallRpath}\")")
endfunction()
