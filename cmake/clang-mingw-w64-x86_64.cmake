# Cross-compiles for 64-bit Windows with Debian's clang and lld, on the C and
# C++ runtimes of the mingw-w64 posix-thread-model GCC (its libstdc++ and
# winpthread), and runs the executables under Wine.
set(QOVA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${QOVA_MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${QOVA_MINGW_PREFIX})
set(CMAKE_SYSROOT /usr/${QOVA_MINGW_PREFIX})
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-cross.cmake)

# NOTE: clang does not find Debian's GCC for this target by itself (its folder
# is named 12-posix, not a version), so the posix GCC is asked where its
# libstdc++ headers and libraries are.
execute_process(COMMAND ${QOVA_MINGW_PREFIX}-g++-posix -print-file-name=libstdc++.a
                OUTPUT_VARIABLE QOVA_MINGW_GCC_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${QOVA_MINGW_GCC_LIBSTDCXX}")
  message(FATAL_ERROR "clang for mingw-w64 uses the runtimes of ${QOVA_MINGW_PREFIX}-g++-posix, which was not found "
                      "(Debian: g++-mingw-w64-x86-64-posix)")
endif()
get_filename_component(QOVA_MINGW_GCC_DIR ${QOVA_MINGW_GCC_LIBSTDCXX} DIRECTORY)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${QOVA_MINGW_GCC_DIR}/include/c++
    ${QOVA_MINGW_GCC_DIR}/include/c++/${QOVA_MINGW_PREFIX}
    ${QOVA_MINGW_GCC_DIR}/include/c++/backward)

# GCC's libstdc++ keeps its thread-local variables (std::call_once's among
# them) in emulated TLS, so clang's code must reach them the same way.
set(CMAKE_C_FLAGS_INIT -femulated-tls)
set(CMAKE_CXX_FLAGS_INIT -femulated-tls)
# NOTE: GNU ld warns that clang's and GCC's copies of some libstdc++ type
# names differ in size; lld merges them silently.
# The posix GCC's libstdc++ and libgcc need winpthread in every program (the
# GCC driver always links it): -pthread puts it after them on the link line.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${QOVA_MINGW_GCC_DIR} -pthread")
endforeach()

