#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests for 64-bit
# Windows, and runs every test under Wine on an Xvfb display with Mesa; and,
# side by side with them, the same tests built to trap on undefined
# behaviour, each suite on a display and wineservers of its own.
#   scripts/test.sh                  both suites, every test, and the image
#                                    fuzzer's corpus replayed natively (what CI runs)
#   scripts/test.sh CTEST-ARGS...    the normal suite only, with ctest's arguments
#   scripts/test.sh --ubsan [ARGS]   both suites, with ctest's arguments
# The lines of the two suites are marked [tests] and [ubsan].
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qova_fix_address_layout "$@"

arguments=() ubsan='' replay=''
[ $# -eq 0 ] && ubsan=1 replay=1
for argument in "$@"; do
  if [ "$argument" = --ubsan ]; then
    ubsan=1
  else
    arguments+=("$argument")
  fi
done

qova_install_packages
qova_lint_scripts
# Native and quick: the fuzzer's seed and regression files under both
# sanitizers, while the suites build.
fuzz=
if [ -n "$replay" ]; then
  mkdir -p "$QOVA_FUZZ_BUILD_DIR"
  qova_fuzz_replay >"$QOVA_FUZZ_BUILD_DIR/test.log" 2>&1 &
  fuzz=$!
fi

started=$SECONDS
mkdir -p "$QOVA_BUILD_DIR"
qova_check_disk "$QOVA_BUILD_DIR"
if [ -n "$ubsan" ]; then
  export QOVA_SUITES_BUILT=$QOVA_BUILD_DIR/.suites-built QOVA_SUITES=2
  rm -rf "$QOVA_SUITES_BUILT"
  mkdir -p "$QOVA_SUITES_BUILT"
fi
qova_suite tests "$QOVA_BUILD_DIR" -- "${arguments[@]}" &
tests=$!
if [ -n "$ubsan" ]; then
  # Built and tested beside the first suite; the tests of both start when
  # both are built. The package tests' own builds of QOVA and the API
  # reference do not depend on the trap: the first suite's serve.
  (unset DISPLAY WINEPREFIX
   qova_suite ubsan "$QOVA_BUILD_DIR-ubsan" -DQOVA_UBSAN=ON -DQOVA_BUILD_DOCS=OFF \
     -DQOVA_PACKAGE_BUILDS_DIR="$QOVA_BUILD_DIR/package-builds" -- "${arguments[@]}") &
  trapping=$!
fi

failed=()
wait "$tests" || failed+=("the normal suite")
qova_log "the normal suite ended after $((SECONDS - started)) s"
if [ -n "$ubsan" ]; then
  wait "$trapping" || failed+=("the undefined-behaviour suite")
  qova_log "the undefined-behaviour suite ended after $((SECONDS - started)) s"
fi
if [ -n "$fuzz" ]; then
  if wait "$fuzz"; then
    grep '^\[qova\]' "$QOVA_FUZZ_BUILD_DIR/test.log" >&2
  else
    cat "$QOVA_FUZZ_BUILD_DIR/test.log" >&2
    failed+=("the image fuzzer's replay")
  fi
fi
if [ ${#failed[@]} -gt 0 ]; then
  qova_log "failed: ${failed[*]}"
  exit 1
fi
