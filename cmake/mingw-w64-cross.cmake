# The part the mingw-w64 toolchain files share; they set QOVA_MINGW_PREFIX
# (the target triple, x86_64-w64-mingw32 or i686-w64-mingw32) and include it.
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${QOVA_MINGW_PREFIX})

set(CMAKE_RC_COMPILER ${QOVA_MINGW_PREFIX}-windres)

# Libraries, headers and packages come from the target's folder only, never
# from the host's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${QOVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Installed with QOVA's package (lib/cmake/QOVA/toolchains), these files put
# that install's prefix among the roots, so find_package(QOVA) finds it with
# no QOVA_DIR.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../QOVAConfig.cmake)
  get_filename_component(QOVA_INSTALLED_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../../../.. ABSOLUTE)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QOVA_INSTALLED_PREFIX})
endif()

# 64-bit programs (tests, test discovery) run under Wine. The Debian wine
# launcher insists on a 32-bit Wine; the 64-bit loader is all that is needed.
# Nothing runs 32-bit programs: they are built only.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  find_program(QOVA_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
  if(QOVA_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QOVA_WINE64})
  endif()
endif()
