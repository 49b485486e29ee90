#!/usr/bin/env bash
# Installs what is missing (Doxygen among it) and generates the API reference
# from the public headers: HTML in $QOVA_BUILD_DIR/docs/html. Fails on any
# Doxygen warning, among them a public class or function without a comment.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

qova_install_packages doxygen
# Configuring (not building) writes the version header qova/Config.hpp.
cmake -S "$QOVA_ROOT" -B "$QOVA_BUILD_DIR" \
  -DCMAKE_TOOLCHAIN_FILE="$QOVA_ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null

export QOVA_VERSION
QOVA_VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$QOVA_BUILD_DIR/CMakeCache.txt")
export QOVA_DOCS_OUTPUT=$QOVA_BUILD_DIR/docs
export QOVA_GENERATED_INCLUDE=$QOVA_BUILD_DIR/include
rm -rf "$QOVA_DOCS_OUTPUT"
mkdir -p "$QOVA_DOCS_OUTPUT"

cd "$QOVA_ROOT"
doxygen Doxyfile
echo "API reference: $QOVA_DOCS_OUTPUT/html/index.html"
