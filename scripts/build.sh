#!/usr/bin/env bash
# Configures (once) and builds everything into build/. Extra arguments go to `cmake --build`,
# e.g. `scripts/build.sh --target Tindervale_Standalone`.
set -euo pipefail
cd "$(dirname "$0")/.."

generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f build/Makefile ]; then
    generator=(-G Ninja)
fi
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --parallel "$(nproc)" "$@"
