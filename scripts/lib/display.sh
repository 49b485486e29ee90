# shellcheck shell=bash
# The X display: the one given in DISPLAY, or an Xvfb of our own, and the
# window manager that answers Wine.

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
  local number tries xvfb
  for number in $(seq 99 160); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
    # Without the lock's descriptor, which would hold the lock for its life.
    # Without the 10-bit formats too (480 framebuffer configurations instead
    # of 840): Wine looks each configuration up among all of them, so every
    # OpenGL window and context it creates costs the square of their number.
    allow_rgb10_configs=false Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 \
      {QOVA_DISPLAY_LOCK}>&- &
    xvfb=$!
    tries=0
    while kill -0 "$xvfb" 2>/dev/null && [ $tries -lt 50 ]; do
      if DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$number"
        qova_started_process "$xvfb"
        qova_log "Xvfb running on $DISPLAY"
        return 0
      fi
      tries=$((tries + 1))
      sleep 0.1
    done
    kill "$xvfb" >/dev/null 2>&1 || true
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
  local ready tries=0 manager
  ready=$(mktemp)
  python3 "$QOVA_ROOT/scripts/window_manager.py" >"$ready" 2>&1 </dev/null &
  manager=$!
  until grep -q ready "$ready"; do
    if ! kill -0 "$manager" 2>/dev/null || [ $tries -ge 100 ]; then
      qova_log "no window manager of ours on $DISPLAY: $(cat "$ready")"
      kill "$manager" >/dev/null 2>&1 || true
      wait "$manager" 2>/dev/null || true
      rm -f "$ready"
      return 0
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  qova_started_process "$manager"
  rm -f "$ready"
}
