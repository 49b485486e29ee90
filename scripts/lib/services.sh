# shellcheck shell=bash
# Everything the commands start, in one list, stopped in one place: each
# entry is a process (an Xvfb, the window manager, a desktop keeper) or the
# prefix of a wineserver, in the order they were started.

QOVA_STARTED=()

# qova_started_process <pid>, qova_started_server <prefix>: what to stop.
qova_started_process() { QOVA_STARTED+=("process:$1"); }
qova_started_server() { QOVA_STARTED+=("server:$1"); }

# Stops what was started, the last first: a prefix's desktop keeper before
# its server, the servers before the window manager and the display.
qova_stop_services() {
  local k entry
  for ((k = ${#QOVA_STARTED[@]} - 1; k >= 0; k--)); do
    entry=${QOVA_STARTED[k]}
    case $entry in
      process:*)
        kill "${entry#process:}" >/dev/null 2>&1 || true
        wait "${entry#process:}" 2>/dev/null || true
        ;;
      server:*) WINEPREFIX=${entry#server:} wineserver -k >/dev/null 2>&1 || true ;;
    esac
  done
  QOVA_STARTED=()
}

qova_start_services() {
  trap qova_stop_services EXIT
  qova_start_display && qova_start_wine
}
