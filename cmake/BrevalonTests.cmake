# GoogleTest binaries of ours. Each is TestMain plus the given sources, with tests/ on the include
# path (so tests reach the shared helpers as "support/...") and our warnings; unless NOT_REGISTERED,
# ctest learns its cases one by one and runs them with HOME in the build's scratch home, so no test
# touches a user's own presets or settings.
#
#   brevalon_test_binary(NAME SOURCES file... [LIBRARIES lib...] [DEFINITIONS def...]
#                        [DEPENDS target...] [LABELS label...] [NOT_REGISTERED])
# LIBRARIES defaults to brevalon_core.

find_package(GTest REQUIRED)
include(GoogleTest)

function(brevalon_test_binary name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NOT_REGISTERED" "" "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS;LABELS")
    if(NOT arg_LIBRARIES)
        set(arg_LIBRARIES brevalon_core)
    endif()

    add_executable(${name} "${CMAKE_SOURCE_DIR}/tests/TestMain.cpp" ${arg_SOURCES})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest)
    if(arg_DEFINITIONS)
        target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
    endif()
    if(arg_DEPENDS)
        add_dependencies(${name} ${arg_DEPENDS})
    endif()
    brevalon_own_code(${name})
    # GoogleTest's parameterised-test macros shadow their own arguments.
    target_compile_options(${name} PRIVATE -Wno-shadow)

    if(NOT arg_NOT_REGISTERED)
        set(properties ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home")
        if(arg_LABELS)
            list(APPEND properties LABELS "${arg_LABELS}")
        endif()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    endif()
endfunction()
