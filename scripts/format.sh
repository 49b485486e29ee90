#!/usr/bin/env bash
# Formats every C++ file of the project with the repository's .clang-format.
#   scripts/format.sh          rewrites the files in place
#   scripts/format.sh --check  changes nothing, lists the files that would
#                              change and fails if there is any
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

command -v clang-format >/dev/null || qova_install_packages clang-format

cd "$QOVA_ROOT"
# Tracked files only, so build folders and generated headers stay untouched.
mapfile -t files < <(git ls-files -- src include tests demo examples bench |
  grep -E '\.(cpp|hpp|h|inl)$')

if ! $check; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi

changed=0
for file in "${files[@]}"; do
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    echo "$file"
    changed=1
  fi
done
exit "$changed"
