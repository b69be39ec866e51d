#!/usr/bin/env bash
# make bench: every benchmark folder's run.sh in turn (bench/*/run.sh).
set -uo pipefail
cd "$(dirname "$0")"
status=0
for script in */run.sh; do
  [ -f "$script" ] || continue
  echo "== bench/${script%/run.sh}"
  bash "$script" || { echo "bench/$script failed"; status=1; }
done
exit $status
