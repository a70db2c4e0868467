# shellcheck shell=bash
# Shared by the dependency scripts: the Debian archive address and a private apt configuration that
# reads one suite without touching the machine's own package lists.

# The archive address is read from this machine's own apt configuration, so nothing here names a host.
archive_uri() {
    local uri=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; ++i) if ($i ~ /^(https?|file):/) { print $i; exit } }' /etc/apt/sources.list)
    fi
    [ -n "$uri" ] || fail "find package archive" "no Debian archive address in /etc/apt/sources.list(.d)"
    echo "$uri"
}

# private_apt WORK_DIR SUITE TYPES...: writes a sources list for SUITE (TYPES: deb and/or deb-src)
# under WORK_DIR, refreshes it and fills the array PRIVATE_APT_OPTS for later apt-get calls.
private_apt() {
    local work=$1 suite=$2
    shift 2
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
    local uri
    uri=$(archive_uri)
    : > "$work/apt/sources.list"
    for type in "$@"; do
        echo "$type [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" >> "$work/apt/sources.list"
    done
    PRIVATE_APT_OPTS=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=-"
        -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
        -o "APT::Get::List-Cleanup=0")
    apt-get "${PRIVATE_APT_OPTS[@]}" update -qq >&2 || fail "refresh $suite" "apt-get update of the private $suite list failed"
}
