#!/usr/bin/env bash
# Cross-builds the engine and the batch tool (all but its render command,
# which needs Qt) for 64-bit Windows with mingw-w64, warnings as errors, and
# checks that a Windows console program came out that takes its arguments as
# wide characters. The program is built, not run.
set -euo pipefail
source=$1
build=$2
fail() { echo "FAIL: $*"; exit 1; }
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
    fail "no mingw-w64 compiler (scripts/install-deps --test installs it)"

# GCC 12 warns falsely of overlapping copies when a literal is prepended to a
# string (its bug 105651), so that one warning stays a warning.
cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/tests/windows/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTAMBRIS_GUI=OFF -DTAMBRIS_TESTS=OFF \
    "-DCMAKE_CXX_FLAGS=-Werror -Wno-error=restrict" >/dev/null
cmake --build "$build" --parallel 2

exe="$build/tools/tambris-cli.exe"
[[ -f "$exe" ]] || fail "no tambris-cli.exe"
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'file format pei-x86-64' <<<"$headers" || fail "not a 64-bit Windows program"
grep -Eq 'Subsystem[[:space:]]+0*3[[:space:]]' <<<"$headers" || fail "not a console program"
grep -q 'CommandLineToArgvW' <<<"$headers" || fail "arguments not taken as wide characters"
echo "tambris-cli.exe built for Windows"
