# Shared set-up for the project's commands: packages, the build, a private
# Wine prefix, one persistent wineserver and an Xvfb display with a window
# manager (one of each per test suite). Source it.
# Everything started here is stopped by qova_stop_services, which the
# commands run from an EXIT trap, so it also happens on failure.

QOVA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QOVA_BUILD_DIR=${QOVA_BUILD_DIR:-$QOVA_ROOT/build}

QOVA_PACKAGES=(
  cmake make
  g++-mingw-w64-x86-64 g++-mingw-w64-i686-posix clang lld pkgconf
  wine wine64
  libgl1 libglx-mesa0 libgl1-mesa-dri
  xvfb xauth x11-utils libx11-6
  libstb-dev googletest
  imagemagick xdotool
  python3
  clang libclang-rt-dev
)

source "$QOVA_ROOT/scripts/text-deps.sh"

qova_log() { printf '[qova] %s\n' "$*" >&2; }

# Wine's loader needs the fixed address of its shared user data (0x7ffe0000)
# free. With address-space randomisation the loader's heap lands there about
# once in a few thousand starts, and that program then ends at once with exit
# code 1 ("failed to map the shared user data") and, under WINEDEBUG=-all, no
# output. Runs the calling script again with randomisation off, which every
# process it starts inherits.
qova_fix_address_layout() {
  local personality
  personality=$(cat /proc/self/personality 2>/dev/null) || return 0
  (( 0x$personality & 0x0040000 )) && return 0
  exec setarch "$(uname -m)" -R "$0" "$@"
}

qova_install_packages() {
  local missing=() package
  for package in "${QOVA_PACKAGES[@]}" "${QOVA_TEXT_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  qova_log "installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Text is on in every build the scripts make (FreeType and HarfBuzz are
# built first, once).
qova_build() {
  local text
  text=$(qova_text_deps)
  # shellcheck disable=SC2086 # two options, no spaces inside
  cmake -S "$QOVA_ROOT" -B "$QOVA_BUILD_DIR" \
    -DCMAKE_TOOLCHAIN_FILE="$QOVA_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release $text "$@" >/dev/null
  # Far below the Wine processes of a suite that may run beside it: starved,
  # they slow down, and wineserver kills a process whose exit runs on half a
  # second after its last thread.
  nice -n 19 cmake --build "$QOVA_BUILD_DIR" --parallel "$(nproc)"
}

QOVA_STARTED_XVFB=
QOVA_STARTED_WINDOW_MANAGER=

# Uses the display named by DISPLAY when it answers, or starts Xvfb on a free
# one; then the window manager (see qova_start_window_manager).
qova_start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    [ "${QOVA_WINDOW_MANAGER:-}" = 1 ] && qova_start_window_manager
    return 0
  fi
  # Several runs may start at once: each takes, in turn, the first display
  # number that is free.
  local status=0
  exec {QOVA_DISPLAY_LOCK}>>"/tmp/.qova-display-$(id -u).lock"
  flock "$QOVA_DISPLAY_LOCK"
  qova_start_xvfb || status=$?
  exec {QOVA_DISPLAY_LOCK}>&-
  [ $status -eq 0 ] || return 1
  [ "${QOVA_WINDOW_MANAGER:-}" = 0 ] || qova_start_window_manager
}

qova_start_xvfb() {
  local number tries
  for number in $(seq 99 160); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
    # Without the lock's descriptor, which would hold the lock for its life.
    # Without the 10-bit formats too (480 framebuffer configurations instead
    # of 840): Wine looks each configuration up among all of them, so every
    # OpenGL window and context it creates costs the square of their number.
    allow_rgb10_configs=false Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 \
      {QOVA_DISPLAY_LOCK}>&- &
    QOVA_STARTED_XVFB=$!
    tries=0
    while kill -0 "$QOVA_STARTED_XVFB" 2>/dev/null && [ $tries -lt 50 ]; do
      if DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$number"
        qova_log "Xvfb running on $DISPLAY"
        return 0
      fi
      tries=$((tries + 1))
      sleep 0.1
    done
    kill "$QOVA_STARTED_XVFB" >/dev/null 2>&1 || true
    QOVA_STARTED_XVFB=
  done
  qova_log "no Xvfb display could be started"
  return 1
}

# Wine waits up to two seconds for a window manager's answer whenever a
# visible top-level window is hidden or destroyed, which a bare Xvfb never
# gives. scripts/window_manager.py gives only that answer: windows stay where
# and as they are put, undecorated, and focus is left alone. Started on a
# display that these scripts started (unless QOVA_WINDOW_MANAGER=0), and on a
# display given in DISPLAY only with QOVA_WINDOW_MANAGER=1; where another
# window manager already runs, that one answers and ours is not needed.
qova_start_window_manager() {
  local ready tries=0
  ready=$(mktemp)
  python3 "$QOVA_ROOT/scripts/window_manager.py" >"$ready" 2>&1 </dev/null &
  QOVA_STARTED_WINDOW_MANAGER=$!
  until grep -q ready "$ready"; do
    if ! kill -0 "$QOVA_STARTED_WINDOW_MANAGER" 2>/dev/null || [ $tries -ge 100 ]; then
      qova_log "no window manager of ours on $DISPLAY: $(cat "$ready")"
      kill "$QOVA_STARTED_WINDOW_MANAGER" >/dev/null 2>&1 || true
      wait "$QOVA_STARTED_WINDOW_MANAGER" 2>/dev/null || true
      QOVA_STARTED_WINDOW_MANAGER=
      rm -f "$ready"
      return 0
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  rm -f "$ready"
}

qova_wine_environment() {
  # One prefix per build folder, so that runs in different folders never
  # share (or stop) one another's wineserver.
  export WINEPREFIX=${WINEPREFIX:-$QOVA_BUILD_DIR/wine-prefix}
  export WINEARCH=win64
  export WINELOADER=/usr/lib/wine/wine64
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono or Gecko installers, and no prompts for them.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # Mesa's software rasteriser is the OpenGL driver behind Wine's opengl32.
  export LIBGL_ALWAYS_SOFTWARE=1
  export GALLIUM_DRIVER=llvmpipe
}

# Creates the Wine prefix when it is missing (about 15 s); a build may run
# meanwhile. Call it after qova_wine_environment.
qova_make_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    qova_log "creating the Wine prefix in $WINEPREFIX"
    # Wine makes the prefix's folder, but not the folders above it.
    mkdir -p "$(dirname "$WINEPREFIX")"
    "$WINELOADER" wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
}

