#!/usr/bin/env bash
# The copy engine's benchmark: installs the shipped file list from the built
# installer's own payloads into a fresh folder, and in the same run writes
# the same decoded bytes from memory with plain sequential writes; prints
# both and their ratio (target: at most 1.5), and the engine's peak heap.
# Runs the product's own build (32-bit Windows) under Wine.
#   BUILD  build folder (default build); work lands in $BUILD/bench/copy
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath -m "${BUILD:-build}")
arch=$(tools/wine-arch)  # win32 wherever it can run
win=$build/$arch
work=$build/bench/copy
mkdir -p "$work"

cmake --build "$win" --target copy_bench >/dev/null
winwork="Z:$(echo "$work/run" | tr / '\\')"
tools/wine-run "$build/wine-bench" "$arch" "$win/bench/copy_bench.exe" "$winwork" 5
