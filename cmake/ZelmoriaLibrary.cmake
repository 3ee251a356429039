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
  # The shared full-size models sit beside the project folder, in a developer's
  # checkout and in CI's clone alike.
  target_compile_definitions(${name} PRIVATE ZELMORIA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZELMORIA_SHARED_MODELS="${PROJECT_SOURCE_DIR}/../shared/models")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()
