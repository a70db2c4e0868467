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
    -Wconversion -Wsign-conversion -Wunused -Wcast-align -Wnull-dereference -Werror)

function(brevalon_own_code target)
    target_compile_options(${target} PRIVATE ${BREVALON_WARNING_FLAGS})
    set_target_properties(${target} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE
        CXX_VISIBILITY_PRESET hidden)
endfunction()

brevalon_own_code(brevalon_core)

# The audio loops select between precomputed float values; without trapping-math semantics GCC
# may if-convert and vectorise them. Results are unchanged: nothing here uses FP exceptions.
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/dsp/ClipperChain.cpp" PROPERTIES COMPILE_OPTIONS "-fno-trapping-math")

# The oversampler's AVX2 kernels; it calls them only on CPUs that have AVX2 and FMA. MinGW's GCC
# may spill 32-byte registers with aligned moves to a stack that Windows aligns to 16 bytes only;
# the assembler turns those into unaligned moves.
# Contraction off: the kernels fuse exactly where they say, so tails and vector lanes agree.
set(BREVALON_AVX2_OPTIONS -mavx2 -mfma -ffp-contract=off)
if(MINGW)
    list(APPEND BREVALON_AVX2_OPTIONS -Wa,-muse-unaligned-vector-move)
endif()
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/dsp/HalfBandKernelsAvx2.cpp" PROPERTIES COMPILE_OPTIONS "${BREVALON_AVX2_OPTIONS}")
