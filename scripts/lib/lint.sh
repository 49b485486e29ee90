# shellcheck shell=bash
# The scripts' own checks: shellcheck over every shell script (following
# what they source), and the Python scripts compiled and checked by pyflakes.
# No warning passes.

qova_lint_scripts() {
  local python=()
  mapfile -t python < <(cd "$QOVA_ROOT" && git ls-files -- 'scripts/*.py' 'tests/*.py' 'bench/*.py' 2>/dev/null)
  # The compiled files go to a folder of their own, not beside the sources.
  (cd "$QOVA_ROOT" &&
    shellcheck -x -P SCRIPTDIR scripts/*.sh scripts/lib/*.sh .ci/run &&
    PYTHONPYCACHEPREFIX="$QOVA_BUILD_DIR/pycache" python3 -m py_compile "${python[@]}" &&
    pyflakes3 "${python[@]}") || {
    qova_log "the scripts' checks failed (above)"
    return 1
  }
  qova_log "scripts: shellcheck and pyflakes found nothing in $(find "$QOVA_ROOT/scripts" -name '*.sh' | wc -l) shell and ${#python[@]} Python scripts"
}
