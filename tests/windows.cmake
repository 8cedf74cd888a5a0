# The Windows build's own tables and code, read with MinGW's objdump (included
# by tests/CMakeLists.txt in MinGW builds).

foreach(Library zmkapi zmkapi_stdcall)
  if(TARGET ${Library})
    add_test(NAME ${Library}_exports_nine_functions
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.sh $<TARGET_FILE:${Library}> ${CMAKE_OBJDUMP})
    set_tests_properties(${Library}_exports_nine_functions PROPERTIES TIMEOUT 30)
  endif()
endforeach()
# The stand-in and the test programs carry their C++ runtime: nothing to put beside them.
set(QxStaticPrograms)
foreach(Name IN LISTS QxGtestPrograms)
  list(APPEND QxStaticPrograms $<TARGET_FILE:${Name}>)
endforeach()
add_test(NAME windows_layers_need_only_the_system_dlls
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_imports.sh runtime ${CMAKE_OBJDUMP}
                 $<TARGET_FILE:zmkapi> ${QxStaticPrograms})
# Bound at load to zmkapi.dll, by name, as the maker's DLL exports them.
foreach(Case "library_e2e_tests;console" "qx_synch;gui" "qx_synch_cli;console")
  list(GET Case 0 Program)
  list(GET Case 1 Subsystem)
  if(TARGET ${Program})
    add_test(NAME ${Program}_imports_the_nine_functions_by_name
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_imports.sh nine ${CMAKE_OBJDUMP}
                     $<TARGET_FILE:${Program}> ${Subsystem})
    set_tests_properties(${Program}_imports_the_nine_functions_by_name PROPERTIES TIMEOUT 30)
  endif()
endforeach()
add_test(NAME controller_reads_the_counters_in_one_load
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_one_load.sh ${CMAKE_OBJDUMP}
                 $<FILTER:$<TARGET_OBJECTS:crate_control>,INCLUDE,/cratecontroller\\.cpp\\.obj$>)
set_tests_properties(windows_layers_need_only_the_system_dlls controller_reads_the_counters_in_one_load
                     PROPERTIES TIMEOUT 30)
# The 32-bit call that keeps the stack, built without unwind tables and in MSVC's dialect.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_test(NAME call_keeping_stack_builds_every_way
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_call_keeping_stack.sh ${PROJECT_SOURCE_DIR}
                   ${CMAKE_CXX_COMPILER})
  set_tests_properties(call_keeping_stack_builds_every_way PROPERTIES TIMEOUT 60)
endif()
