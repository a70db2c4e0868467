# GoogleTest binaries of ours. Each is TestMain plus the given sources, with tests/ on the include
# path (so tests reach the shared helpers as "support/...") and our warnings; unless NOT_REGISTERED,
# ctest learns its suites after the build and runs each as one test (cmake/GTestSuites.cmake) with
# HOME in the build's scratch home, so no test touches a user's own presets or settings.
#
#   brevalon_test_binary(NAME SOURCES file... [LIBRARIES lib...] [DEFINITIONS def...]
#                        [DEPENDS target...] [LABELS label...] [FOCUS_SUITES suite...]
#                        [NOT_REGISTERED])
# LIBRARIES defaults to brevalon_core. FOCUS_SUITES move the display's real keyboard focus or
# depend on it (they open windows or dialogs, or type into them): they take the Windows tests'
# resource lock (wine), because a Windows program's window takes the focus when it opens, and so
# never run beside each other.

find_package(GTest REQUIRED)

function(brevalon_test_binary name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NOT_REGISTERED" "" "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS;LABELS;FOCUS_SUITES")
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
        # ctest names a suite "<binary>/<Suite>" (brevalon_render_tests: "render/..."); the unit
        # tests' binary is "unit/".
        set(prefix "unit/")
        if(name MATCHES "^brevalon_(.+)_tests$")
            set(prefix "${CMAKE_MATCH_1}/")
        endif()
        set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
        # Commas: a list would reach the script as separate arguments.
        string(REPLACE ";" "," focus_suites "${arg_FOCUS_SUITES}")
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>" -D "CTEST_FILE=${ctest_file}"
                -D "TEST_PREFIX=${prefix}" -D "TEST_HOME=${CMAKE_BINARY_DIR}/test-home"
                -D "TEST_LABELS=${arg_LABELS}" -D "TEST_FOCUS_SUITES=${focus_suites}"
                -P "${CMAKE_SOURCE_DIR}/cmake/GTestSuites.cmake"
            BYPRODUCTS "${ctest_file}"
            VERBATIM)
        # Until the binary is built its suites are unknown; ctest then reports one failing test.
        set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
        file(WRITE "${include_file}"
            "if(EXISTS [==[${ctest_file}]==])\n"
            "    include([==[${ctest_file}]==])\n"
            "else()\n"
            "    add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
            "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
    endif()
endfunction()
