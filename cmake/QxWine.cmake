# The tests of a Windows cross build run under Wine in the build tree's own
# prefix, made once before any of them (scripts/wine-prefix.sh): a new
# prefix's first program may lose its output, and tests started at once
# would each try to make it. A test that names another prefix in its
# ENVIRONMENT keeps it (and makes that one itself).
set(QX_WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix)

# The test that makes the prefix; once per build tree.
function(qx_add_wine_prefix_test)
  add_test(NAME wine_prefix
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh ${QX_WINE_PREFIX}
                   ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
endfunction()

# The tests of the calling directory, once they are all added, run in it.
function(qx_tests_here_use_wine_prefix)
  cmake_language(DEFER CALL qx_use_wine_prefix)
endfunction()

function(qx_use_wine_prefix)
  get_property(Tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM Tests wine_prefix)
  foreach(Test IN LISTS Tests)
    set_property(TEST ${Test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "WINEDEBUG=set:-all")
    get_test_property(${Test} ENVIRONMENT Environment)
    if(Environment MATCHES "(^|;)WINEPREFIX=${QX_WINE_PREFIX}(;|$)")
      set_property(TEST ${Test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
    elseif(NOT Environment MATCHES "(^|;)WINEPREFIX=")
      set_property(TEST ${Test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
      set_property(TEST ${Test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "WINEPREFIX=set:${QX_WINE_PREFIX}")
    endif()
  endforeach()
endfunction()
