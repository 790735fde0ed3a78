#!/usr/bin/env bash
# make run: makes e-books from the sample texts with folidex-cli and says where they went.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/$build/samples-out"
mkdir -p "$out"
"$root/$build/bin/folidex-cli" ebook --out-dir "$out" "$root"/resources/samples/*.txt
echo "E-books written to $out"
