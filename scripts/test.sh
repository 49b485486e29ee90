#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests for 64-bit
# Windows, and runs every test under Wine on an Xvfb display with Mesa; then
# the same tests again in a build that traps on undefined behaviour.
#   scripts/test.sh                  both passes, every test, and the image
#                                    fuzzer's corpus replayed natively (what CI runs)
#   scripts/test.sh CTEST-ARGS...    the normal pass only, with ctest's arguments
#   scripts/test.sh --ubsan [ARGS]   both passes, with ctest's arguments
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qova_fix_address_layout "$@"

arguments=() ubsan= replay=
[ $# -eq 0 ] && ubsan=1 replay=1
for argument in "$@"; do
  if [ "$argument" = --ubsan ]; then
    ubsan=1
  else
    arguments+=("$argument")
  fi
done

qova_install_packages
# Native and quick: the fuzzer's seed and regression files under both sanitizers.
[ -z "$replay" ] || qova_fuzz_replay
qova_build -DQOVA_BUILD_TESTS=ON
qova_start_services

(cd "$QOVA_BUILD_DIR" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "${arguments[@]}")
# Both builds must pass: the same tests once more, trapping on undefined behaviour.
[ -z "$ubsan" ] || qova_ubsan_suite "${arguments[@]}"
