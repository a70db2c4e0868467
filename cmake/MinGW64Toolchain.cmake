# Cross build for Windows x64 with Debian's MinGW-w64 GCC (posix threads). BREVALON_WINDOWS_DEPS is
# the folder that scripts/windows/deps.sh prepares: newer MinGW headers and import libraries
# (mingw/), the patched JUCE copy (juce/) and the cross-built zlib, libpng, libjpeg and libebur128
# (prefix/).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BREVALON_WINDOWS_DEPS "$ENV{BREVALON_WINDOWS_DEPS}" CACHE PATH "Folder prepared by scripts/windows/deps.sh")
if(NOT EXISTS "${BREVALON_WINDOWS_DEPS}/mingw/include/windows.h")
    message(FATAL_ERROR "BREVALON_WINDOWS_DEPS does not hold the MinGW headers; run scripts/windows/deps.sh first")
endif()
# try_compile projects see only what is forwarded to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BREVALON_WINDOWS_DEPS)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Debian 12's MinGW headers lack the Direct2D and DirectWrite interfaces that JUCE draws with. The
# compiler's own header chain is rebuilt with the newer headers in place of the system ones, so
# libstdc++'s #include_next lands on them too.
set(mingw_gcc_dir "/usr/lib/gcc/x86_64-w64-mingw32/12-posix")
set(mingw_include "${BREVALON_WINDOWS_DEPS}/mingw/include")
set(mingw_c_includes "-nostdinc -isystem ${mingw_gcc_dir}/include -isystem ${mingw_gcc_dir}/include-fixed -isystem ${mingw_include}")
set(CMAKE_C_FLAGS_INIT "${mingw_c_includes}")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${mingw_gcc_dir}/include/c++ -isystem ${mingw_gcc_dir}/include/c++/x86_64-w64-mingw32 -isystem ${mingw_gcc_dir}/include/c++/backward ${mingw_c_includes}")
set(CMAKE_RC_FLAGS_INIT "-I ${mingw_include}")

# The matching start files, C runtime and import libraries come first; GCC's runtime, libstdc++ and
# winpthread are linked in statically so the module needs nothing beyond Windows' own DLLs.
# Debian's JUCE asks for zlib by its bare name, so the cross-built libraries are on the search path.
set(mingw_link "-B ${BREVALON_WINDOWS_DEPS}/mingw/lib -L ${BREVALON_WINDOWS_DEPS}/mingw/lib -L ${BREVALON_WINDOWS_DEPS}/prefix/lib -static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${mingw_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${mingw_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${mingw_link}")

set(CMAKE_FIND_ROOT_PATH "${BREVALON_WINDOWS_DEPS}/prefix" "${BREVALON_WINDOWS_DEPS}/mingw")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config hands out absolute folders inside the roots; CMake must take them as they are.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers from the cross-built libraries only. JUCE's own tool build clears this from the
# environment again, so the project sets it back before its lookups (cmake/BrevalonJuce.cmake).
set(BREVALON_PKG_CONFIG_LIBDIR "${BREVALON_WINDOWS_DEPS}/prefix/lib/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "${BREVALON_PKG_CONFIG_LIBDIR}")
set(ENV{PKG_CONFIG_PATH} "")
