# Run by CPack on the staged files before it packs them. For the NSIS
# installer the stand-in zmkapi.dll leaves them: they are the files the
# installer always writes and its uninstaller always deletes, and the
# stand-in is neither (it never goes over a zmkapi.dll that is not the
# stand-in, nor is such a one deleted). NSIS.template.in embeds it from here.
if(CPACK_GENERATOR STREQUAL "NSIS")
  file(REMOVE_RECURSE ${CPACK_TOPLEVEL_DIRECTORY}/stand-in)
  file(MAKE_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}/stand-in)
  if(EXISTS ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/zmkapi.dll)
    file(RENAME ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/zmkapi.dll ${CPACK_TOPLEVEL_DIRECTORY}/stand-in/zmkapi.dll)
  endif()
endif()
