#!/usr/bin/env bash
# Configures (once) and builds everything. Extra arguments go to `cmake --build`,
# e.g. `scripts/build.sh --target Tindervale_Standalone`. TINDER_BUILD_DIR picks another build
# folder than build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${TINDER_BUILD_DIR:-build}"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    options=(-DCMAKE_BUILD_TYPE=Release)
    if command -v ninja >/dev/null 2>&1; then
        options+=(-G Ninja)
    fi
    if command -v ccache >/dev/null 2>&1; then
        options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S . -B "$build_dir" "${options[@]}"
fi
cmake --build "$build_dir" --parallel "$(nproc)" "$@"
