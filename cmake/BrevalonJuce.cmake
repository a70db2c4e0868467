# All JUCE modules compiled once into one static library. Everything of ours links it; its include
# directories and module definitions travel with it, so no consumer compiles a JUCE source again.

add_library(brevalon_juce STATIC)

target_link_libraries(brevalon_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_gui_extra)
# JUCE's recommended flags would put -O3 back into the sanitiser builds (CMakeLists.txt).
if(NOT BREVALON_SANITIZER_BUILD)
    target_link_libraries(brevalon_juce PUBLIC juce::juce_recommended_config_flags)
endif()

target_compile_definitions(brevalon_juce
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
    INTERFACE
        $<TARGET_PROPERTY:brevalon_juce,COMPILE_DEFINITIONS>)

# Our code sees JUCE's headers as system headers, so our warnings (and -Werror) stop at its code.
target_include_directories(brevalon_juce SYSTEM
    INTERFACE $<TARGET_PROPERTY:brevalon_juce,INCLUDE_DIRECTORIES>)

# JUCE's own sources build without warnings: they are JUCE's to mend (deprecations it keeps for older
# code, MinGW's notes on its SIMD types), and in the Windows build they printed hundreds of lines
# that would bury a warning of ours.
target_compile_options(brevalon_juce PRIVATE -w)

# Debian's JUCE tree carries no bundled zlib, libpng or libjpeg: the system libraries stand in.
# (The Windows build links them statically, so zlib goes after libpng, which needs it.)
if(BREVALON_PKG_CONFIG_LIBDIR)
    set(ENV{PKG_CONFIG_LIBDIR} "${BREVALON_PKG_CONFIG_LIBDIR}")
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(BREVALON_SYSTEM_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
target_link_libraries(brevalon_juce PUBLIC PkgConfig::BREVALON_SYSTEM_LIBS)

set_target_properties(brevalon_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# The plug-in client module would otherwise drag every JUCE module into the plug-in target a second
# time; the wrapper only needs the headers and definitions that brevalon_juce already exports.
set_property(TARGET juce_audio_plugin_client PROPERTY INTERFACE_LINK_LIBRARIES "")

# The fuzzers parse state, presets and settings and never draw: JUCE's drawing and device modules
# keep AddressSanitizer there but not libFuzzer's coverage or the undefined-behaviour checks, which
# made them most of the sanitiser build's time (the GUI module alone took four of its minutes).
if(BREVALON_BUILD_FUZZERS)
    set(drawing_sources
        juce_gui_basics/juce_gui_basics.cpp
        juce_gui_extra/juce_gui_extra.cpp
        juce_graphics/juce_graphics.cpp
        juce_graphics/juce_graphics_Harfbuzz.cpp
        juce_graphics/juce_graphics_Sheenbidi.c
        juce_audio_utils/juce_audio_utils.cpp
        juce_audio_devices/juce_audio_devices.cpp)
    list(TRANSFORM drawing_sources PREPEND "${BREVALON_JUCE_DIR}/modules/")
    set_source_files_properties(${drawing_sources} TARGET_DIRECTORY brevalon_juce PROPERTIES
        COMPILE_OPTIONS "-fno-sanitize=undefined,fuzzer-no-link")
endif()
