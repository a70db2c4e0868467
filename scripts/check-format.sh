#!/usr/bin/env bash
# Fails when any of our C++ files differs from what clang-format makes of it.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$BREVALON_ROOT"
mapfile -t files < <(git ls-files -co --exclude-standard -- 'src/*' 'tests/*' 'bench/*' 'tools/*' | grep -E '\.(cpp|h)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 0 ] || exit 0
clang-format --dry-run -Werror "${files[@]}" || step_failed "format check" "run clang-format -i on the files listed above"
