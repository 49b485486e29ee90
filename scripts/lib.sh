# shellcheck shell=bash
# Shared set-up for the project's commands: packages, the build, a private
# Wine prefix, one persistent wineserver and an Xvfb display with a window
# manager (one of each per test suite). Source it; it sources one file per
# job from scripts/lib/.
# Everything started here is stopped by qova_stop_services, which the
# commands run from an EXIT trap, so it also happens on failure.

QOVA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QOVA_BUILD_DIR=${QOVA_BUILD_DIR:-$QOVA_ROOT/build}

qova_log() { printf '[qova] %s\n' "$*" >&2; }

# Wine's loader needs the fixed address of its shared user data (0x7ffe0000)
# free. With address-space randomisation the loader's heap lands there about
# once in a few thousand starts, and that program then ends at once with exit
# code 1 ("failed to map the shared user data") and, under WINEDEBUG=-all, no
# output. Runs the calling script again with randomisation off, which every
# process it starts inherits.
qova_fix_address_layout() {
  local personality
  personality=$(cat /proc/self/personality 2>/dev/null) || return 0
  (( 0x$personality & 0x0040000 )) && return 0
  exec setarch "$(uname -m)" -R "$0" "$@"
}

for QOVA_JOB in services packages sources build display wine prefixes suite fuzz lint; do
  # shellcheck source=/dev/null
  source "$QOVA_ROOT/scripts/lib/$QOVA_JOB.sh"
done
unset QOVA_JOB
# shellcheck source=scripts/text-deps.sh
source "$QOVA_ROOT/scripts/text-deps.sh"
