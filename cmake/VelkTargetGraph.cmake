# The link graph of every target the tree defines, written at generation time so that a test can refuse a
# cycle (cmake/CheckTargetGraph.cmake). One line per target: "<target>: <direct links, space separated>",
# with generator expressions evaluated, so that links made only when a target exists count too.

function(velk_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    velk_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Call once, after every folder is added (the top-level file defers it to its end).
function(velk_write_target_graph output)
  velk_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(content "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    # LINK_LIBRARIES holds the private and public links, INTERFACE_LINK_LIBRARIES the interface-only ones.
    set(links "$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>>")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      set(links "$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},LINK_LIBRARIES>>;${links}")
    endif()
    string(APPEND content "${target}: $<JOIN:${links}, >\n")
  endforeach()
  file(GENERATE OUTPUT ${output} CONTENT "${content}")
endfunction()
