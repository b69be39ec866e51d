#!/usr/bin/env bash
# The codec's benchmark: our decoder and compressor against ncompress
# (`compress -b12` / `compress -d`) and giflib, on payload-like inputs:
# Wine's own 32- and 64-bit PE DLLs, English text, a generated 16-bit WAV.
# Prints throughput and size ratios, then the decoder's instructions per
# output byte under callgrind (independent of machine load).
#   BUILD  build folder (default build); work lands in $BUILD/bench/lzw
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
work=$(realpath -m "${BUILD:-build}")/bench/lzw
mkdir -p "$work"

g++ -std=c++17 -O2 -DNDEBUG -I"$src/src" -I"$src/tests" \
  "$src/bench/lzw/lzw_bench.cpp" "$src/src/lzw/decode.cpp" "$src/src/lzw/compress.cpp" \
  "$src/src/lzw/beep.cpp" "$src/src/lzw/beep_host.cpp" -lgif -o "$work/lzw_bench"

# Corpus: about 6 MB of each kind.
concat() {  # OUT LIMIT FILE...
  local out=$1 limit=$2; shift 2
  : >"$out"
  for f in "$@"; do
    [ "$(stat -c %s "$out")" -ge "$limit" ] && break
    cat "$f" >>"$out"
  done
}
concat "$work/exe32.in" 6000000 /usr/lib/i386-linux-gnu/wine/i386-windows/*.dll
concat "$work/exe64.in" 6000000 /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll
concat "$work/text.in" 6000000 /usr/share/common-licenses/* \
  $(find /usr/share/doc -name copyright -type f | sort)
"$work/lzw_bench" --make-wav "$work/wav16.in" 34

echo "lzw: best of several runs; ratios are ours over the peer's (higher is better, size lower)"
"$work/lzw_bench" "$work" exe32 "$work/exe32.in" exe64 "$work/exe64.in" \
  text "$work/text.in" wav16 "$work/wav16.in"

echo "lzw: instructions per output byte under callgrind"
ir() {  # callgrind's total Ir of a command, counted inside functions matching $1
  local out=$work/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect="$1" "${@:2}" >/dev/null 2>&1
  awk '/^totals:/ {print $2}' "$out"
}
for name in exe32 exe64 text wav16; do
  size=$(( $(stat -c %s "$work/$name.in") / 4096 * 4096 ))
  ours=$(ir 'lzw::DeLZW*' "$work/lzw_bench" --decode-once "$work/$name.lzw")
  gif=$(ir 'DGifGetLine' "$work/lzw_bench" --giflib-once "$work/$name.gif" "$size")
  ncomp=$(valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.nc" \
            compress -d -c "$work/$name.Z" 2>/dev/null >/dev/null;
          awk '/^totals:/ {print $2}' "$work/callgrind.nc")
  awk -v n="$name" -v s="$size" -v o="$ours" -v g="$gif" -v c="$ncomp" 'BEGIN {
    printf "%-8s ours %6.2f  giflib %6.2f  ncompress %6.2f (whole process)\n", n, o / s, g / s, c / s }'
done
