# The product's own code, shared by every plug-in format, the tests, the benchmarks and the tools.

file(GLOB_RECURSE BREVALON_CORE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/common/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/core/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/dsp/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/state/*.cpp"
    "${CMAKE_SOURCE_DIR}/src/ui/*.cpp")

add_library(brevalon_core STATIC ${BREVALON_CORE_SOURCES})
target_include_directories(brevalon_core PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(brevalon_core PUBLIC brevalon_juce)

# The project's version is the only one: the plug-in target takes it too (cmake/BrevalonPlugin.cmake),
# and ProductInfo reads it here, without the plug-in wrapper's macros.
target_compile_definitions(brevalon_core PUBLIC
    BREVALON_VERSION_STRING="${PROJECT_VERSION}")

set(BREVALON_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wconversion -Wsign-conversion -Wunused -Wcast-align -Wnull-dereference -Winvalid-pch -Werror)

# JUCE's module headers are most of what one of our sources costs to compile (about 7 of its 8
# seconds); they are parsed once per build into brevalon_core's precompiled header, which our other
# targets reuse. The plug-in's entry point is left out: the plug-in's own macros
# (JucePlugin_*) reach JUCE's headers, so it could not use a header compiled without them.
set(BREVALON_PRECOMPILED_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_utils/juce_audio_utils.h>
    <juce_dsp/juce_dsp.h>
    <juce_gui_extra/juce_gui_extra.h>)

function(brevalon_own_code target)
    target_compile_options(${target} PRIVATE ${BREVALON_WARNING_FLAGS})
    set_target_properties(${target} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE
        CXX_VISIBILITY_PRESET hidden)
    if(target STREQUAL "brevalon_core")
        target_precompile_headers(${target} PRIVATE ${BREVALON_PRECOMPILED_HEADERS})
        return()
    endif()
    # Only sources compiled with the library's definitions (its version macro) can take its header:
    # targets that link it, directly or through the render tool's library, called after linking.
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(NOT target STREQUAL "Brevalon" AND ("brevalon_core" IN_LIST libraries OR "brevalon_render" IN_LIST libraries))
        target_precompile_headers(${target} REUSE_FROM brevalon_core)
        # The header is compiled as the library's code is (-fPIC); a compiler takes it only into
        # sources compiled alike, so executables compile so too (they still link as -pie).
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE" AND NOT WIN32)
            target_compile_options(${target} PRIVATE -fPIC)
        endif()
    endif()
endfunction()

brevalon_own_code(brevalon_core)

# The audio loops select between precomputed float values; without trapping-math semantics GCC
# may if-convert and vectorise them. Results are unchanged: nothing here uses FP exceptions.
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/dsp/chain/ClipperChain.cpp" PROPERTIES COMPILE_OPTIONS "-fno-trapping-math")

# The oversampler's and the true-peak code's AVX2 kernels; they are called only on CPUs that have
# AVX2 and FMA. MinGW's GCC may spill 32-byte registers with aligned moves to a stack that Windows
# aligns to 16 bytes only; the assembler turns those into unaligned moves.
# Contraction off: the kernels fuse exactly where they say, so tails and vector lanes agree.
set(BREVALON_AVX2_OPTIONS -mavx2 -mfma -ffp-contract=off)
if(MINGW)
    list(APPEND BREVALON_AVX2_OPTIONS -Wa,-muse-unaligned-vector-move)
endif()
# The kernels include no JUCE header, and a header precompiled without AVX2 would not fit them.
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/dsp/HalfBandKernelsAvx2.cpp" "${CMAKE_SOURCE_DIR}/src/dsp/TruePeakKernelsAvx2.cpp" PROPERTIES
    COMPILE_OPTIONS "${BREVALON_AVX2_OPTIONS}"
    SKIP_PRECOMPILE_HEADERS ON)
