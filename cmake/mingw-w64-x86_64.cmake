# Cross-compiles for 64-bit Windows with the mingw-w64 posix-thread-model
# compilers and runs the resulting executables (tests, discovery) under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QOVA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QOVA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QOVA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QOVA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QOVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Debian wine launcher insists on a 32-bit Wine; the 64-bit loader is all we need.
find_program(QOVA_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(QOVA_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QOVA_WINE64})
endif()
