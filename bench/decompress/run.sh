#!/usr/bin/env bash
# mkinstall decompress as a whole process against ncompress's `compress -d`,
# on the same 106 MB of Windows DLLs (Wine's own, 32-bit), each reading
# its own format from a file and writing a file: best of three wall
# times and the peak resident memory of each (targets: ours at least 2x
# faster, peak at most 16 MB).
#   BUILD  build folder (default build); work lands in $BUILD/bench/decompress
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath -m "${BUILD:-build}")
mk=$build/bin/mkinstall
work=$build/bench/decompress
mkdir -p "$work"
[ -x "$mk" ] || { echo "bench/decompress: $mk is missing: run make first" >&2; exit 1; }

if [ ! -f "$work/dlls.raw" ]; then
  : >"$work/dlls.raw"
  for f in /usr/lib/i386-linux-gnu/wine/i386-windows/*.dll; do
    [ "$(stat -c %s "$work/dlls.raw")" -ge 106000000 ] && break
    cat "$f" >>"$work/dlls.raw"
  done
  "$mk" compress "$work/dlls.raw" "$work/dlls.lzw"
  compress -b12 -c "$work/dlls.raw" >"$work/dlls.Z"
fi

best() {  # best wall time in seconds and the peak RSS in KB of "$@" over three runs
  local b=1e9 rss=0
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@"
    read -r t m <"$work/time.txt"
    b=$(awk -v a="$t" -v b="$b" 'BEGIN { print (a < b) ? a : b }')
    [ "$m" -gt "$rss" ] && rss=$m
  done
  echo "$b $rss"
}
read -r t_ours m_ours < <(best "$mk" decompress "$work/dlls.lzw" "$work/ours.out")
read -r t_peer m_peer < <(best sh -c "compress -d -c '$work/dlls.Z' >'$work/peer.out'")
cmp -s "$work/ours.out" "$work/dlls.raw" || { echo "bench/decompress: our output differs" >&2; exit 1; }
cmp -s "$work/peer.out" "$work/dlls.raw" || { echo "bench/decompress: compress -d output differs" >&2; exit 1; }
rm -f "$work/ours.out" "$work/peer.out"
awk -v n="$(stat -c %s "$work/dlls.raw")" -v to="$t_ours" -v tp="$t_peer" -v mo="$m_ours" -v mp="$m_peer" 'BEGIN {
  printf "decompress: %.1f MB of DLLs, whole process, best of 3\n", n / 1e6
  printf "  time  mkinstall decompress %.2f s   compress -d %.2f s   x%.2f (target >= 2)\n", to, tp, tp / to
  printf "  peak  mkinstall decompress %.1f MB   compress -d %.1f MB (target <= 16 MB)\n", mo / 1024, mp / 1024
}'
