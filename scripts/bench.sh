#!/usr/bin/env bash
# Installs what is missing, builds the benchmark programs (the Windows ones
# with the cross toolchain, SDL2 for Windows from Debian's source package for
# the peer in the same process, the native SDL2 peer with the host compiler), runs
# them all under the same Wine, Xvfb and Mesa set-up as the tests and prints
# one table. Nothing here passes or fails on a figure.
#   scripts/bench.sh            the full run (about 7 minutes on 15 cores after the first build)
#   scripts/bench.sh --quick    fewer repetitions (about 2 minutes), for trying the programs out
# QOVA_BENCH_OUTPUT=<file> also keeps the raw result lines there, and
# QOVA_BENCH_PLOT=<file.png> puts the plot of time per sprite there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qova_fix_address_layout "$@"

QUICK=
[ "${1:-}" = "--quick" ] && QUICK=--quick

# Our own build folder and Wine prefix, apart from the tests'.
QOVA_BUILD_DIR=${QOVA_BENCH_BUILD_DIR:-$QOVA_ROOT/build-bench}
BIN=$QOVA_BUILD_DIR/bench
RESULTS=${QOVA_BENCH_OUTPUT:-$QOVA_BUILD_DIR/bench-results.txt}

# SDL2 for Windows, the peer that draws beside the library in one process:
# built once from Debian's source package, static, with its OpenGL renderer
# and without the subsystems the benchmark does not use.
build_sdl2() {
  local prefix=$1 source
  [ -f "$prefix/lib/libSDL2.a" ] && return 0
  source=$(qova_fetch_source libsdl2 "$QOVA_BUILD_DIR/sources")
  qova_log "building SDL2 for Windows in $prefix"
  cmake -S "$source" -B "$QOVA_BUILD_DIR/sdl2-build" \
    -DCMAKE_TOOLCHAIN_FILE="$QOVA_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_AUDIO=OFF -DSDL_HAPTIC=OFF -DSDL_JOYSTICK=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_DIRECTX=OFF -DSDL_RENDER_D3D=OFF -DSDL_VULKAN=OFF >/dev/null
  cmake --build "$QOVA_BUILD_DIR/sdl2-build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
  cmake --install "$QOVA_BUILD_DIR/sdl2-build" >/dev/null
}

qova_install_packages libsdl2-dev libgl-dev g++ procps dpkg-dev gnuplot-nox
build_sdl2 "$QOVA_BUILD_DIR/sdl2"
qova_log "building the Windows programs in $QOVA_BUILD_DIR"
qova_build -DQOVA_BUILD_BENCH=ON -DQOVA_BUILD_TESTS=OFF -DQOVA_BUILD_DEMO=ON \
  -DQOVA_BENCH_SDL2_PREFIX="$QOVA_BUILD_DIR/sdl2" >/dev/null
qova_log "building the native programs"
cmake -S "$QOVA_ROOT/bench/native" -B "$QOVA_BUILD_DIR/native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$QOVA_BUILD_DIR/native" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null

# Two 2048 x 2048 pictures for texture loading, made here rather than kept in git.
FIXTURES=$QOVA_BUILD_DIR/fixtures
CONVERT=/usr/bin/convert
[ -x "$CONVERT" ] || CONVERT=convert
mkdir -p "$FIXTURES"
if [ ! -s "$FIXTURES/image2048.jpg" ] || [ ! -s "$FIXTURES/image2048.png" ]; then
  qova_log "making the 2048 x 2048 JPEG and PNG"
  "$CONVERT" -seed 8 -size 2048x2048 plasma:fractal -blur 0x1 -quality 90 "$FIXTURES/image2048.jpg"
  "$CONVERT" "$FIXTURES/image2048.jpg" \( -size 2048x2048 gradient:white-black \) -alpha off \
    -compose CopyOpacity -composite "PNG32:$FIXTURES/image2048.png"
fi

