#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine, unpacks JUCE 8.0.6 into a cache outside
# the repository and makes a copy of it with patches/juce/*.patch applied (mends in the JUCE code
# that is compiled into the plug-in; each patch says why in its header). Idempotent: a warm machine
# returns in about a second.
# Takes no options; prints the patched JUCE folder, which every build uses, on the last line of
# stdout (scripts/build.sh reads it).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/archive.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/patched-copy.sh"

ROOT="$BREVALON_ROOT"
CACHE_ROOT="${BREVALON_CACHE:-$HOME/.cache/brevalon}"
JUCE_VERSION="8.0.6+ds-2"
JUCE_DIR="$CACHE_ROOT/juce-$JUCE_VERSION"

fail() { echo "deps: step '$1' failed: $2" >&2; exit 1; }
say() { echo "deps: $*" >&2; }

PACKAGES=(build-essential cmake ninja-build ccache pkg-config dpkg-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth openbox clang clang-format libclang-rt-14-dev
    libebur128-dev lv2-dev sordi python3 python3-pefile python3-pil fonts-dejavu-core ardour audacity sox gdb
    g++-mingw-w64-x86-64-posix wine wine64 nsis x11-apps x11-utils ladspa-sdk shellcheck)

fetch_juce() {
    if [ -f "$JUCE_DIR/.brevalon-ready" ]; then
        return 0
    fi
    say "fetching JUCE $JUCE_VERSION source package"
    local work="$CACHE_ROOT/juce-fetch"
    rm -rf "$work"
    mkdir -p "$work/src"
    private_apt "$work" trixie deb-src
    (cd "$work/src" && apt-get "${PRIVATE_APT_OPTS[@]}" source --download-only "juce=$JUCE_VERSION" >&2) \
        || fail "fetch JUCE" "apt-get source juce=$JUCE_VERSION failed"
    local dsc
    # shellcheck disable=SC2012 # Debian's file names are plain
    dsc=$(ls "$work/src"/juce_*.dsc | head -n 1)
    [ -n "$dsc" ] || fail "fetch JUCE" "no .dsc downloaded"
    rm -rf "$work/tree"
    (cd "$work/src" && dpkg-source -x "$dsc" "$work/tree" >&2) || fail "unpack JUCE" "dpkg-source -x failed"
    grep -q 'project(JUCE VERSION 8.0.6' "$work/tree/CMakeLists.txt" \
        || fail "verify JUCE" "unpacked tree is not JUCE 8.0.6"
    rm -rf "$JUCE_DIR"
    mv "$work/tree" "$JUCE_DIR"
    touch "$JUCE_DIR/.brevalon-ready"
    rm -rf "$work"
    say "JUCE ready in $JUCE_DIR"
}

# The unpacked tree stays exactly as Debian ships it. The patched copy keeps one path, so builds and
# ccache keep their objects; its stamp holds the patch set's digest, and a changed set makes a new
# copy.
PATCHED_JUCE_DIR="$JUCE_DIR-patched"
patch_juce() {
    local patches=("$ROOT"/patches/juce/*.patch)
    local digest
    # Only the changes count, so a reworded header does not make a new copy.
    digest=$(for p in "${patches[@]}"; do sed -n '/^diff /,$p' "$p"; done | sha256sum | cut -c1-16)
    patched_copy "$JUCE_DIR" "$PATCHED_JUCE_DIR" "$digest" "${patches[@]}"
}

install_missing_packages "install packages" "${PACKAGES[@]}"
mkdir -p "$CACHE_ROOT"
fetch_juce
patch_juce
echo "$PATCHED_JUCE_DIR"
