# Cross-compiles for 64-bit Windows with the mingw-w64 posix-thread-model
# compilers and runs the resulting executables (tests, discovery) under Wine.
set(QOVA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QOVA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QOVA_MINGW_PREFIX}-g++-posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-cross.cmake)
