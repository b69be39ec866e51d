#!/usr/bin/env bash
# Our installers against the peer's (Debian's nsis), built from the same
# trees and installed side by side under the 32-bit Wine (run.py says
# what is measured and how).
#   bench/peer/run.sh [--trees demo,dlls,small,large] [--runs N] [--keep]
#   BUILD  build folder (default build); work lands in $BUILD/bench/peer
# Installs nsis with apt-get when it is missing and this runs as root; the
# tests never need it. Without it the peer's columns are skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v makensis >/dev/null && [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends nsis >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq --no-install-recommends nsis >/dev/null 2>&1; } ||
    echo "bench/peer: could not install nsis with apt-get" >&2
fi
exec /usr/bin/python3 bench/peer/run.py --build "${BUILD:-build}" "$@"
