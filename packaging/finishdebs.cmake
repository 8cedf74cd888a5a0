# Run by CPack after packaging: each package is unpacked and built again with
# dpkg-deb, so that
# - the program's package has no ldconfig scripts: CPack adds them for any
#   library under /usr/lib, also for our private folder, which the dynamic
#   linker's cache never holds;
# - the -dbgsym package is a proper one: md5sums of the installed paths (CPack
#   writes its own build-tree paths there), debug files not executable, and
#   its documentation folder a link to the program's, on which it depends;
# - both are reproducible: every file's time is SOURCE_DATE_EPOCH (from the
#   environment, else the source's last commit), and dpkg-deb sorts the files
#   and stamps the archive with that time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_QX_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE Epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE NoGit)
  if(NoGit EQUAL 0 AND Epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${Epoch})
  endif()
endif()

foreach(Package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT Package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(Tree ${Package}.tree)
  file(REMOVE_RECURSE ${Tree})
  execute_process(COMMAND dpkg-deb -R ${Package} ${Tree} COMMAND_ERROR_IS_FATAL ANY)
  if(Package MATCHES "-dbgsym_[^/]*$")
    file(GLOB_RECURSE DebugFiles ${Tree}/usr/lib/debug/*)
    file(CHMOD ${DebugFiles} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MAKE_DIRECTORY ${Tree}/usr/share/doc)
    file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${Tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
  else()
    file(REMOVE ${Tree}/DEBIAN/postinst ${Tree}/DEBIAN/postrm)
  endif()
  # The md5sums of every regular file by its installed path, in a fixed order.
  file(GLOB_RECURSE Files LIST_DIRECTORIES false RELATIVE ${Tree} ${Tree}/usr/*)
  list(SORT Files)
  set(Sums "")
  foreach(File IN LISTS Files)
    if(NOT IS_SYMLINK ${Tree}/${File})
      file(MD5 ${Tree}/${File} Sum)
      string(APPEND Sums "${Sum}  ${File}\n")
    endif()
  endforeach()
  file(WRITE ${Tree}/DEBIAN/md5sums "${Sums}")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND find ${Tree} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${Tree} ${Package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${Tree})
endforeach()