qova_start_wine() {
  qova_wine_environment
  qova_make_prefix
  qova_start_server
}

# Servers and desktop keepers that these scripts started, for
# qova_stop_services: the prefix of each server, the process of each keeper.
QOVA_STARTED_SERVERS=()
QOVA_STARTED_KEEPERS=()

# A persistent wineserver and a desktop keeper for the prefix in WINEPREFIX.
# A server that is already running for the prefix (another run in the same
# build folder) is used as it is and left running for its owner.
qova_start_server() {
  if wineserver -p >/dev/null 2>&1; then
    QOVA_STARTED_SERVERS+=("$WINEPREFIX")
  else
    qova_log "using the wineserver already running for $WINEPREFIX"
  fi
  "$WINELOADER" cmd /c exit >/dev/null 2>&1 || true
  qova_hold_desktop
}

# Wine starts the desktop's process for the first program that needs it, and
# that process inherits the program's error stream: when that is a test's
# pipe, ctest waits for it until the test's timeout. The tests' desktop
# keeper (tests/support/DesktopKeeper.cpp), started here with its output
# discarded, opens the desktop first and keeps it open.
qova_hold_desktop() {
  local keeper=$QOVA_BUILD_DIR/tests/support/qova-desktop-keeper.exe ready tries=0 pid
  [ -f "$keeper" ] || return 0
  ready=$(mktemp)
  "$WINELOADER" "$keeper" >"$ready" 2>/dev/null </dev/null &
  pid=$!
  QOVA_STARTED_KEEPERS+=("$pid")
  until grep -q ready "$ready"; do
    if ! kill -0 "$pid" 2>/dev/null || [ $tries -ge 600 ]; then
      qova_log "the desktop keeper did not start"
      rm -f "$ready"
      return 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  rm -f "$ready"
}

# A suite's further Wine prefixes (tests/CMakeLists.txt spreads the cases
# over them), $QOVA_BUILD_DIR/wine-prefix-1, ...
QOVA_TEST_WINE_SERVERS=${QOVA_TEST_WINE_SERVERS:-2}

# Copies the prefix made by qova_make_prefix (its server ended) to the
# further prefixes that are missing.
qova_copy_prefixes() {
  local k
  for ((k = 1; k < QOVA_TEST_WINE_SERVERS; k++)); do
    [ -f "$QOVA_BUILD_DIR/wine-prefix-$k/system.reg" ] ||
      qova_copy_prefix "$WINEPREFIX" "$QOVA_BUILD_DIR/wine-prefix-$k" || return 1
  done
}

