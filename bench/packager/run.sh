#!/usr/bin/env bash
# mkinstall build on the shipped script and payloads against `compress -b12`
# (ncompress) on the same files, in one run, so the figures compare like
# with like on whatever machine runs it. Targets: our build no slower than
# compress, and our LZW output within 2% of its size.
#
#   bench/packager/run.sh [BUILD]     (BUILD defaults to ./build)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-${BUILD:-$here/build}}" && pwd)
mk=$build/bin/mkinstall
script=$here/resources/install.rules.cfg.ini
raw=$build/win32/resources/payloads/raw
stub=$build/bin/install-stub.exe
[ -f "$stub" ] || stub=$build/host/tests/tools/test_stub_i686.exe

if [ ! -x "$mk" ] || [ ! -d "$raw" ] || [ ! -f "$stub" ] || ! command -v compress >/dev/null; then
  echo "packager bench: skipped (needs $mk, the payloads in $raw, a stub and ncompress)"
  exit 0
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The source folder the script expects, made of the stand-in payloads
# (named by resource there); and the list of the files marked lzw.
"$mk" show --json "$script" | /usr/bin/python3 -c '
import json, os, sys
raw, src, lst = sys.argv[1:4]
pages = [json.loads(line) for line in sys.stdin if line.strip()]
with open(lst, "w") as out:
    # The file list only grows from page to page: the last holds them all.
    for f in pages[-1]["files"]:
        if not f["res"]:
            continue
        path = os.path.join(src, f["src"].replace("\\", "/").lstrip("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not os.path.exists(path):
            os.symlink(os.path.join(raw, f["res"]), path)
            if f["packed"] == "y":
                out.write(path + "\n")
' "$raw" "$tmp/src" "$tmp/lzw.list"

now() { date +%s.%N; }
best() {  # best of three runs of "$@", in seconds
  local b=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(now); "$@" >/dev/null; t1=$(now)
    b=$(echo "$t0 $t1 ${b:-1e9}" | awk '{d=$2-$1; print (d<$3)?d:$3}')
  done
  echo "$b"
}

ours() { "$mk" build "$script" --src "$tmp/src" -o "$tmp/setup.exe" --stub "$stub" 2>/dev/null; }
peer() { while read -r f; do compress -b12 -c "$f" >"$tmp/peer.Z"; done <"$tmp/lzw.list"; }

t_ours=$(best ours)
t_peer=$(best peer)

ours_bytes=$(ours |
  awk '$3 == "lzw" { s += $5 } END { print s }')
peer_bytes=0
while read -r f; do
  peer_bytes=$((peer_bytes + $(compress -b12 -c "$f" | wc -c)))
done <"$tmp/lzw.list"
orig_bytes=$(xargs -a "$tmp/lzw.list" -d '\n' cat -- | wc -c)

awk -v to="$t_ours" -v tp="$t_peer" -v bo="$ours_bytes" -v bp="$peer_bytes" -v n="$orig_bytes" '
BEGIN {
  printf "packager: %d bytes in the lzw payloads\n", n
  printf "  time   mkinstall build %.3f s   compress -b12 %.3f s   ratio %.2f (target <= 1.00)\n", to, tp, to / tp
  printf "  size   mkinstall %d   compress -b12 %d   ratio %.4f (target <= 1.02)\n", bo, bp, bo / bp
}'
