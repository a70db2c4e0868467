#!/usr/bin/env bash
# Fails when shellcheck finds anything in our shell scripts; the files they source are followed
# (-x) and checked with them. .shellcheckrc finds sourced files beside the script that sources them.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$BREVALON_ROOT"
command -v shellcheck >/dev/null || step_failed "find shellcheck" "install Debian's shellcheck (scripts/deps.sh does)"
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.sh' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 0 ] || exit 0
shellcheck -x "${files[@]}" || step_failed "shell check" "fix the findings listed above"
