# Shared set-up for the project's commands: packages, the build, a private
# Wine prefix, one persistent wineserver and an Xvfb display. Source it.
# Everything started here is stopped by qova_stop_services, which the
# commands run from an EXIT trap, so it also happens on failure.

QOVA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QOVA_BUILD_DIR=${QOVA_BUILD_DIR:-$QOVA_ROOT/build}

QOVA_PACKAGES=(
  cmake make
  g++-mingw-w64-x86-64
  wine wine64
  libgl1 libglx-mesa0 libgl1-mesa-dri
  xvfb xauth x11-utils
  libstb-dev googletest
  imagemagick xdotool
)

qova_log() { printf '[qova] %s\n' "$*" >&2; }

qova_install_packages() {
  local missing=() package
  for package in "${QOVA_PACKAGES[@]}" "$@"; do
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

qova_build() {
  cmake -S "$QOVA_ROOT" -B "$QOVA_BUILD_DIR" \
    -DCMAKE_TOOLCHAIN_FILE="$QOVA_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$QOVA_BUILD_DIR" --parallel "$(nproc)"
}

QOVA_STARTED_XVFB=
QOVA_STARTED_WINESERVER=

qova_start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local number=99
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
  done
  Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  QOVA_STARTED_XVFB=$!
  export DISPLAY=":$number"
  local tries=0
  until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$QOVA_STARTED_XVFB" 2>/dev/null; then
      qova_log "Xvfb did not start on $DISPLAY"
      return 1
    fi
    sleep 0.1
  done
  qova_log "Xvfb running on $DISPLAY"
}

qova_start_wine() {
  export WINEPREFIX=${WINEPREFIX:-$QOVA_ROOT/.wine}
  export WINEARCH=win64
  export WINELOADER=/usr/lib/wine/wine64
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono or Gecko installers, and no prompts for them.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # Mesa's software rasteriser is the OpenGL driver behind Wine's opengl32.
  export LIBGL_ALWAYS_SOFTWARE=1
  export GALLIUM_DRIVER=llvmpipe

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    qova_log "creating the Wine prefix in $WINEPREFIX"
    "$WINELOADER" wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
  wineserver -p
  QOVA_STARTED_WINESERVER=1
  "$WINELOADER" cmd /c exit >/dev/null 2>&1 || true
}

qova_stop_services() {
  if [ -n "$QOVA_STARTED_WINESERVER" ]; then
    wineserver -k >/dev/null 2>&1 || true
    QOVA_STARTED_WINESERVER=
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
