#!/usr/bin/env bash
# Installs what is missing, builds the demo and runs it from the folder that
# holds its resources/.
#   scripts/demo.sh [SCREENSHOT.png]
# With a working display the window opens there and the demo runs until it is
# closed. Without one the demo runs on a private Xvfb for a few seconds: a
# screenshot of its window is saved as a PNG (by default in the build
# folder), the demo is closed through its Quit button, and the picture's path
# and the exit code are printed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qova_fix_address_layout "$@"

screenshot=$(realpath -m "${1:-$QOVA_BUILD_DIR/demo-screenshot.png}")
seconds=4

qova_install_packages
qova_build -DQOVA_BUILD_DEMO=ON
demo="$QOVA_BUILD_DIR/demo/qova-demo.exe"
if [ ! -f "$demo" ]; then
  qova_log "the demo was not built: $demo is missing"
  exit 1
fi

interactive=
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  interactive=1
fi
qova_start_services
cd "$QOVA_ROOT/demo"

if [ -n "$interactive" ]; then
  status=0
  "$WINELOADER" "$demo" || status=$?
  echo "exit code: $status"
  exit "$status"
fi

"$WINELOADER" "$demo" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; qova_stop_services' EXIT

# An ended child stays a zombie until it is waited for, which kill -0 cannot tell.
demo_running() {
  [ -r "/proc/$pid/stat" ] && [ "$(sed 's/.*) //' "/proc/$pid/stat" | cut -d' ' -f1)" != Z ]
}

mkdir -p "$(dirname "$screenshot")"
helper="$QOVA_ROOT/tests/demo/demowindow.py"
python3 "$helper" screenshot "$pid" "$screenshot" --settle "$seconds"
python3 "$helper" quit "$pid"

for _ in $(seq 600); do
  demo_running || break
  sleep 0.1
done
if demo_running; then
  qova_log "the demo did not end within 60 s of pressing Quit"
  exit 1
fi
status=0
wait "$pid" || status=$?
trap qova_stop_services EXIT
echo "screenshot: $screenshot"
echo "exit code: $status"
exit "$status"
