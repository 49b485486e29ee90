# shellcheck shell=bash
# The cross build of the library (and of whatever the options ask for).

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
