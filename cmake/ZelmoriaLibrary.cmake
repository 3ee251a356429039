# One static library per source folder. Sources are globbed so that adding a
# class is adding its .h/.cpp pair; CONFIGURE_DEPENDS re-globs on each build.
function(zelmoria_library name dir)
  cmake_parse_arguments(ZL "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(ex IN LISTS ZL_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${ZL_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ZL_DEPS})
  endif()
endfunction()

# One test program per folder under tests/, every *_test.cpp in it.
function(zelmoria_tests name dir)
  cmake_parse_arguments(ZT "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*_helpers.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ZT_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  # In a unity batch a test file is an included file, so a fixture kept in its
  # file's anonymous namespace draws the warning meant for headers.
  if(ZELMORIA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # The shared full-size models sit beside the project folder where they are
  # installed; the tests that read them skip when the folder is missing.
  target_compile_definitions(${name} PRIVATE ZELMORIA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZELMORIA_SHARED_MODELS="${PROJECT_SOURCE_DIR}/../shared/models")
  zelmoria_add_tests_by_file(${name} ${dir})
endfunction()

# One CTest test per test source file (see ZelmoriaTestsByFile.cmake): after
# each link the program lists its tests and the CTest file is rewritten, so a
# new test or file is picked up without configuring again. A program that
# crashes or ends early fails its test; the output on failure is gtest's own.
set(ZELMORIA_TESTS_BY_FILE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ZelmoriaTestsByFile.cmake)
function(zelmoria_add_tests_by_file name dir)
  get_filename_component(prefix ${dir} NAME)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS ${tests_file}
    COMMAND ${CMAKE_COMMAND}
      -D TEST_EXECUTABLE=$<TARGET_FILE:${name}>
      -D TEST_PREFIX=${prefix}/
      -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}
      -D TEST_ENVIRONMENT=ASAN_OPTIONS=detect_leaks=1
      -D TEST_TIMEOUT=1500
      -D DISCOVERY_TIMEOUT=60
      -D CTEST_FILE=${tests_file}
      -P ${ZELMORIA_TESTS_BY_FILE_SCRIPT}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
