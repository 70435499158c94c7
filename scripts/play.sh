#!/usr/bin/env bash
# Installs what is missing, builds the synthesizer's standalone program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh --target Tindervale_Standalone
exec build/Standalone/Tindervale
