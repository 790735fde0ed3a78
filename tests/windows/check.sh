#!/usr/bin/env bash
# make windows-check: cross-builds Folidex.dll (and its test programs) with mingw-w64 and exercises it
# under Wine in a private Wine prefix: regsvr32 /s registers it (twice), the keys read back; the
# handler is driven as Explorer drives it; regsvr32 /u /s removes what it should.
# Installs the cross compiler and Wine when they are missing (Debian packages).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-windows}") # Wine wants an absolute prefix
jobs=${JOBS:-2}

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S "$root/shellext/win" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build" -j "$jobs"

# A Wine prefix of our own: never the user's, and no browser or .NET runtime asked for.
export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix"
    wineboot -i >/dev/null 2>&1 || true # it complains about the 32-bit half, which we do not need
    wineserver -w
fi
[ -f "$WINEPREFIX/system.reg" ] || { echo "windows-check: Wine could not create its prefix"; exit 1; }
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# In a folder whose name holds a space, so the registered path must be the short form.
folder="$WINEPREFIX/drive_c/Folidex Test"
dll='C:\Folidex Test\Folidex.dll'
mkdir -p "$folder"
cp "$build/bin/Folidex.dll" "$folder/"
test_exe="$build/bin/FolidexDllTest.exe"
clsid='{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}'

passed=0
failed=0
step() { # step NAME COMMAND...: one check, its output shown
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name"
    fi
}

wine regsvr32 /u /s "$dll" >/dev/null 2>&1 || true # a prefix kept from an earlier run starts clean
step "regsvr32 /s registers" wine regsvr32 /s "$dll"
step "registering again" wine regsvr32 /s "$dll"
step "keys after registering" wine "$test_exe" registered "$dll"
echo "--- reg query after registering"
wine reg query "HKCR\\CLSID\\$clsid" /s | tr -d '\r' | grep -v '^$'
wine reg query 'HKCR\*\shellex\ContextMenuHandlers\Folidex' | tr -d '\r' | grep -v '^$'
wine reg query 'HKCR\Folder\shellex\ContextMenuHandlers\Folidex' | tr -d '\r' | grep -v '^$'
wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved' /v "$clsid" |
    tr -d '\r' | grep -v '^$'
echo "---"
step "handler driven as Explorer does" wine "$test_exe" handler "$dll"
step "regsvr32 /u /s unregisters" wine regsvr32 /u /s "$dll"
step "keys after unregistering" wine "$test_exe" unregistered
if wine reg query "HKCR\\CLSID\\$clsid" >/dev/null 2>&1; then
    failed=$((failed + 1))
    echo "FAILED: reg query still finds the CLSID key"
else
    passed=$((passed + 1))
fi

echo "windows-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
