# shellcheck shell=bash
# FreeType, HarfBuzz and ICU for the text component, cross-built for 64-bit
# Windows from Debian's source packages. Sourced by lib.sh.
#
# The sources come through qova_fetch_source (a source list of our own with
# private apt state and cache folders, so the system's apt configuration is
# left alone). The
# libraries are built once into $QOVA_TEXT_DEPS_DIR (a prefix with include/
# and lib/), which the normal and the undefined-behaviour builds share:
# FreeType with its CMake build and every optional dependency off, HarfBuzz
# from its one-file amalgamation, ICU's common library (the bidirectional
# algorithm and the break iterators) compiled file by file with its data cut
# down to the break rules and dictionaries.

QOVA_TEXT_DEPS_DIR=${QOVA_TEXT_DEPS_DIR:-$QOVA_BUILD_DIR/text-deps}
# shellcheck disable=SC2034 # read by qova_install_packages (scripts/lib/packages.sh)
QOVA_TEXT_PACKAGES=(
  dpkg-dev xz-utils
  gcc libfreetype-dev
  libharfbuzz-bin python3
  icu-devtools unicode-data
  fonts-dejavu-core fonts-noto-core fonts-droid-fallback fonts-lohit-deva fonts-wqy-microhei
)

# The source packages, through the one Debian-source function of the scripts
# (scripts/lib/sources.sh).
qova_text_fetch_sources() {
  local name
  for name in "$@"; do
    qova_fetch_source "$name" "$QOVA_TEXT_DEPS_DIR/src" >/dev/null || return 1
  done
}

qova_text_build_freetype() {
  local source
  source=$(find "$QOVA_TEXT_DEPS_DIR/src" -maxdepth 1 -type d -name 'freetype-*' | head -n 1)
  cmake -S "$source" -B "$QOVA_TEXT_DEPS_DIR/build/freetype" \
    -DCMAKE_TOOLCHAIN_FILE="$QOVA_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$QOVA_TEXT_DEPS_DIR" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DCMAKE_C_FLAGS=-w >/dev/null
  cmake --build "$QOVA_TEXT_DEPS_DIR/build/freetype" --parallel "$(nproc)" >/dev/null
  cmake --install "$QOVA_TEXT_DEPS_DIR/build/freetype" >/dev/null
}

# HarfBuzz's own OpenType font functions are used, so it needs nothing else.
# Its one-file amalgamation (harfbuzz.cc, a list of includes) is cut into
# as many parts as there are cores (up to 8), compiled side by side. The
# largest files go first, each into the part that holds the fewest bytes so
# far (the largest, hb-ot-layout.cc, is the longest compile of the library);
# a part keeps its files in the amalgamation's order.
qova_text_build_harfbuzz() {
  local source out=$QOVA_TEXT_DEPS_DIR/build/harfbuzz parts file index=0 pids=() pid
  source=$(find "$QOVA_TEXT_DEPS_DIR/src" -maxdepth 1 -type d -name 'harfbuzz-*' | head -n 1)
  rm -rf "$out"
  mkdir -p "$out" "$QOVA_TEXT_DEPS_DIR/include/harfbuzz" "$QOVA_TEXT_DEPS_DIR/lib"
  parts=$(nproc)
  [ "$parts" -le 8 ] || parts=8
  while read -r file; do
    index=$((index + 1))
    printf '%s %s %s\n' "$index" "$(stat -c %s "$source/src/$file")" "$source/src/$file"
  done < <(sed -n 's/^#include "\(.*\.cc\)"$/\1/p' "$source/src/harfbuzz.cc") | sort -k2,2 -rn | awk -v parts="$parts" '{
    part = 0
    for (i = 1; i < parts; i++) if (bytes[i] < bytes[part]) part = i
    bytes[part] += $2
    print $1, part, $3
  }' | sort -k1,1 -n | while read -r index part file; do
    printf '#include "%s"\n' "$file" >>"$out/part-$part.cc"
  done
  for file in "$out"/part-*.cc; do
    x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -fno-exceptions -fno-rtti -w -c "$file" -o "${file%.cc}.o" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  rm -f "$QOVA_TEXT_DEPS_DIR/lib/libharfbuzz.a"
  x86_64-w64-mingw32-ar rcs "$QOVA_TEXT_DEPS_DIR/lib/libharfbuzz.a" "$out"/part-*.o
  cp "$source"/src/hb.h "$source"/src/hb-*.h "$QOVA_TEXT_DEPS_DIR/include/harfbuzz/"
}

