# Builds pluginval (unmodified sources) for Windows x64 with MinGW-w64 against the Windows build's
# JUCE copy: the third-party wrapper's recipe with what the cross build needs on top (the same as
# cmake/BrevalonJuce.cmake and cmake/BrevalonWindows.cmake give the plug-in). Configured with
# cmake/MinGW64Toolchain.cmake; copied as CMakeLists.txt into a folder of its own by build-tools.sh.
cmake_minimum_required(VERSION 3.22)
project(pluginval_windows LANGUAGES C CXX)

set(JUCE_TREE "" CACHE PATH "JUCE source tree (used read-only)")
set(PLUGINVAL_SRC "" CACHE PATH "pluginval source tree")

add_subdirectory("${JUCE_TREE}" juce EXCLUDE_FROM_ALL)

set(PLUGINVAL_FETCH_JUCE OFF CACHE BOOL "" FORCE)
add_subdirectory("${PLUGINVAL_SRC}" pluginval)

# Debian's JUCE tree has no bundled codecs or image libraries; Windows Media decoding is not
# declared by MinGW's headers. The newer Direct2D interfaces need a Windows 10 target.
target_compile_definitions(pluginval PRIVATE JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0 NTDDI_VERSION=0x0A00000C)
# JUCE's GUI and hosting modules produce more sections than a plain COFF object allows.
target_compile_options(pluginval PRIVATE -Wa,-mbig-obj)

# JUCE's own tool build clears pkg-config's folder from the environment; the cross-built static
# libraries go after JUCE's objects, zlib after libpng, which needs it.
if(BREVALON_PKG_CONFIG_LIBDIR)
    set(ENV{PKG_CONFIG_LIBDIR} "${BREVALON_PKG_CONFIG_LIBDIR}")
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(PV_SYSTEM_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
# JUCE names its Windows libraries through MSVC's #pragma comment(lib), which GCC ignores; all of
# them are DLLs that ship with Windows.
target_link_libraries(pluginval PRIVATE PkgConfig::PV_SYSTEM_LIBS
    d2d1 d3d11 dcomp dxgi dxguid dwrite dwmapi
    comctl32 comdlg32 dbghelp imm32 shlwapi version vfw32 wininet winmm ws2_32 sapi ksuser
    ole32 oleaut32 uuid rpcrt4 shell32 gdi32 user32 advapi32 kernel32)
