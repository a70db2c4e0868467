#!/usr/bin/env bash
# Prepares what the Windows x64 cross build needs, in a cache outside the repository
# (~/.cache/brevalon/windows), and prints that folder on its last line of stdout:
#   mingw/   MinGW-w64 12 headers and import libraries from trixie's mingw-w64-x86-64-dev
#            (Debian 12's lack the Direct2D/DirectWrite declarations JUCE 8 needs)
#   juce/    a copy of the Linux build's patched JUCE tree with patches/juce-mingw/*.patch on top
#   prefix/  zlib, libpng, libjpeg-turbo and libebur128 cross-built from trixie's upstream tarballs
# The Linux build's JUCE tree is only read. Idempotent: a warm machine returns at once; a changed
# patch set rebuilds the JUCE copy.
# Debian's package and tarball names are plain, so ls picks the first of a pattern's matches.
# shellcheck disable=SC2012
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CACHE_ROOT="${BREVALON_CACHE:-$HOME/.cache/brevalon}"
WIN_ROOT="$CACHE_ROOT/windows"
# The x86-64 package's headers are links into the architecture-neutral one.
MINGW_PACKAGES=(mingw-w64-x86-64-dev mingw-w64-common)
SOURCE_PACKAGES=(zlib libpng1.6 libjpeg-turbo libebur128)

fail() { echo "windows deps: step '$1' failed: $2" >&2; exit 1; }
say() { echo "windows deps: $*" >&2; }
source "$ROOT/scripts/lib/archive.sh"
source "$ROOT/scripts/lib/patched-copy.sh"

juce_dir=$(bash "$ROOT/scripts/deps.sh" | tail -n 1) || fail "dependencies" "scripts/deps.sh failed"
mkdir -p "$WIN_ROOT"

# Downloads the header package and the library sources once, through a private trixie list.
fetch_downloads() {
    local downloads="$WIN_ROOT/downloads"
    [ -f "$downloads/.brevalon-ready" ] && return 0
    say "fetching ${MINGW_PACKAGES[*]} and the sources of ${SOURCE_PACKAGES[*]} from trixie"
    local work="$WIN_ROOT/fetch"
    rm -rf "$work" "$downloads"
    mkdir -p "$work/files"
    private_apt "$work" trixie deb deb-src
    (cd "$work/files" && apt-get "${PRIVATE_APT_OPTS[@]}" download "${MINGW_PACKAGES[@]}" >&2) \
        || fail "fetch ${MINGW_PACKAGES[*]}" "apt-get download failed"
    # Only the upstream tarballs are used; apt checks each file it gets against the signed index.
    # The archive does not always serve the Debian packaging files beside them, which are not needed.
    (cd "$work/files" && apt-get "${PRIVATE_APT_OPTS[@]}" source --download-only "${SOURCE_PACKAGES[@]}" >&2) || true
    for p in "${SOURCE_PACKAGES[@]}"; do
        ls "$work/files/${p}_"*.orig.tar.* >/dev/null 2>&1 || fail "fetch $p" "no upstream tarball of $p was downloaded"
    done
    mv "$work/files" "$downloads"
    rm -rf "$work"
    touch "$downloads/.brevalon-ready"
}

unpack_mingw() {
    local debs=()
    for p in "${MINGW_PACKAGES[@]}"; do
        debs+=("$(ls "$WIN_ROOT/downloads/${p}_"*.deb | head -n 1)")
    done
    local wanted
    wanted=$(basename -a "${debs[@]}" | tr '\n' ' ')
    local stamp="$WIN_ROOT/mingw/.brevalon-ready"
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && return 0
    say "unpacking $wanted"
    rm -rf "$WIN_ROOT/mingw" "$WIN_ROOT/mingw-unpack"
    for deb in "${debs[@]}"; do
        dpkg-deb -x "$deb" "$WIN_ROOT/mingw-unpack" || fail "unpack $(basename "$deb")" "dpkg-deb -x failed"
    done
    [ -f "$WIN_ROOT/mingw-unpack/usr/x86_64-w64-mingw32/include/d2d1_3.h" ] \
        || fail "unpack MinGW headers" "the packages have no Direct2D headers"
    cp -rL "$WIN_ROOT/mingw-unpack/usr/x86_64-w64-mingw32" "$WIN_ROOT/mingw" \
        || fail "unpack MinGW headers" "could not copy the headers into place"
    rm -rf "$WIN_ROOT/mingw-unpack"
    echo "$wanted" > "$stamp"
}