# ICU's common library, compiled directly (its configure script is not
# needed for one library): every source file of source/common side by side.
# Debian's source carries only the prebuilt data package, which icupkg cuts
# down to the break rules and dictionaries the text component opens; genccode
# turns that into an object defining the data entry point (icudt<major>_dat)
# that the static library looks for. The items are taken as they are, so the
# rules for other locales and break kinds (sentence, title, loose lines) that
# the root bundle names are left out on purpose (--ignore-deps).
QOVA_ICU_DATA_ITEMS=(
  brkitr/root.res brkitr/res_index.res brkitr/char.brk brkitr/line.brk brkitr/word.brk
  brkitr/burmesedict.dict brkitr/cjdict.dict brkitr/khmerdict.dict brkitr/laodict.dict brkitr/thaidict.dict
)
qova_text_build_icu() {
  local source out=$QOVA_TEXT_DEPS_DIR/build/icu dat name
  source=$(find "$QOVA_TEXT_DEPS_DIR/src" -maxdepth 1 -type d -name 'icu-*' | head -n 1)/source
  rm -rf "$out"
  mkdir -p "$out/objects" "$out/items" "$QOVA_TEXT_DEPS_DIR/include" "$QOVA_TEXT_DEPS_DIR/lib"
  # shellcheck disable=SC2016 # expanded by the inner sh
  find "$source/common" -maxdepth 1 -name '*.cpp' -print0 | xargs -0 -P "$(nproc)" -I{} \
    sh -c 'x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -w -DU_COMMON_IMPLEMENTATION -DU_STATIC_IMPLEMENTATION \
           -I"$1" -c "$2" -o "$3/$(basename "$2" .cpp).o"' sh "$source/common" {} "$out/objects"
  rm -f "$QOVA_TEXT_DEPS_DIR/lib/libicuuc.a" "$QOVA_TEXT_DEPS_DIR/lib/libicudata.a"
  x86_64-w64-mingw32-ar rcs "$QOVA_TEXT_DEPS_DIR/lib/libicuuc.a" "$out"/objects/*.o

  dat=$(find "$source/data/in" -maxdepth 1 -name 'icudt*l.dat' | head -n 1)
  name=$(basename "$dat" .dat)
  printf '%s\n' "${QOVA_ICU_DATA_ITEMS[@]}" >"$out/items.txt"
  icupkg -d "$out/items" -x "$out/items.txt" "$dat"
  icupkg --ignore-deps -s "$out/items" -a "$out/items.txt" new "$out/$name.dat"
  genccode -q -e "${name%l}" -a gcc-mingw64 -d "$out" "$out/$name.dat"
  x86_64-w64-mingw32-gcc -c "$out/${name}_dat.S" -o "$out/${name}_dat.o"
  x86_64-w64-mingw32-ar rcs "$QOVA_TEXT_DEPS_DIR/lib/libicudata.a" "$out/${name}_dat.o"
  rm -rf "$QOVA_TEXT_DEPS_DIR/include/unicode"
  cp -r "$source/common/unicode" "$QOVA_TEXT_DEPS_DIR/include/"
}

# Builds what is missing, then prints the options that hand it to CMake.
# Builds that start side by side take turns on a lock: the first builds. ICU
# has a mark of its own, so a folder built before it gains only ICU.
qova_text_deps() {
  mkdir -p "$QOVA_TEXT_DEPS_DIR"
  (
    flock 9
    if [ ! -f "$QOVA_TEXT_DEPS_DIR/.built" ]; then
      qova_log "building FreeType and HarfBuzz in $QOVA_TEXT_DEPS_DIR"
      {
        qova_text_fetch_sources freetype harfbuzz
        qova_text_build_freetype &
        freetype=$!
        qova_text_build_harfbuzz
        wait "$freetype"
      } >&2
      touch "$QOVA_TEXT_DEPS_DIR/.built"
    fi
    if [ ! -f "$QOVA_TEXT_DEPS_DIR/.built-icu" ]; then
      qova_log "building ICU in $QOVA_TEXT_DEPS_DIR"
      {
        qova_text_fetch_sources icu
        qova_text_build_icu
      } >&2
      touch "$QOVA_TEXT_DEPS_DIR/.built-icu"
    fi
  ) 9>"$QOVA_TEXT_DEPS_DIR/.lock"
  echo "-DQOVA_TEXT=ON -DQOVA_TEXT_DEPS_DIR=$QOVA_TEXT_DEPS_DIR"
}
