#!/usr/bin/env bash
# The codec's benchmark: our decoder and compressor against ncompress
# (`compress -b12` / `compress -d`) and giflib, on payload-like inputs:
# Wine's own 32- and 64-bit PE DLLs, English text, a generated 16-bit WAV.
# Prints throughput and size ratios (best of several runs, so a busy
# machine blurs them), then instructions per byte under callgrind, which do
# not depend on machine load.
#   BUILD  build folder (default build); work lands in $BUILD/bench/lzw
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(realpath -m "${BUILD:-build}")/bench/lzw
mkdir -p "$work"

# The host build's own (RelWithDebInfo), so callgrind can name DeLZW.
build=$(realpath -m "${BUILD:-build}")/host
cmake --build "$build" --target lzw_bench >/dev/null
bench=$build/bench/lzw_bench

# Corpus: about 6 MB of each kind.
source bench/corpus.sh
concat "$work/exe32.in" 6000000 /usr/lib/i386-linux-gnu/wine/i386-windows/*.dll
concat "$work/exe64.in" 6000000 /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll
concat "$work/text.in" 6000000 /usr/share/common-licenses/* \
  $(find /usr/share/doc -name copyright -type f | sort)
"$bench" --make-wav "$work/wav16.in" 34

echo "lzw throughput, best of several runs; x = ours over the peer's (targets: decode >= 1300 MB/s on"
echo "    executables, in 64 KB pieces within 10% of that; >= 2 x ncompress, >= 3 x giflib;"
echo "    encode >= 1.2 x compress -b12 with size ratio <= 1)"
"$bench" "$work" exe32 "$work/exe32.in" exe64 "$work/exe64.in" \
  text "$work/text.in" wav16 "$work/wav16.in"

ir() {  # callgrind's Ir of a command; with a pattern, only inside matching functions
  local pattern=$1 out=$work/callgrind.out; shift
  local opts=()
  [ -n "$pattern" ] && opts=(--collect-atstart=no "--toggle-collect=$pattern")
  valgrind --tool=callgrind --callgrind-out-file="$out" "${opts[@]}" "$@" >/dev/null 2>&1
  awk '/^totals:/ {print $2}' "$out"
}
echo "lzw instructions per byte under callgrind (target: decode <= 20 on exe and text, whole and"
echo "    in 64 KB pieces; ncompress counts its whole process, reading and writing included)"
for name in exe32 exe64 text wav16; do
  size=$(( $(stat -c %s "$work/$name.in") / 4096 * 4096 ))
  dec=$(ir 'lzw::DeLZW*' "$bench" --decode-once "$work/$name.lzw")
  str=$(ir 'lzw::Decode(*' "$bench" --stream-once "$work/$name.lzw")
  gif=$(ir 'DGifGetLine' "$bench" --giflib-once "$work/$name.gif" "$size")
  ndec=$(ir '' compress -d -c "$work/$name.Z")
  enc=$(ir 'lzw::Compress*' "$bench" --compress-once "$work/$name.raw")
  nenc=$(ir '' compress -b12 -c "$work/$name.raw")
  awk -v n="$name" -v s="$size" -v d="$dec" -v st="$str" -v g="$gif" -v nd="$ndec" -v e="$enc" -v ne="$nenc" 'BEGIN {
    printf "%-8s decode: ours %6.2f, in pieces %6.2f  giflib %6.2f  ncompress %6.2f | encode: ours %6.2f  ncompress %6.2f\n",
           n, d / s, st / s, g / s, nd / s, e / s, ne / s }'
done
