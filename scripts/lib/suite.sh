# shellcheck shell=bash
# One test suite: its build, display, prefixes and servers, and its cases;
# two suites side by side.

# qova_suite <label> <build folder> [<CMake options>...] -- [<ctest arguments>...]
# Builds the library and its tests in the folder and runs them, each case in
# a process of its own under Wine, on a display, a Wine prefix and a
# wineserver of the suite's own, so that two suites can build side by side;
# the prefix is made while the build runs. Every line of the suite's output
# starts with the label. Returns ctest's status.
# Two suites run their cases side by side: a suite's cases wait on Wine, the
# display and each other far more than they compute, and keep only about
# half of the cores busy. With QOVA_SUITES_BUILT (a folder) and QOVA_SUITES
# (how many suites run side by side) set, a suite's tests start once every
# suite is built: tests take the cores from a build beside them, and on a
# machine of few cores that build would end only with them. A suite that
# ends before its tests (its build failed) counts as built.
qova_suite() {
  local label=$1 build=$2 options=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  (
    export QOVA_BUILD_DIR=$build
    trap 'qova_suite_built "$label"; qova_stop_services' EXIT
    qova_start_display
    qova_wine_environment
    # The software rasteriser draws in the calling thread: a case draws
    # little, many cases run side by side, and each process would otherwise
    # start a drawing thread per core.
    export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
    qova_make_prefix &
    local prefix=$!
    qova_build -DQOVA_BUILD_TESTS=ON -DQOVA_TEST_JOBS="$(nproc)" \
      -DQOVA_TEST_WINE_SERVERS="$QOVA_TEST_WINE_SERVERS" "${options[@]}"
    qova_check_no_emulated_tls "$build" || exit 1
    wait "$prefix"
    qova_copy_prefixes || exit 1
    qova_start_wine
    # The listing needs only the first prefix's server.
    qova_list_cases "$build" &
    local listing=$!
    qova_start_more_wine
    wait "$listing"
    qova_suite_built "$label"
    qova_wait_for_suites
    cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
  ) 2>&1 | sed -u "s/^/[$label] /"
}

# MinGW compiles a thread_local as emulated TLS, whose destructor lives in the
# module that holds it and is run by winpthread at each thread's end: in a DLL
# that was unloaded, unmapped code. Fails, with one line, when a library's
# object refers to it.
qova_check_no_emulated_tls() {
  local members
  members=$(x86_64-w64-mingw32-nm -A "$1"/src/libqova-*.a 2>/dev/null |
    sed -n 's|^.*/\([^/:]*\.a:[^:]*\):.* U __emutls_get_address$|\1|p' | sort -u | tr '\n' ' ')
  [ -z "$members" ] && return 0
  qova_log "thread_local in the libraries (emulated TLS, __emutls_get_address): ${members% }; use qv::ThreadLocal"
  return 1
}

qova_suite_built() {
  [ -z "${QOVA_SUITES_BUILT:-}" ] || touch "$QOVA_SUITES_BUILT/$1"
}

qova_suites_built() {
  [ "$(find "$QOVA_SUITES_BUILT" -mindepth 1 -maxdepth 1 | wc -l)" -ge "$QOVA_SUITES" ]
}

qova_wait_for_suites() {
  [ -n "${QOVA_SUITES_BUILT:-}" ] && ! qova_suites_built || return 0
  qova_log "built; the tests wait for the other suite's build"
  until qova_suites_built; do sleep 0.5; done
}

# ctest lists the cases of each test executable on its way in, by running it
# under Wine, one registration after another: some sixty starts, 10 to 15 s.
# Listed beforehand, a test folder at a time side by side (each lists its own
# and its subfolders'), they are up to date when ctest starts.
qova_list_cases() {
  local folder pids=() pid
  for folder in "$1"/tests/*/; do
    [ -f "$folder/CTestTestfile.cmake" ] || continue
    ctest --test-dir "$folder" -N >/dev/null 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
}
