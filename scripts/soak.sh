#!/usr/bin/env bash
# Soak run: the demo for a long while on a private Xvfb display with the
# mouse moving over both panes and out of them, sampling the working set and
# the window count of the demo's thread (hidden windows included) at the
# start, every minute and at the end. Not a test: it prints its figures and
# fails only when the demo does not start, dies, or does not quit cleanly.
#   scripts/soak.sh [SECONDS]      default 600 (10 minutes)
# The samples are also written to $QOVA_BUILD_DIR/soak-samples.txt.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qova_fix_address_layout "$@"

duration=${1:-600}
interval=${QOVA_SOAK_INTERVAL:-60}
case "$duration" in
  '' | *[!0-9]*) qova_log "usage: scripts/soak.sh [SECONDS]"; exit 2 ;;
esac

qova_install_packages
qova_build -DQOVA_BUILD_DEMO=ON -DQOVA_BUILD_TESTS=ON
demo="$QOVA_BUILD_DIR/demo/qova-demo.exe"
probe="$QOVA_BUILD_DIR/tests/robustness/qova-soak-probe.exe"
for program in "$demo" "$probe"; do
  if [ ! -f "$program" ]; then
    qova_log "not built: $program"
    exit 1
  fi
done

# Always a private display, so that the mouse moves nowhere else.
unset DISPLAY
qova_start_services
samples="$QOVA_BUILD_DIR/soak-samples.txt"
: >"$samples"

cd "$QOVA_ROOT/demo"
"$WINELOADER" "$demo" &
pid=$!
mover=
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  if [ -n "$mover" ]; then kill "$mover" 2>/dev/null || true; fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  qova_stop_services
}
trap cleanup EXIT

demo_running() {
  [ -r "/proc/$pid/stat" ] && [ "$(sed 's/.*) //' "/proc/$pid/stat" | cut -d' ' -f1)" != Z ]
}

# The resident set of the Wine process, which is what Windows calls the
# working set; the probe's own figure comes from GetProcessMemoryInfo.
rss_kib() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0
}

sample() {
  local label=$1 line
  line=$("$WINELOADER" "$probe" sample 2>/dev/null | tr -d '\r') || line="probe failed"
  printf '%s t=%ss rss_kib=%s %s\n' "$label" "$SECONDS" "$(rss_kib)" "$line" | tee -a "$samples"
}

if ! "$WINELOADER" "$probe" wait 60 >/dev/null; then
  qova_log "the demo's window did not appear"
  exit 1
fi
window=$(xdotool search --sync --name '^QOVA Win32$' | head -n 1)
xdotool getwindowgeometry "$window" | tr -s ' \n' ' ' | sed 's/^/window: /; s/$/\n/' | tee -a "$samples"
sleep 5
SECONDS=0
sample start

# Circles through the left pane, the right pane and the gap and button
# outside them, so that every pass enters and leaves both panes. Positions
# are relative to the host window's X window (its client area starts a few
# pixels in, under Wine's own title bar).
(
  step=0
  while :; do
    case $((step % 4)) in
      0) x=$((40 + step % 260)); y=$((60 + (step * 7) % 380)) ;;
      1) x=$((360 + step % 260)); y=$((60 + (step * 5) % 380)) ;;
      2) x=330; y=$((60 + (step * 3) % 380)) ;;
      3) x=$((40 + (step * 11) % 560)); y=470 ;;
    esac
    xdotool mousemove --window "$window" "$x" "$y" 2>/dev/null || true
    step=$((step + 1))
    sleep 0.05
  done
) &
mover=$!

next=$interval
while [ "$SECONDS" -lt "$duration" ]; do
  if ! demo_running; then
    qova_log "the demo ended during the soak, after ${SECONDS} s"
    exit 1
  fi
  sleep 1
  if [ "$SECONDS" -ge "$next" ] && [ "$SECONDS" -lt "$duration" ]; then
    sample "t+${next}s"
    next=$((next + interval))
  fi
done
kill "$mover" 2>/dev/null || true
wait "$mover" 2>/dev/null || true
mover=
sleep 1
sample end

"$WINELOADER" "$probe" close >/dev/null
for _ in $(seq 300); do
  demo_running || break
  sleep 0.1
done
if demo_running; then
  qova_log "the demo did not end within 30 s of being closed"
  exit 1
fi
status=0
wait "$pid" || status=$?
echo "demo exit code: $status"

start_line=$(grep '^start ' "$samples")
end_line=$(grep '^end ' "$samples")
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }
echo "soak of ${duration} s: working set $(field workingset "$start_line") -> $(field workingset "$end_line") bytes," \
  "resident $(field rss_kib "$start_line") -> $(field rss_kib "$end_line") KiB," \
  "thread windows $(field windows "$start_line") -> $(field windows "$end_line")"
exit "$status"
