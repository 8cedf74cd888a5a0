# A program's face on Windows: the icon made at build time from the project's
# SVG (rsvg-convert draws each size, icotool packs them), a version resource
# with the project's version, and an application manifest, compiled by the
# resource compiler through CMake's RC language.

# Sizes Windows asks for at 100 to 200 % scaling, up to the 256 of Explorer's
# largest views (kept as PNG inside the ICO, as Windows does).
set(QX_ICON_SIZES 16 20 24 32 40 48 64 96 128 256)

# qx_windows_icon(SVG): target qx_windows_icon makes every size as PNG and the
# ICO in the current binary folder; QX_ICON_DIR, QX_ICON_PNGS and QX_ICON_ICO
# (set here and for the folders added after) name them.
function(qx_windows_icon Svg)
  find_program(QX_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(QX_ICOTOOL icotool REQUIRED)
  set(Dir ${CMAKE_CURRENT_BINARY_DIR}/icon)
  set(Pngs)
  set(Small)
  foreach(Size ${QX_ICON_SIZES})
    set(Png ${Dir}/${Size}.png)
    add_custom_command(OUTPUT ${Png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${Dir}
      COMMAND ${QX_RSVG_CONVERT} -w ${Size} -h ${Size} -o ${Png} ${Svg}
      DEPENDS ${Svg} VERBATIM)
    list(APPEND Pngs ${Png})
    if(Size LESS 256)
      list(APPEND Small ${Png})
    endif()
  endforeach()
  set(Ico ${Dir}/program.ico)
  add_custom_command(OUTPUT ${Ico}
    COMMAND ${QX_ICOTOOL} -c -o ${Ico} ${Small} -r ${Dir}/256.png
    DEPENDS ${Pngs} VERBATIM)
  add_custom_target(qx_windows_icon DEPENDS ${Pngs} ${Ico})
  set(QX_ICON_DIR ${Dir} PARENT_SCOPE)
  set(QX_ICON_PNGS ${Pngs} PARENT_SCOPE)
  set(QX_ICON_ICO ${Ico} PARENT_SCOPE)
  # The programs of other folders find the icon through these.
  set_property(GLOBAL PROPERTY QX_ICON_ICO ${Ico})
endfunction()

# qx_windows_resources(TARGET DESCRIPTION): the icon (as IDI_ICON1, the name
# Qt's windows platform gives its window class), the version and the manifest
# compiled into TARGET.
function(qx_windows_resources Target Description)
  get_property(Ico GLOBAL PROPERTY QX_ICON_ICO)
  if(NOT Ico)
    message(FATAL_ERROR "qx_windows_resources: qx_windows_icon has not run")
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE Copyright REGEX "^Copyright" LIMIT_COUNT 1)
  set(QX_RC_TARGET ${Target})
  set(QX_RC_DESCRIPTION "${Description}")
  set(QX_RC_COPYRIGHT "${Copyright}, MIT License")
  set(QX_RC_FILE_NAME ${Target}.exe)
  set(QX_RC_ICON ${Ico})
  set(Patch ${PROJECT_VERSION_PATCH})
  if(Patch STREQUAL "")
    set(Patch 0)
  endif()
  set(QX_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${Patch},0)
  set(QX_RC_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${Patch}.0)
  set(QX_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${Target}.manifest)
  set(Here ${PROJECT_SOURCE_DIR}/cmake)
  configure_file(${Here}/windows-program.manifest.in ${QX_RC_MANIFEST} @ONLY)
  configure_file(${Here}/windows-program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${Target}.rc @ONLY)
  target_sources(${Target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${Target}.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${Target}.rc PROPERTIES
                              OBJECT_DEPENDS "${Ico};${QX_RC_MANIFEST}")
  add_dependencies(${Target} qx_windows_icon)
  if(MSVC)
    # The manifest is the resource's; the linker would add a second one.
    target_link_options(${Target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
