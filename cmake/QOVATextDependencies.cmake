# qova_find_text_dependencies(<REQUIRED|QUIET>): finds what QOVA::text links,
# HarfBuzz, FreeType and ICU's common library with its data, as the imported
# targets harfbuzz::harfbuzz, Freetype::Freetype, ICU::uc and ICU::data, and
# sets QOVA_TEXT_DEPENDENCIES_FOUND. QOVA's own build
# and the installed package (for a program that asks for the text component)
# both call it. QOVA_TEXT_DEPS_DIR, when set, is a prefix searched first;
# otherwise the usual find_package search applies (vcpkg, MSYS2, a system).
# The search paths are changed only inside the function, so a program's own
# stay as they were.
function(qova_find_text_dependencies mode)
  if(QOVA_TEXT_DEPS_DIR)
    list(PREPEND CMAKE_PREFIX_PATH ${QOVA_TEXT_DEPS_DIR})
    # A cross build searches only below its root folders; the prefix is one.
    if(CMAKE_CROSSCOMPILING)
      list(APPEND CMAKE_FIND_ROOT_PATH ${QOVA_TEXT_DEPS_DIR})
    endif()
  endif()

  find_package(Freetype ${mode})
  # HarfBuzz's own CMake package where it has one, its header and library otherwise.
  if(NOT TARGET harfbuzz::harfbuzz)
    find_package(harfbuzz CONFIG QUIET)
  endif()
  if(NOT TARGET harfbuzz::harfbuzz)
    find_path(QOVA_HARFBUZZ_INCLUDE_DIR hb.h PATH_SUFFIXES harfbuzz)
    find_library(QOVA_HARFBUZZ_LIBRARY harfbuzz)
    if(QOVA_HARFBUZZ_INCLUDE_DIR AND QOVA_HARFBUZZ_LIBRARY)
      add_library(harfbuzz::harfbuzz UNKNOWN IMPORTED)
      set_target_properties(harfbuzz::harfbuzz PROPERTIES IMPORTED_LOCATION ${QOVA_HARFBUZZ_LIBRARY}
                                                          INTERFACE_INCLUDE_DIRECTORIES ${QOVA_HARFBUZZ_INCLUDE_DIR})
    elseif(mode STREQUAL REQUIRED)
      message(FATAL_ERROR "HarfBuzz not found (hb.h and its library): install it, or set QOVA_TEXT_DEPS_DIR to "
                          "a prefix that holds include/harfbuzz/hb.h and lib/")
    endif()
  endif()

  # ICU's headers declare its functions as imported from a DLL on Windows
  # unless told the library is static: a MinGW archive that is not an import
  # library (.dll.a), or MSVC's static naming (sicuuc).
  find_package(ICU ${mode} COMPONENTS uc data)
  if(TARGET ICU::uc AND WIN32 AND (ICU_UC_LIBRARY MATCHES "/sicuuc[^/]*$" OR
                                   (ICU_UC_LIBRARY MATCHES "\\.a$" AND NOT ICU_UC_LIBRARY MATCHES "\\.dll\\.a$")))
    set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION)
  endif()

  if(TARGET Freetype::Freetype AND TARGET harfbuzz::harfbuzz AND TARGET ICU::uc AND TARGET ICU::data)
    set(QOVA_TEXT_DEPENDENCIES_FOUND TRUE PARENT_SCOPE)
  else()
    set(QOVA_TEXT_DEPENDENCIES_FOUND FALSE PARENT_SCOPE)
  endif()
endfunction()
