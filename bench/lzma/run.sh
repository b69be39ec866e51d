#!/usr/bin/env bash
# The LZMA method's benchmark. Our decoder against liblzma's on the same
# streams (made by the packager's encoder, liblzma at preset 9, with and
# without the x86 filter), each decoding into 64 KB pieces: CPU-time
# throughput in one process (best of 5), then instructions and simulated
# branch mispredictions per byte under callgrind, which do not depend on
# machine load - for the 64-bit host build and the 32-bit one (-m32
# against Debian's liblzma-dev:i386, through tools/i386-run: under qemu
# where this kernel runs no 32-bit code, so that its throughput is
# qemu's, while callgrind still counts the x86 instructions exactly).
# The 32-bit decoder is measured twice: as mkinstall has it and as the
# installer has it (built for size).
# Then the packed sizes of a tree of Wine's 32-bit DLLs and of the shipped
# demo tree, with and without the x86 filter, file by file and as one
# stream.
#   BUILD         build folder (default build); work lands in $BUILD/bench/lzma
#   LZMA_TREE_MB  megabytes of DLLs for the size table (default 200; 0 skips it)
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=$(realpath -m "${BUILD:-build}")
work=$build/bench/lzma
mkdir -p "$work"

cmake --build "$build/host" --target lzma_bench >/dev/null
bench=$build/host/bench/lzma_bench

# The 32-bit build of the same sources: the host side configured for -m32
# (CMake then finds the i386 liblzma.a), only this program built.
bench32=
if [ -f /usr/lib/i386-linux-gnu/liblzma.a ] && how=$(tools/i386-run --check 2>&1); then
  cmake -S "$src" -B "$work/build32" -DINSTALL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 >/dev/null
  cmake --build "$work/build32" -j 2 --target lzma_bench >/dev/null
  bench32=$work/build32/bench/lzma_bench
  # The installer's own form of the decoder (built for size), which is
  # what an install runs; the form above is mkinstall's.
  cmake -S "$src" -B "$work/build32s" -DINSTALL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DINSTALL_LZMA_FOR_SIZE=ON >/dev/null
  cmake --build "$work/build32s" -j 2 --target lzma_bench >/dev/null
  bench32s=$work/build32s/bench/lzma_bench
else
  echo "lzma: no 32-bit run (liblzma-dev:i386 or a way to run i386 code is missing: ${how:-})"
fi

source bench/corpus.sh
concat "$work/exe32.in" 8000000 /usr/lib/i386-linux-gnu/wine/i386-windows/*.dll
concat "$work/exe64.in" 8000000 /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll
concat "$work/text.in" 8000000 /usr/share/common-licenses/* \
  $(find /usr/share/doc -name copyright -type f | sort)
"$bench" --pack "$work/exe32.in" "$work/exe32.lzma" 9
"$bench" --pack "$work/exe32.in" "$work/exe32x.lzma" 9x
"$bench" --pack "$work/exe64.in" "$work/exe64.lzma" 9
"$bench" --pack "$work/text.in" "$work/text.lzma" 9
streams=(exe32 "$work/exe32.lzma" exe32-x86 "$work/exe32x.lzma" exe64 "$work/exe64.lzma" text "$work/text.lzma")

echo "lzma decode, CPU time, best of 5; x = ours over liblzma's (an install against the peer's installer: bench/peer)"
echo "  64-bit:"
"$bench" --speed "${streams[@]}" | sed 's/^/    /'
if [ -n "$bench32" ]; then
  echo "  32-bit ($how):"
  tools/i386-run "$bench32" --speed "${streams[@]}" | sed 's/^/    /'
  echo "  32-bit, the installer's form (built for size; $how):"
  tools/i386-run "$bench32s" --speed "${streams[@]}" | sed 's/^/    /'
fi

# Callgrind's Ir and simulated mispredicted conditional branches of one
# decode, only inside the decoding function; $wrap runs valgrind (empty,
# or tools/i386-run for the 32-bit program).
wrap=
counts() {  # PATTERN PROGRAM ARGS...  prints "Ir mispredicts"
  local pattern=$1 out=$work/callgrind.out; shift
  $wrap valgrind --tool=callgrind --branch-sim=yes --callgrind-out-file="$out" --collect-atstart=no \
    "--toggle-collect=$pattern" "$@" >/dev/null 2>&1 || true
  awk '/^totals:/ {print $2, $4}' "$out"
}
per_byte() {  # NAME PROGRAM STREAM DECODED-SIZE
  local oi om pi pm
  read -r oi om < <(counts 'lzma::Decode(*' "$2" --ours-once "$3")
  read -r pi pm < <(counts '*Liblzma*' "$2" --liblzma-once "$3")
  awk -v n="$1" -v s="$4" -v oi="$oi" -v om="$om" -v pi="$pi" -v pm="$pm" 'BEGIN {
    printf "    %-10s instructions ours %6.2f  liblzma %6.2f (x%.2f) | mispredicted branches ours %5.3f  liblzma %5.3f\n",
           n, oi / s, pi / s, pi / oi, om / s, pm / s }'
}
echo "lzma decode under callgrind, per byte of output; x = liblzma's count over ours"
echo "  64-bit:"
per_byte exe32 "$bench" "$work/exe32.lzma" "$(stat -c %s "$work/exe32.in")"
per_byte exe32-x86 "$bench" "$work/exe32x.lzma" "$(stat -c %s "$work/exe32.in")"
per_byte exe64 "$bench" "$work/exe64.lzma" "$(stat -c %s "$work/exe64.in")"
per_byte text "$bench" "$work/text.lzma" "$(stat -c %s "$work/text.in")"
if [ -n "$bench32" ]; then
  # valgrind's x86 tool, under qemu where it must be: slow, so 2 MB of each.
  echo "  32-bit, 2 MB of each:"
  wrap=tools/i386-run
  for name in exe32 text; do
    head -c 2000000 "$work/$name.in" >"$work/$name-2m.in"
    "$bench" --pack "$work/$name-2m.in" "$work/$name-2m.lzma" 9
    per_byte "$name" "$bench32" "$work/$name-2m.lzma" 2000000
    per_byte "$name-size" "$bench32s" "$work/$name-2m.lzma" 2000000
  done
  wrap=
fi

# What the x86 filter and one stream for all files are worth: Wine's
# 32-bit DLLs (the first LZMA_TREE_MB of them), and the shipped demo tree
# once the Windows build has made it.
tree_mb=${LZMA_TREE_MB:-200}
if [ "$tree_mb" -gt 0 ]; then
  list=$work/dlls.list
  : >"$list"
  total=0
  for f in /usr/lib/i386-linux-gnu/wine/i386-windows/*.dll; do
    [ "$total" -ge $((tree_mb * 1000000)) ] && break
    echo "$f" >>"$list"
    total=$((total + $(stat -c %s "$f")))
  done
  echo "lzma packed sizes at preset 9 (x: with the x86 filter), Wine's 32-bit DLLs:"
  "$bench" --sizes 9,9x "$list" --solid | sed 's/^/  /'
fi
demo=$build/win32/resources/payloads/raw
if [ -d "$demo" ]; then
  find "$demo" -type f | sort >"$work/demo.list"
  echo "lzma packed sizes at preset 9, the shipped demo tree:"
  "$bench" --sizes 9,9x "$work/demo.list" --solid | sed 's/^/  /'
else
  echo "lzma: no demo tree at $demo (make win32 makes it)"
fi
