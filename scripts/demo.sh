#!/usr/bin/env bash
# Installs what is missing, builds the demo and runs it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

qova_install_packages
qova_build -DQOVA_BUILD_DEMO=ON
if [ ! -f "$QOVA_BUILD_DIR/demo/qova-demo.exe" ]; then
  qova_log "the library is built; the demo is not there yet"
  exit 0
fi
qova_start_services
cd "$QOVA_ROOT/demo"
"$WINELOADER" "$QOVA_BUILD_DIR/demo/qova-demo.exe"
