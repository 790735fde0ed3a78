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
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    "$fmt" --dry-run --Werror "${files[@]}"
else
    "$fmt" -i "${files[@]}"
fi
