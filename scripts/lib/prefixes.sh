# shellcheck shell=bash
# A suite's further Wine prefixes, copied from the first, and the check of
# the disk they are written to.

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
QOVA_TEST_DISK_MB=4000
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
