#!/usr/bin/env bash
# Installs what is missing (Doxygen among it) and generates the API reference
# from the public headers: HTML in $QOVA_BUILD_DIR/docs/html (the build's
# qova-docs-check target). Fails on any Doxygen warning, among them a public
# class or function without a comment.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

qova_install_packages doxygen
# Configuring finds Doxygen and writes the version header qova/Config.hpp;
# only the reference is built.
cmake -S "$QOVA_ROOT" -B "$QOVA_BUILD_DIR" \
  -DCMAKE_TOOLCHAIN_FILE="$QOVA_ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQOVA_BUILD_DOCS=ON >/dev/null
cmake --build "$QOVA_BUILD_DIR" --target qova-docs-check
echo "API reference: $QOVA_BUILD_DIR/docs/html/index.html"
