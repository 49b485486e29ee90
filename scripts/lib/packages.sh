# shellcheck shell=bash
# The Debian packages the commands need, installed when missing.

QOVA_PACKAGES=(
  cmake make ninja-build
  g++-mingw-w64-x86-64 g++-mingw-w64-i686-posix clang lld pkgconf
  wine wine64
  libgl1 libglx-mesa0 libgl1-mesa-dri
  xvfb xauth x11-utils libx11-6
  libstb-dev googletest
  imagemagick xdotool
  python3
  clang libclang-rt-dev
  shellcheck python3-pyflakes git
)


qova_install_packages() {
  local missing=() package
  for package in "${QOVA_PACKAGES[@]}" "${QOVA_TEXT_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  qova_log "installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
