# Registers a GoogleTest binary's cases with ctest one suite per test, run in script mode after the
# binary is built (cmake/BrevalonTests.cmake). Each suite runs in a process of its own with
# --gtest_filter=Suite.*; every case still runs, and a failure's output names the failing case.
# One process per case paid the binary's start-up (JUCE, fonts, the display) for each of some 1900
# cases, which was most of the test run's time.
#
#   cmake -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D TEST_PREFIX=... -D TEST_HOME=...
#         [-D TEST_LABELS=a;b] [-D TEST_FOCUS_SUITES=Suite,Suite] -P GTestSuites.cmake
# The focus suites take the resource lock "wine" (see FOCUS_SUITES in cmake/BrevalonTests.cmake).

# Script mode starts without policies; IN_LIST needs the current ones.
cmake_minimum_required(VERSION 3.22)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${TEST_EXECUTABLE} (${status}):\n${errors}")
endif()

set(properties "ENVIRONMENT [==[HOME=${TEST_HOME}]==]")
if(TEST_LABELS)
    string(APPEND properties " LABELS [==[${TEST_LABELS}]==]")
endif()

string(REPLACE "," ";" focus_suites "${TEST_FOCUS_SUITES}")

string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suites 0)
foreach(line IN LISTS lines)
    # A suite's line starts in the first column ("Table/Suite.  # TypeParam = ..."); its cases are
    # indented under it.
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
        set(name "${TEST_PREFIX}${suite}")
        string(APPEND script
            "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n")
        if(suite IN_LIST focus_suites)
            string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_LOCK wine)\n")
        endif()
        math(EXPR suites "${suites} + 1")
    endif()
endforeach()
if(suites EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} listed no test suite")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