qova_start_services
# No vertical sync anywhere: the programs switch it off themselves, and Mesa is told too.
export vblank_mode=0

: > "$RESULTS"
emit() { printf '%s\n' "$*" >> "$RESULTS"; }
run() { # <label> <command...>: its result lines go to the results, its errors to our error stream
  qova_log "running: $1"
  shift
  "$@" >> "$RESULTS"
}

emit "INFO|date|$(date -u '+%Y-%m-%d %H:%M UTC')"
emit "INFO|commit|$(git -C "$QOVA_ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)"
emit "INFO|CPU|$(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) logical CPUs"
emit "INFO|load average at start|$(cut -d' ' -f1-3 /proc/loadavg)"
emit "INFO|Wine|$("$WINELOADER" --version)"
emit "INFO|Mesa (Debian package)|$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo unknown)"
emit "INFO|display|Xvfb $DISPLAY, LIBGL_ALWAYS_SOFTWARE=$LIBGL_ALWAYS_SOFTWARE GALLIUM_DRIVER=$GALLIUM_DRIVER vblank_mode=0"
emit "INFO|vertical sync|off (library: Window switches it off; raw arms: wglSwapIntervalEXT(0); SDL: no PRESENTVSYNC)"
emit "INFO|LP_NUM_THREADS|0 for draw, texture and start-up costs; 4 for the demo frame rate and memory"
emit "INFO|arm order|a new shuffle every round (xorshift, seed ${QVB_ORDER_SEED:-0x9E3779B9}; QVB_ORDER_SEED changes it)"

# glibc's heap trimming gives memory back and takes it again between frames
# (page faults of about 15 % of a frame), so a ratio moved with whichever arm
# ran before: it is off for the whole run, and the batch's times are taken
# once more with the system's own setting to show what it changes. NOTE: a
# MALLOC_TOP_PAD_ as well stops the 64-bit Wine loader from starting when
# address-space randomisation is off, as here.
export MALLOC_TRIM_THRESHOLD_=$((1024 * 1024 * 1024))
emit "INFO|heap trimming|off (MALLOC_TRIM_THRESHOLD_=$MALLOC_TRIM_THRESHOLD_), but in the rows marked 'system heap trimming'"

run "sprite draw: calls, processor cost, time per sprite (Wine)" \
  env LP_NUM_THREADS=0 "$WINELOADER" "$BIN/bench-draw.exe" $QUICK
# The batch, render-texture and peer time arms again with llvmpipe
# rasterising on other threads, where the cost of submitting draws shows.
run "sprite batch, render texture and peer times, LP_NUM_THREADS=4 (Wine)" \
  env LP_NUM_THREADS=4 "$WINELOADER" "$BIN/bench-draw.exe" $QUICK --only t5p
run "the sprite batch's times with the system's heap trimming (Wine)" \
  env -u MALLOC_TRIM_THRESHOLD_ LP_NUM_THREADS=0 "$WINELOADER" "$BIN/bench-draw.exe" $QUICK --only t
run "texts against batch sprites, first use of a font (Wine)" \
  env LP_NUM_THREADS=0 "$WINELOADER" "$BIN/bench-text.exe" $QUICK /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
run "SDL2 peer and native R1 (native)" \
  env LP_NUM_THREADS=0 "$QOVA_BUILD_DIR/native/bench-native" $QUICK

BLOCKS=8
[ -n "$QUICK" ] && BLOCKS=2
(cd "$QOVA_ROOT/demo" && run "the demo's frame against a raw program (Wine)" \
  env LP_NUM_THREADS=4 "$WINELOADER" "$BIN/bench-frame.exe" compare resources/image1.jpg resources/image2.jpg 1.0 $BLOCKS)

run "the first frame after a resize (Wine)" \
  env LP_NUM_THREADS=0 "$WINELOADER" "$BIN/bench-resize.exe" $QUICK

