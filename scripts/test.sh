#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests for 64-bit
# Windows, and runs every test under Wine on an Xvfb display with Mesa.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qova_fix_address_layout "$@"

qova_install_packages
qova_build -DQOVA_BUILD_TESTS=ON
qova_start_services

cd "$QOVA_BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
# Both builds must pass: the same tests once more, trapping on undefined behaviour.
qova_ubsan_suite "$@"