# A separate copy of the Linux build's patched tree, which stays as it is.
patch_juce() {
    local patches=("$ROOT"/patches/juce-mingw/*.patch)
    local digest
    # The Linux tree's stamp names its own patch set, so a change there makes a new copy here too.
    digest=$( (basename "$juce_dir"; cat "$juce_dir/.brevalon-ready"; cat "${patches[@]}") | sha256sum | cut -c1-16)
    patched_copy "$juce_dir" "$WIN_ROOT/juce" "$digest" "${patches[@]}"
}

toolchain_args() {
    echo "-DCMAKE_TOOLCHAIN_FILE=$ROOT/cmake/MinGW64Toolchain.cmake -DBREVALON_WINDOWS_DEPS=$WIN_ROOT"
}

# cmake_library NAME SOURCE_DIR ARGS...: a static Release build installed into prefix/.
cmake_library() {
    local name=$1 src=$2
    shift 2
    local build="$WIN_ROOT/lib-build/$name"
    rm -rf "$build"
    # shellcheck disable=SC2046
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release $(toolchain_args) \
        -DCMAKE_INSTALL_PREFIX="$WIN_ROOT/prefix" -DCMAKE_INSTALL_LIBDIR="$WIN_ROOT/prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$WIN_ROOT/prefix/include" "$@" >"$build.log" 2>&1 \
        || fail "configure $name" "see $build.log"
    { cmake --build "$build" -j 2 >>"$build.log" 2>&1 && cmake --install "$build" >>"$build.log" 2>&1; } \
        || fail "build $name" "see $build.log"
}

build_libraries() {
    local stamp="$WIN_ROOT/prefix/.brevalon-ready"
    local wanted
    wanted=$(basename -a "$WIN_ROOT"/downloads/*.orig.tar.* | sort | tr '\n' ' ')
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && return 0
    say "cross-building ${SOURCE_PACKAGES[*]}"
    rm -rf "$WIN_ROOT/prefix" "$WIN_ROOT/lib-src" "$WIN_ROOT/lib-build"
    mkdir -p "$WIN_ROOT/lib-src" "$WIN_ROOT/lib-build" "$WIN_ROOT/prefix/lib/pkgconfig" "$WIN_ROOT/prefix/include"
    for p in "${SOURCE_PACKAGES[@]}"; do
        tar -xf "$(ls "$WIN_ROOT/downloads/${p}_"*.orig.tar.* | head -n 1)" -C "$WIN_ROOT/lib-src"
    done
    local src="$WIN_ROOT/lib-src"

    # zlib: Debian's tarball leaves out the Windows makefiles, and its dozen files need no
    # configuration, so they are compiled straight into a static library.
    local zlib_src
    zlib_src=$(ls -d "$src"/zlib-*)
    local cflags
    cflags="-O2 $(sed -n 's/^set(mingw_c_includes "\(.*\)")$/\1/p' "$ROOT/cmake/MinGW64Toolchain.cmake" \
        | sed "s|\${mingw_gcc_dir}|/usr/lib/gcc/x86_64-w64-mingw32/12-posix|g; s|\${mingw_include}|$WIN_ROOT/mingw/include|g")"
    mkdir -p "$WIN_ROOT/lib-build/zlib"
    (
        cd "$WIN_ROOT/lib-build/zlib"
        for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
            # shellcheck disable=SC2086
            x86_64-w64-mingw32-gcc-posix $cflags -c "$zlib_src/$c.c" -o "$c.o" || exit 1
        done
        x86_64-w64-mingw32-ar rcs "$WIN_ROOT/prefix/lib/libz.a" ./*.o
    ) >"$WIN_ROOT/lib-build/zlib.log" 2>&1 || fail "build zlib" "see $WIN_ROOT/lib-build/zlib.log"
    cp "$zlib_src/zlib.h" "$zlib_src/zconf.h" "$WIN_ROOT/prefix/include/"
    local zlib_version
    zlib_version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$zlib_src/zlib.h")
    # shellcheck disable=SC2016 # pkg-config's own variables, written as they are
    printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: zlib\nDescription: zlib compression library\nVersion: %s\nLibs: -L${libdir} -lz\nCflags: -I${includedir}\n' \
        "$WIN_ROOT/prefix" "$zlib_version" > "$WIN_ROOT/prefix/lib/pkgconfig/zlib.pc"

    cmake_library libpng "$(ls -d "$src"/libpng-*)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_TOOLS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$WIN_ROOT/prefix" \
        -DZLIB_LIBRARY="$WIN_ROOT/prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$WIN_ROOT/prefix/include"
    cmake_library libjpeg-turbo "$(ls -d "$src"/libjpeg-turbo-*)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    # JUCE's JPEG code reaches into the library's private declarations, which Debian installs too.
    cp "$(ls -d "$src"/libjpeg-turbo-*)/jpegint.h" "$WIN_ROOT/prefix/include/"
    cmake_library libebur128 "$(ls -d "$src"/libebur128-*)" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON
    rm -rf "$WIN_ROOT/lib-src" "$WIN_ROOT/lib-build"
    echo "$wanted" > "$stamp"
}

fetch_downloads
unpack_mingw
patch_juce
build_libraries
echo "$WIN_ROOT"
