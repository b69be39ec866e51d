#!/usr/bin/env bash
# Script reading at scale: `mkinstall show` and `mkinstall check` (the
# installer's own interpreter, and the checks that listen to it) on one
# copy block of 10,000 and of 100,000 file lines. Ten times the lines may
# take at most twelve times as long (linear), in the same run.
#   BUILD  build folder (default build); work lands in $BUILD/bench/script
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath -m "${BUILD:-build}")
mk=$build/bin/mkinstall
work=$build/bench/script
mkdir -p "$work/src"
[ -x "$mk" ] || { echo "bench/script: $mk is missing: run make first" >&2; exit 1; }

for n in 10000 100000; do
  python3 - "$work/lines$n.ini" "$n" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
lines = ["<cf>", "!info", "Many files", "!dst", "c:\\many\\", "!files"]
lines += ["f%06d.txt | \\d%03d\\ | r:F%06d" % (i, i % 1000, i) for i in range(n)]
lines += ["<end>"]
open(path, "wb").write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
PY
done

best() {  # best wall time in seconds of "$@" over three runs
  local b=1e9
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
    b=$(awk -v a="$t0" -v z="$t1" -v b="$b" 'BEGIN { d = z - a; print (d < b) ? d : b }')
  done
  echo "$b"
}
for cmd in show check; do
  args=()
  [ "$cmd" = check ] && args=(--src "$work/src")
  t10=$(best "$mk" "$cmd" "$work/lines10000.ini" "${args[@]}")
  t100=$(best "$mk" "$cmd" "$work/lines100000.ini" "${args[@]}")
  awk -v c="$cmd" -v a="$t10" -v b="$t100" 'BEGIN {
    printf "script: mkinstall %-5s 10k lines %.3f s, 100k lines %.3f s: x%.1f for ten times the lines (target <= 12)\n", c, a, b, b / a }'
done
