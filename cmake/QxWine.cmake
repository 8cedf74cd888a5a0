# The tests of a Windows cross build run under Wine in the build tree's own
# prefix, made once before any of them (scripts/wine-prefix.sh): a new
# prefix's first program may lose its output, and tests started at once
# would each try to make it. A test that names a prefix of its own in its
# ENVIRONMENT keeps it.
function(qx_run_tests_in_wine_prefix)
  set(Prefix ${PROJECT_BINARY_DIR}/wineprefix)
  add_test(NAME wine_prefix
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh ${Prefix} ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
  # Once the directory's tests are all added.
  cmake_language(DEFER CALL qx_use_wine_prefix)
endfunction()

function(qx_use_wine_prefix)
  set(Prefix ${PROJECT_BINARY_DIR}/wineprefix)
  get_property(Tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM Tests wine_prefix)
  foreach(Test IN LISTS Tests)
    set_property(TEST ${Test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "WINEDEBUG=set:-all")
    get_test_property(${Test} ENVIRONMENT Environment)
    if(NOT Environment MATCHES "(^|;)WINEPREFIX=")
      set_property(TEST ${Test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
      set_property(TEST ${Test} APPEND PROPERTY ENVIRONMENT_MODIFICATION "WINEPREFIX=set:${Prefix}")
    endif()
  endforeach()
endfunction()
