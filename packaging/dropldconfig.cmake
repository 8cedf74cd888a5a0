# CPack calls ldconfig from postinst and postrm for any library under
# /usr/lib, also for our private folder, which the dynamic linker's cache
# never holds: the package is rebuilt without those scripts.
foreach(Package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT Package MATCHES "\\.deb$")
    continue()
  endif()
  set(Tree ${Package}.tree)
  file(REMOVE_RECURSE ${Tree})
  execute_process(COMMAND dpkg-deb -R ${Package} ${Tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${Tree}/DEBIAN/postinst ${Tree}/DEBIAN/postrm)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${Tree} ${Package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${Tree})
endforeach()