run "the shape batch, 10,000 mixed shapes per frame (Wine)" \
  env LP_NUM_THREADS=0 "$WINELOADER" "$BIN/bench-shapes.exe" $QUICK

ROUNDS=9
[ -n "$QUICK" ] && ROUNDS=3
# A picture beyond the driver's texture limit, for the tiled texture.
if [ ! -s "$FIXTURES/image20000x12000.jpg" ]; then
  qova_log "making the 20000 x 12000 JPEG"
  "$WINELOADER" "$BIN/bench-texture.exe" --make-tiled "$FIXTURES/image20000x12000.jpg"
fi
run "texture loading, and a tiled texture beyond the driver's limit (Wine)" \
  env LP_NUM_THREADS=0 "$WINELOADER" "$BIN/bench-texture.exe" "$FIXTURES/image2048.jpg" "$FIXTURES/image2048.png" \
    "$FIXTURES/image20000x12000.jpg" $ROUNDS

STARTUPS=9
[ -n "$QUICK" ] && STARTUPS=3
(cd "$QOVA_ROOT/demo" && run "start-up to the first frame (Wine)" \
  env LP_NUM_THREADS=0 "$WINELOADER" "$BIN/bench-launch.exe" startup $STARTUPS . \
    "$BIN/bench-startup-lib.exe" "$BIN/bench-startup-raw.exe")

# Peak memory: the demo and the raw program run side by side for 10 s; Wine's
# figures come from the launcher, the resident and anonymous memory from /proc.
DEMO=$QOVA_BUILD_DIR/demo/qova-demo.exe
qova_log "running: peak memory of the demo and the raw program (Wine, 10 s)"
(cd "$QOVA_ROOT/demo" && LP_NUM_THREADS=4 "$WINELOADER" "$BIN/bench-launch.exe" memory 10 . "$DEMO" \
   "$BIN/bench-raw-demo.exe" > "$QOVA_BUILD_DIR/memory.txt") &
launcher=$!
sleep 10.7
for name in qova-demo.exe bench-raw-demo.exe; do
  # Ours only: the executable starts the command line and runs in our Wine prefix.
  pid=
  for candidate in $(pgrep -f "^[^ ]*$name" || true); do
    if tr '\0' '\n' < "/proc/$candidate/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      pid=$candidate
      break
    fi
  done
  if [ -z "$pid" ] || [ ! -r "/proc/$pid/status" ]; then continue; fi
  label=demo; [ "$name" = bench-raw-demo.exe ] && label="raw program"
  awk -v label="$label" '
    /^VmHWM:/   { printf "ROW|8 peak memory|%s: peak resident set (VmHWM)|%.1f|%.1f|%.1f|%.1f|MiB|1\n", label, $2/1024, $2/1024, $2/1024, $2/1024 }
    /^RssAnon:/ { printf "ROW|8 peak memory|%s: anonymous resident memory now (RssAnon)|%.1f|%.1f|%.1f|%.1f|MiB|1\n", label, $2/1024, $2/1024, $2/1024, $2/1024 }
  ' "/proc/$pid/status" >> "$RESULTS"
done
wait "$launcher" || true
grep -v '^PID|' "$QOVA_BUILD_DIR/memory.txt" >> "$RESULTS" || true

emit "INFO|load average at end|$(cut -d' ' -f1-3 /proc/loadavg)"
echo
awk -f "$QOVA_ROOT/bench/table.awk" "$RESULTS"

# The plot of time per sprite against N, from the same result lines.
PLOT=${QOVA_BENCH_PLOT:-$QOVA_BUILD_DIR/bench-sprites.png}
awk -f "$QOVA_ROOT/bench/plot.awk" "$RESULTS" > "$QOVA_BUILD_DIR/bench-sprites.dat"
gnuplot -e "data='$QOVA_BUILD_DIR/bench-sprites.dat'; output='$PLOT'" "$QOVA_ROOT/bench/plot.gp"
qova_log "plot of time per sprite: $PLOT"
