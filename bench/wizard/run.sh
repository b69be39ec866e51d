#!/usr/bin/env bash
# The wizard's copy against the silent copy of the same files, side by side
# in one run, under the 32-bit product (run.py says what and how).
#   BUILD  build folder (default build); work lands in $BUILD/bench/wizard
set -euo pipefail
cd "$(dirname "$0")/../.."
exec /usr/bin/python3 bench/wizard/run.py --build "${BUILD:-build}" "$@"
