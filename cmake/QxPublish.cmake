# A layer publishes its headers as "<layer>/<file>", through a folder of links
# in the build tree that holds exactly those headers, so that a target sees
# only the layers it links, never the whole source tree.
function(qx_publish_headers Target Visibility Name)
  get_filename_component(Layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(Root ${PROJECT_BINARY_DIR}/include/${Name})
  file(MAKE_DIRECTORY ${Root}/${Layer})
  foreach(Header IN LISTS ARGN)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${Header} ${Root}/${Layer}/${Header} SYMBOLIC)
  endforeach()
  target_include_directories(${Target} ${Visibility} $<BUILD_INTERFACE:${Root}>)
endfunction()
