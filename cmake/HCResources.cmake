# The resources of the top-level resources/ folder, packed into the container the application reads
# at start-up.
get_filename_component(HC_RESOURCE_FOLDER "${CMAKE_CURRENT_LIST_DIR}/../resources" ABSOLUTE)

# hc_embed_resources(<target>): packs the resources into Resources/resources.resembed beside the
# target's executable, and rebuilds that container whenever a resource or the packer changes.
function(hc_embed_resources target)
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
    add_custom_command(OUTPUT "${container}"
      COMMAND resource-packer "${HC_RESOURCE_FOLDER}" "${container}"
      DEPENDS resource-packer ${inputs}
      COMMENT "Packing resources into ${container}"
      VERBATIM)
    add_custom_target(${pack_target} DEPENDS "${container}")
    set_property(GLOBAL PROPERTY HC_RESOURCE_RULE_${key} ${pack_target})
  endif()
  add_dependencies(${target} ${pack_target})
endfunction()
