# shellcheck shell=bash
# Shared by the dependency scripts: a copy of a source tree with patches applied, kept outside the
# repository.

# patched_copy SOURCE DEST DIGEST PATCH...: makes DEST a copy of SOURCE with the patches applied in
# order and DIGEST in its stamp; does nothing while DEST's stamp already holds DIGEST. The copy is
# made beside DEST and swapped in whole, so a build reading the old copy meanwhile never sees one half
# made, and a patch that does not apply leaves DEST as it was. Unchanged files keep their times, so
# only what the patches touch is compiled again. Needs the caller's say and fail.
patched_copy() {
    local source=$1 dest=$2 digest=$3
    shift 3
    local stamp="$dest/.brevalon-ready"
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$digest" ] && return 0
    say "copying $(basename "$source") and applying $# patches"
    local work
    work=$(mktemp -d "$dest.patching.XXXXXX")
    cp -a "$source/." "$work/"
    chmod 755 "$work"
    # The source's own stamp says nothing about this copy.
    rm -f "$work/.brevalon-ready"
    for p in "$@"; do
        patch -d "$work" -p1 --forward --quiet < "$p" >&2 || { rm -rf "$work"; fail "patch $(basename "$source")" "$(basename "$p") does not apply"; }
    done
    echo "$digest" > "$work/.brevalon-ready"
    rm -rf "$dest.old"
    [ -d "$dest" ] && mv -T "$dest" "$dest.old"
    mv -T "$work" "$dest" || fail "patch $(basename "$source")" "could not move the patched copy into place"
    rm -rf "$dest.old"
}
