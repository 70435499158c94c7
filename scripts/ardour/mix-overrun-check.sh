#!/usr/bin/env bash
# Builds and runs mix-overrun-check.cc against the installed Ardour 7 (Debian's `ardour` package).
# Only the routines this processor can run are called (an AVX-512 routine on a processor without
# AVX-512 would stop with an illegal instruction), so the result holds for this machine.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
library="${1:-/usr/lib/ardour7/libardour.so.3}"
[ -f "$library" ] || { echo "no Ardour library at $library (apt-get install ardour)" >&2; exit 2; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
g++ -std=c++17 -O1 -rdynamic -o "$out/mix-overrun-check" "$here/mix-overrun-check.cc" -ldl
LD_LIBRARY_PATH="$(dirname "$library")" "$out/mix-overrun-check" "$library"
