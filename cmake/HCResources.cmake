# The resources of the top-level resources/ folder, packed into the container the application reads
# at start-up.
get_filename_component(HC_RESOURCE_FOLDER "${CMAKE_CURRENT_LIST_DIR}/../resources" ABSOLUTE)

# hc_embed_resources(<target> [EXTRA <folder>]): packs the resources into Resources/resources.resembed
# beside the target's executable, and rebuilds that container whenever a resource or the packer
# changes. EXTRA adds the files of a second folder (test pictures, say) under their relative names, as
# if they lay in resources/; the application's own container never holds them.
function(hc_embed_resources target)
  cmake_parse_arguments(ARG "" "EXTRA" "" ${ARGN})
  get_target_property(output_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT output_dir)
    get_target_property(output_dir ${target} BINARY_DIR)
  endif()
  set(container "${output_dir}/Resources/resources.resembed")

  # Executables that share a folder share one container and the rule that makes it.
  string(MAKE_C_IDENTIFIER "${container}" key)
  get_property(pack_target GLOBAL PROPERTY HC_RESOURCE_RULE_${key})
  if(NOT pack_target)
    set(pack_target ${target}_resources)
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${HC_RESOURCE_FOLDER}/*")
    if(ARG_EXTRA)
      get_filename_component(extra "${ARG_EXTRA}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      file(GLOB_RECURSE extra_inputs CONFIGURE_DEPENDS "${extra}/*")
      # The packer reads one folder: both are copied into a fresh staging folder first.
      set(stage "${output_dir}/resources-staged")
      add_custom_command(OUTPUT "${container}"
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${HC_RESOURCE_FOLDER}" "${stage}"
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${extra}" "${stage}"
        COMMAND resource-packer "${stage}" "${container}"
        DEPENDS resource-packer ${inputs} ${extra_inputs}
        COMMENT "Packing resources and ${extra} into ${container}"
        VERBATIM)
    else()
      add_custom_command(OUTPUT "${container}"
        COMMAND resource-packer "${HC_RESOURCE_FOLDER}" "${container}"
        DEPENDS resource-packer ${inputs}
        COMMENT "Packing resources into ${container}"
        VERBATIM)
    endif()
    add_custom_target(${pack_target} DEPENDS "${container}")
    set_property(GLOBAL PROPERTY HC_RESOURCE_RULE_${key} ${pack_target})
  endif()
  add_dependencies(${target} ${pack_target})
endfunction()
