# Run in script mode after a test program is linked. It asks the program for
# its tests, with the source file of each, and writes one CTest test per
# source file: the program run once with a filter that selects exactly that
# file's tests. One process per file instead of one per test case saves the
# start-up of a sanitized program (and of its shared state) about 900 times,
# while a failure still names its file and gtest's own summary lists the
# failed cases.
#
# Inputs (-D): TEST_EXECUTABLE, TEST_PREFIX (the CTest name's prefix),
# TEST_WORKING_DIR, TEST_ENVIRONMENT, TEST_TIMEOUT, DISCOVERY_TIMEOUT,
# CTEST_FILE (the file written).
cmake_minimum_required(VERSION 3.25)

set(json_file "${CTEST_FILE}.list.json")
file(REMOVE "${json_file}")
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${json_file}"
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${json_file}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}")
endif()
file(READ "${json_file}" json)

# Which files hold each suite's tests: a suite wholly in one file is selected
# as "Suite.*", a suite spread over several files test by test.
set(files "")
string(JSON suite_count LENGTH "${json}" testsuites)
math(EXPR last_suite "${suite_count} - 1")
foreach(i RANGE ${last_suite})
  string(JSON suite GET "${json}" testsuites ${i} name)
  string(JSON test_count LENGTH "${json}" testsuites ${i} testsuite)
  math(EXPR last_test "${test_count} - 1")
  set(suite_files "")
  set(suite_tests "")
  foreach(j RANGE ${last_test})
    string(JSON test GET "${json}" testsuites ${i} testsuite ${j} name)
    string(JSON file GET "${json}" testsuites ${i} testsuite ${j} file)
    string(MAKE_C_IDENTIFIER "${file}" key)
    list(APPEND suite_files "${file}")
    list(APPEND suite_tests "${key}|${suite}.${test}")
  endforeach()
  list(REMOVE_DUPLICATES suite_files)
  list(LENGTH suite_files n_files)
  if(n_files EQUAL 1)
    string(MAKE_C_IDENTIFIER "${suite_files}" key)
    list(APPEND filter_${key} "${suite}.*")
  else()
    foreach(entry IN LISTS suite_tests)
      string(REPLACE "|" ";" parts "${entry}")
      list(GET parts 0 key)
      list(GET parts 1 name)
      list(APPEND filter_${key} "${name}")
    endforeach()
  endif()
  list(APPEND files ${suite_files})
endforeach()
list(REMOVE_DUPLICATES files)
list(SORT files)

set(content "")
foreach(file IN LISTS files)
  string(MAKE_C_IDENTIFIER "${file}" key)
  get_filename_component(stem "${file}" NAME_WE)
  string(JOIN ":" filter ${filter_${key}})
  string(APPEND content
    "add_test([==[${TEST_PREFIX}${stem}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${TEST_PREFIX}${stem}]==] PROPERTIES\n"
    "  WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]\n"
    "  ENVIRONMENT [==[${TEST_ENVIRONMENT}]==]\n"
    "  TIMEOUT ${TEST_TIMEOUT})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
file(REMOVE "${json_file}")
