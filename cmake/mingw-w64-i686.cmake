# Cross-compiles for 32-bit Windows with the mingw-w64 posix-thread-model
# compilers (Debian's g++-mingw-w64-i686-posix). Nothing here runs the
# programs: Wine on the build machine runs 64-bit ones only.
set(QOVA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QOVA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QOVA_MINGW_PREFIX}-g++-posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-cross.cmake)
