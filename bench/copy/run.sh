#!/usr/bin/env bash
# The copy engine's benchmark: installs the shipped file list from the built
# installer's own payloads into a fresh folder, and in the same run decodes
# the same payloads and writes them with plain sequential writes; prints
# both and their ratio (target: at most 1.3). Runs under the Wine that this
# machine can run (tools/wine-arch), from the libraries of that build.
#   BUILD  build folder (default build); work lands in $BUILD/bench/copy
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=$(realpath -m "${BUILD:-build}")
arch=$(tools/wine-arch)
win=$build/$arch
work=$build/bench/copy
mkdir -p "$work"
if [ "$arch" = win64 ]; then triple=x86_64-w64-mingw32; else triple=i686-w64-mingw32; fi

rc=$win/resources/payloads/payloads.rc
for f in "$rc" "$win/src/copy/libcopyfiles.a"; do
  [ -f "$f" ] || { echo "bench/copy: $f is missing: run make first" >&2; exit 1; }
done
"$triple-windres" -O coff "$rc" "$work/payloads.o"
"$triple-g++-posix" -std=c++17 -O2 -DNDEBUG -I"$src/src" -I"$src/tests" \
  "$src/bench/copy/copy_bench_win.cpp" "$work/payloads.o" \
  "$win/src/copy/libcopyfiles.a" "$win/src/script/libscript.a" "$win/src/lzw/liblzw.a" \
  -static -o "$work/copy_bench.exe"

winwork="Z:$(echo "$work/run" | tr / '\\')"
tools/wine-run "$build/wine-bench" "$arch" "$work/copy_bench.exe" "$winwork" 5
