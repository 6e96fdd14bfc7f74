#!/usr/bin/env bash
# Sets up, builds and runs the game. Extra arguments go to the game (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target zorblit
exec ./build/default/zorblit "$@"
