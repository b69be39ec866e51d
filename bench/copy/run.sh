#!/usr/bin/env bash
# The copy engine's benchmark: installs the shipped file list from the built
# installer's own payloads into a fresh folder, and in the same run decodes
# the same payloads and writes them with plain sequential writes; prints
# both and their ratio (target: at most 1.3). Runs under the Wine that this
# machine can run (tools/wine-arch), from the libraries of that build.
#   BUILD  build folder (default build); work lands in $BUILD/bench/copy
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath -m "${BUILD:-build}")
arch=$(tools/wine-arch)
win=$build/$arch
work=$build/bench/copy
mkdir -p "$work"

cmake --build "$win" --target copy_bench >/dev/null
winwork="Z:$(echo "$work/run" | tr / '\\')"
tools/wine-run "$build/wine-bench" "$arch" "$win/bench/copy_bench.exe" "$winwork" 5
