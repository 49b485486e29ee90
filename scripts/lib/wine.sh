# shellcheck shell=bash
# Wine: the environment, the private prefix, a persistent wineserver and
# the desktop keeper per prefix.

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

# A persistent wineserver and a desktop keeper for the prefix in WINEPREFIX.
# A server that is already running for the prefix (another run in the same
# build folder) is used as it is and left running for its owner.
qova_start_server() {
  if wineserver -p >/dev/null 2>&1; then
    qova_started_server "$WINEPREFIX"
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
  qova_started_process "$pid"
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
