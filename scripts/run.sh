#!/usr/bin/env bash
# Builds when needed, then starts the game; every argument goes to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/bin/Korvanthel "$@"
