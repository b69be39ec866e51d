#!/usr/bin/env bash
# Installers of real size under the 32-bit product (run.py says what and how).
#   BUILD  build folder (default build); work lands in $BUILD/bench/scale
set -euo pipefail
cd "$(dirname "$0")/../.."
exec /usr/bin/python3 bench/scale/run.py --build "${BUILD:-build}" "$@"