# The system folder, 630 of a prefix's 695 MB, holds Wine's own programs and
# libraries, which Wine only reads while it runs: the copy links its files
# instead of copying them. The rest (the registry, the users' folders) is
# the prefix's own and copied.
qova_copy_prefix() {
  local source=$1 copy=$2 system=drive_c/windows/system32 errors
  errors=$(mktemp)
  rm -rf "$copy"
  mkdir -p "$copy"
  if ! { tar -C "$source" --exclude="./$system" -cf - . | tar -C "$copy" -xf - &&
         cp -al "$source/$system" "$copy/$system"; } 2>"$errors"; then
    qova_log "could not copy the Wine prefix $source to $copy: $(head -1 "$errors")"
    rm -f "$errors"
    rm -rf "$copy"
    return 1
  fi
  rm -f "$errors"
}

# A first run of both suites writes about QOVA_TEST_DISK_MB to the build
# folders' disk; a full disk would otherwise show as hundreds of failed
# writes.
QOVA_TEST_DISK_MB=2800
qova_check_disk() {
  local folder=$1 free
  free=$(df -Pm "$folder" 2>/dev/null | awk 'NR == 2 { print $4 }') || return 0
  [ -n "$free" ] && [ "$free" -lt "$QOVA_TEST_DISK_MB" ] || return 0
  qova_log "warning: only $free MB free on the disk of $folder; a first run of both test suites writes about $QOVA_TEST_DISK_MB MB there"
}

# Starts a server and a desktop keeper for each further prefix.
qova_start_more_wine() {
  local main=$WINEPREFIX k
  for ((k = 1; k < QOVA_TEST_WINE_SERVERS; k++)); do
    export WINEPREFIX=$QOVA_BUILD_DIR/wine-prefix-$k
    qova_start_server
  done
  export WINEPREFIX=$main
}

qova_stop_services() {
  local pid prefix
  for pid in "${QOVA_STARTED_KEEPERS[@]}"; do
    kill "$pid" >/dev/null 2>&1 || true
    wait "$pid" 2>/dev/null || true
  done
  QOVA_STARTED_KEEPERS=()
  for prefix in "${QOVA_STARTED_SERVERS[@]}"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
  QOVA_STARTED_SERVERS=()
  if [ -n "$QOVA_STARTED_WINDOW_MANAGER" ]; then
    kill "$QOVA_STARTED_WINDOW_MANAGER" >/dev/null 2>&1 || true
    wait "$QOVA_STARTED_WINDOW_MANAGER" 2>/dev/null || true
    QOVA_STARTED_WINDOW_MANAGER=
  fi
  if [ -n "$QOVA_STARTED_XVFB" ]; then
    kill "$QOVA_STARTED_XVFB" >/dev/null 2>&1 || true
    wait "$QOVA_STARTED_XVFB" 2>/dev/null || true
    QOVA_STARTED_XVFB=
  fi
}

qova_start_services() {
  trap qova_stop_services EXIT
  qova_start_display && qova_start_wine
}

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
  [ "$(ls -A "$QOVA_SUITES_BUILT" | wc -l)" -ge "$QOVA_SUITES" ]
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

# The system's binary package sources as source entries, one line each, for
# a source list of our own (deb822 .sources files and one-line .list files).
qova_source_entries() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++)
            for (j = 1; j <= m; j++)
              printf "deb-src %s%s %s %s\n", (key != "" ? "[signed-by=" key "] " : ""), u[i], s[j], comps
        }
        types = uris = suites = comps = key = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      { field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "") }
      field == "types" { types = $0 } field == "uris" { uris = $0 } field == "suites" { suites = $0 }
      field == "components" { comps = $0 } field == "signed-by" { key = $0 } field == "enabled" { enabled = tolower($0) }
      END { flush() }
    ' "$file"
  done
}

# qova_fetch_source <source package> <folder>: unpacks the Debian source
# package into <folder>/<package>-<version> once (needs dpkg-dev), through a
# source list and apt state and cache folders of our own beside it, so the
# system's apt configuration is left as it is. Prints the unpacked folder.
qova_fetch_source() {
  local name=$1 dir=$2 apt=$2/apt found
  found=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$name-[0-9]*" 2>/dev/null | head -n 1)
  if [ -z "$found" ]; then
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    qova_source_entries > "$apt/sources.list"
    local options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                   -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root)
    qova_log "fetching the source package $name"
    apt-get -qq "${options[@]}" update >&2
    (cd "$dir" && apt-get -qq "${options[@]}" source "$name" >&2)
    found=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$name-[0-9]*" | head -n 1)
  fi
  [ -n "$found" ] && printf '%s\n' "$found"
}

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
