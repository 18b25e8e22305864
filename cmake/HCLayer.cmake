# One static library per layer: every source file in the layer's folders belongs to it, so adding a
# class means adding its .h/.cpp pair and nothing else. A layer whose folders hold no source yet is an
# interface library, so the layers above can name it from the start.
function(hc_layer_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/hCBase)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/hCBase)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# Registers the tests of one executable with ctest in a few shards: each shard is one process that runs
# its share of the tests (gtest's own sharding), since a process start costs far more under the
# sanitizers than most tests do. The per-test folders and environment are set by the test main.
function(hc_add_sharded_tests target shards label)
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${target}_shard${i} COMMAND ${target})
    set_tests_properties(${target}_shard${i} PROPERTIES
      LABELS ${label} TIMEOUT 600
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
    if(label STREQUAL "gui")
      set_property(TEST ${target}_shard${i} PROPERTY RESOURCE_LOCK display)
    endif()
  endforeach()
endfunction()

# The test sources' own compile settings (HC_TEST_UNITY_BUILD, HC_TEST_COMPILE_OPTIONS). In a unity
# build the files of an executable share one translation unit: the headers are read once instead of
# once a file, and helpers in the files' anonymous namespaces need names of their own across the folder.
# A unit keeps one core busy for as long as it compiles, so the files of the largest executables are
# shared out among units of at most HC_TEST_UNITY_FILES files each, in equal shares: a unit of forty
# test files took over two minutes, and a build on two cores ended on it alone.
set(HC_TEST_UNITY_FILES 12)
function(hc_test_compile_settings target)
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  math(EXPR units "(${count} + ${HC_TEST_UNITY_FILES} - 1) / ${HC_TEST_UNITY_FILES}")
  math(EXPR batch "(${count} + ${units} - 1) / ${units}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${HC_TEST_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${batch})
  if(HC_TEST_UNITY_BUILD)
    # The files are included into the unit, so the compiler treats a test deriving from a fixture in its
    # file's anonymous namespace as it would one in a header, and warns.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_options(${target} PRIVATE ${HC_TEST_COMPILE_OPTIONS})
endfunction()

# One test executable per folder of tests/. Files whose name ends in "GuiTest.cpp" need a display and
# go into a second executable labelled "gui"; those share one X server (and its clipboard), so they
# never run at the same time. LABEL replaces "unit" for folders whose tests need something more, such
# as "server" for tests that start a loopback server. SHARDS sets how many processes share the tests.
function(hc_test_folder name)
  cmake_parse_arguments(ARG "" "LABEL;SHARDS" "LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 4)
  endif()
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(plain)
  set(gui)
  foreach(f ${all})
    if(f MATCHES "GuiTest\\.cpp$")
      list(APPEND gui ${f})
    else()
      list(APPEND plain ${f})
    endif()
  endforeach()
  if(plain)
    add_executable(${name} ${plain})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} hCTestSupport GTest::gtest GTest::gmock)
    hc_add_sharded_tests(${name} ${ARG_SHARDS} ${ARG_LABEL})
    hc_test_compile_settings(${name})
    hc_precompile_headers_of(${name} hc_test_precompiled)
  endif()
  if(gui)
    add_executable(${name}_gui ${gui})
    target_link_libraries(${name}_gui PRIVATE ${ARG_LIBS} hCTestSupport GTest::gtest GTest::gmock)
    hc_add_sharded_tests(${name}_gui 1 gui)
    hc_test_compile_settings(${name}_gui)
    hc_precompile_headers_of(${name}_gui hc_test_precompiled)
  endif()
endfunction()
