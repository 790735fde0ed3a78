#!/usr/bin/env bash
# Formats every C++ file of the repository with the pinned clang-format (Debian 12's, version 14);
# with --check it changes nothing and fails naming each file that is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
want=14
fmt=$(command -v "clang-format-$want" || command -v clang-format || true)
[ -n "$fmt" ] || { echo "format: clang-format $want is not installed (make deps installs it)" >&2; exit 1; }
have=$("$fmt" --version | sed -E 's/.*version ([0-9]+).*/\1/')
[ "$have" = "$want" ] || { echo "format: clang-format $want is needed, $fmt is version $have" >&2; exit 1; }
# The repository's own files; outside a git work tree (an unpacked copy), every source but the builds'.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
[ "${#files[@]}" -gt 0 ] || { echo "format: no C++ files found" >&2; exit 1; }
if [ "${1:-}" = "--check" ]; then
    "$fmt" --dry-run --Werror "${files[@]}"
else
    "$fmt" -i "${files[@]}"
fi
