# shellcheck shell=bash
# The image fuzzer, built natively, and the replay of its corpus.

# The image fuzzer (tests/fuzz), built natively with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its
# own beside $QOVA_BUILD_DIR, with its seed corpus written there.
QOVA_FUZZ_BUILD_DIR=${QOVA_FUZZ_BUILD_DIR:-$QOVA_BUILD_DIR-fuzz}

qova_fuzz_build() {
  cmake -S "$QOVA_ROOT/tests/fuzz" -B "$QOVA_FUZZ_BUILD_DIR" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  nice -n 19 cmake --build "$QOVA_FUZZ_BUILD_DIR" --parallel "$(nproc)"
  rm -rf "$QOVA_FUZZ_BUILD_DIR/seeds"
  "$QOVA_FUZZ_BUILD_DIR/qova-fuzz-seeds" "$QOVA_FUZZ_BUILD_DIR/seeds" >/dev/null
}

# The fuzzer's bounds: a decode over 2 s, or more than 512 MiB, is a finding.
QOVA_FUZZ_LIMITS=(-timeout=2 -rss_limit_mb=512 -malloc_limit_mb=512)

# Every seed and regression file once through the fuzzer, without fuzzing:
# fails on any sanitizer report or bound exceeded.
qova_fuzz_replay() {
  qova_log "image fuzzer: replaying the seed and regression corpus"
  qova_fuzz_build
  local log="$QOVA_FUZZ_BUILD_DIR/replay.log"
  if ! "$QOVA_FUZZ_BUILD_DIR/qova-image-fuzzer" -runs=0 "${QOVA_FUZZ_LIMITS[@]}" \
    -artifact_prefix="$QOVA_FUZZ_BUILD_DIR/" "$QOVA_FUZZ_BUILD_DIR/seeds" "$QOVA_ROOT/tests/fuzz/regression" \
    >"$log" 2>&1; then
    grep -v '^INFO' "$log" >&2
    qova_log "image fuzzer: a corpus file fails (above; the input is kept in $QOVA_FUZZ_BUILD_DIR)"
    return 1
  fi
  qova_log "image fuzzer: $(grep '^Done' "$log")"
}
