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
