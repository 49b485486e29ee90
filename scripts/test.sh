#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests for 64-bit
# Windows, and runs every test under Wine on an Xvfb display with Mesa.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

qova_install_packages
qova_build -DQOVA_BUILD_TESTS=ON
qova_start_services

cd "$QOVA_BUILD_DIR"
# NOTE: on a loaded machine Wine very rarely leaves a finished test process
# hanging in its exit path (ctest's timeout, or the robustness programs' exit
# watchdog, then ends it); such a case gets one more run instead of failing
# the suite. Its first run stays in the output; a case that fails twice fails.
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 --repeat until-pass:2 "$@"
# Both builds must pass: the same tests once more, trapping on undefined behaviour.
qova_ubsan_suite "$@"
