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
#   scripts/fuzz.sh --measure    the time and peak memory of loading each file
#                                under 64 KiB of the corpus, natively, one
#                                process a file, without sanitizers
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [ "${1:-}" = --measure ]; then
  qova_install_packages
  qova_fuzz_build
  cd "$QOVA_FUZZ_BUILD_DIR"
  baseline=$(./qova-image-measure /dev/null | cut -d' ' -f3)
  find seeds "$QOVA_ROOT/tests/fuzz/regression" corpus findings -type f -size -64k -print0 2>/dev/null |
    xargs -0 -P "$(nproc)" -n 1 ./qova-image-measure >measure.txt
  qova_log "$(wc -l <measure.txt) files under 64 KiB; the process alone peaks at $baseline KiB"
  qova_log "slowest: $(sort -k2 -g -r measure.txt | head -1)"
  qova_log "most memory, refused: $(grep '^refused' measure.txt | sort -k3 -n -r | head -1)"
  qova_log "most memory, loaded: $(grep '^loaded' measure.txt | sort -k3 -n -r | head -1)"
  exit 0
fi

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
