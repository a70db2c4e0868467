# Windows x64 with MinGW-w64 (see cmake/MinGW64Toolchain.cmake).

# JUCE names its Windows libraries through MSVC's #pragma comment(lib), which GCC ignores, so they
# are linked here by name. Every one of them is a DLL that ships with Windows.
target_link_libraries(brevalon_juce PUBLIC
    d2d1 d3d11 dcomp dxgi dxguid dwrite dwmapi
    comctl32 comdlg32 dbghelp imm32 shlwapi version vfw32 wininet winmm ws2_32 sapi
    ole32 oleaut32 uuid rpcrt4 shell32 gdi32 user32 advapi32 kernel32)

# Windows Media decoding is not used, and MinGW's headers lack parts of its SDK. The newer Direct2D
# interfaces JUCE draws with are declared for Windows 10 releases after the first one only.
target_compile_definitions(brevalon_juce PUBLIC JUCE_USE_WINDOWS_MEDIA_FORMAT=0 NTDDI_VERSION=0x0A00000C)

# juce_gui_basics and juce_audio_processors produce more sections than a plain COFF object allows.
target_compile_options(brevalon_juce PRIVATE -Wa,-mbig-obj)

# JUCE's helper that writes moduleinfo.json loads the module, so it runs under Wine after the build
# (scripts/windows/build.sh) rather than as JUCE's own post-build step.
_juce_add_vst3_manifest_helper_target()
# Its entry point is wmain.
target_link_options(juce_vst3_helper PRIVATE -municode)

# brevalon_windows_resources(TARGET FILE_NAME DESCRIPTION [RESOURCE_LIBRARY LIB]): gives a Windows
# module or program its version resource and the manifest asking for Common Controls 6
# (cmake/windows/Resources.rc.in), every value from the project's one declaration of version and
# maker. JUCE's message boxes import TaskDialogIndirect, which only Common Controls 6 exports; JUCE
# asks for that version through an MSVC linker pragma, which MinGW ignores, so without this manifest
# the module loads only in hosts whose own manifest asks for it. A plug-in built by juce_add_plugin
# already links a resource library (LIB) compiled from JUCE's generated resource file, which has no
# manifest and an incomplete version resource: ours takes its place there.
function(brevalon_windows_resources target file_name description)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "RESOURCE_LIBRARY" "")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(BREVALON_RC_FILE_TYPE VFT_APP)
        set(BREVALON_RC_MANIFEST_ID 1)
    else()
        set(BREVALON_RC_FILE_TYPE VFT_DLL)
        set(BREVALON_RC_MANIFEST_ID 2)
    endif()
    set(BREVALON_RC_MANIFEST_FILE "${CMAKE_SOURCE_DIR}/cmake/windows/CommonControls.manifest")
    set(BREVALON_RC_VERSION_COMMAS
        "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    set(BREVALON_RC_FILE_NAME "${file_name}")
    get_filename_component(BREVALON_RC_INTERNAL_NAME "${file_name}" NAME_WLE)
    set(BREVALON_RC_DESCRIPTION "${description}")

    set(rc "${CMAKE_BINARY_DIR}/windows-resources/${target}.rc")
    configure_file("${CMAKE_SOURCE_DIR}/cmake/windows/Resources.rc.in" "${rc}" @ONLY)
    set(owner ${target})
    if(arg_RESOURCE_LIBRARY)
        set(owner ${arg_RESOURCE_LIBRARY})
        set_property(TARGET ${owner} PROPERTY SOURCES "${rc}")
    else()
        target_sources(${owner} PRIVATE "${rc}")
    endif()
    # The resource compiler reads the manifest without reporting it as a dependency.
    set_source_files_properties("${rc}" TARGET_DIRECTORY ${owner}
        PROPERTIES OBJECT_DEPENDS "${BREVALON_RC_MANIFEST_FILE}")
endfunction()
