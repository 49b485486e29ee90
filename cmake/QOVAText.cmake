# Finds FreeType and HarfBuzz for QOVA::text and names them QOVA::Freetype and
# QOVA::HarfBuzz. QOVA_TEXT_DEPS_DIR, when set, is a prefix searched first;
# otherwise the usual find_package search applies (vcpkg, MSYS2, a system).
if(QOVA_TEXT_DEPS_DIR)
  list(PREPEND CMAKE_PREFIX_PATH ${QOVA_TEXT_DEPS_DIR})
  # A cross build searches only below its root folders; the prefix is one.
  if(CMAKE_CROSSCOMPILING)
    list(APPEND CMAKE_FIND_ROOT_PATH ${QOVA_TEXT_DEPS_DIR})
  endif()
endif()

find_package(Freetype REQUIRED)
add_library(QOVA::Freetype ALIAS Freetype::Freetype)

# HarfBuzz's own CMake package where it has one, its header and library otherwise.
find_package(harfbuzz CONFIG QUIET)
if(TARGET harfbuzz::harfbuzz)
  add_library(QOVA::HarfBuzz ALIAS harfbuzz::harfbuzz)
else()
  find_path(QOVA_HARFBUZZ_INCLUDE_DIR hb.h PATH_SUFFIXES harfbuzz REQUIRED)
  find_library(QOVA_HARFBUZZ_LIBRARY harfbuzz REQUIRED)
  add_library(qova-harfbuzz INTERFACE)
  target_include_directories(qova-harfbuzz SYSTEM INTERFACE ${QOVA_HARFBUZZ_INCLUDE_DIR})
  target_link_libraries(qova-harfbuzz INTERFACE ${QOVA_HARFBUZZ_LIBRARY})
  add_library(QOVA::HarfBuzz ALIAS qova-harfbuzz)
endif()
