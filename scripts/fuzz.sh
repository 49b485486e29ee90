#!/usr/bin/env bash
# Fuzzes the image loading path (the checks, the rewrites and the decoder)
# natively with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# on every core (or QOVA_FUZZ_JOBS), for SECONDS (600 by default), from the
# seed corpus (the robustness suite's generated files) and
# tests/fuzz/regression. The corpus it grows stays in build-fuzz/corpus; what
# it finds (crashes, decodes over 2 s, more than 512 MiB) is kept in
# build-fuzz/findings. Once a finding is fixed, add it to tests/fuzz/regression,
# which ./scripts/test.sh replays.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds=${1:-600}
jobs=${QOVA_FUZZ_JOBS:-$(nproc)}
qova_install_packages
qova_fuzz_build

cd "$QOVA_FUZZ_BUILD_DIR"
mkdir -p corpus findings
qova_log "fuzzing for $seconds s on $jobs cores; findings go to $QOVA_FUZZ_BUILD_DIR/findings"
# Inputs up to 64 KiB; every finding is kept and the run goes on.
./qova-image-fuzzer -fork="$jobs" -max_total_time="$seconds" "${QOVA_FUZZ_LIMITS[@]}" -max_len=65536 \
  -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -artifact_prefix=findings/ \
  corpus seeds "$QOVA_ROOT/tests/fuzz/regression" 2>&1 | tee fuzz.log | grep --line-buffered 'oom/timeout/crash' || true

found=$(find findings -type f | wc -l)
qova_log "$(grep 'oom/timeout/crash' fuzz.log | tail -1)"
qova_log "$found findings in $QOVA_FUZZ_BUILD_DIR/findings"
[ "$found" -eq 0 ]
