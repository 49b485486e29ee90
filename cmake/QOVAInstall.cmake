# Install rules and the CMake package: the three libraries (and QOVA::text
# when it is built), the public headers (with the generated version header)
# under include/qova, lib/cmake/QOVA/QOVAConfig.cmake for find_package(QOVA)
# with the toolchain files beside it (lib/cmake/QOVA/toolchains), and
# lib/pkgconfig/qova-*.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QOVA_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QOVA)

# A single-configuration build folder holds one build type: an install asked
# for another (--config Debug of a Release folder) would put the Release
# libraries under the Debug names' package files, so it is refused first.
get_property(QOVA_MULTI_CONFIG GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(NOT QOVA_MULTI_CONFIG)
  install(CODE "
    if(CMAKE_INSTALL_CONFIG_NAME AND NOT CMAKE_INSTALL_CONFIG_NAME STREQUAL \"${CMAKE_BUILD_TYPE}\")
      message(FATAL_ERROR \"this build folder holds a ${CMAKE_BUILD_TYPE} build of QOVA, not \${CMAKE_INSTALL_CONFIG_NAME}: \"
                          \"install it with --config ${CMAKE_BUILD_TYPE}, or configure another folder with \"
                          \"-DCMAKE_BUILD_TYPE=\${CMAKE_INSTALL_CONFIG_NAME}\")
    endif()")
endif()

# A DLL build puts the DLLs under bin and their import libraries under lib.
install(TARGETS qova-system qova-window qova-graphics
        EXPORT QOVATargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The text library's headers say so ("Part of QOVA::text.", or the umbrella
# <qova/Text.hpp>); they are installed only with the library, so a program
# of an install without it fails at its #include, not at its link.
file(GLOB_RECURSE QOVA_PUBLIC_HEADERS RELATIVE ${PROJECT_SOURCE_DIR}/include CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/include/qova/*.hpp)
set(QOVA_TEXT_HEADERS qova/Text.hpp)
foreach(header ${QOVA_PUBLIC_HEADERS})
  file(STRINGS ${PROJECT_SOURCE_DIR}/include/${header} marker REGEX "Part of QOVA::text\\." LIMIT_COUNT 1)
  if(marker)
    list(APPEND QOVA_TEXT_HEADERS ${header})
  endif()
endforeach()
foreach(header ${QOVA_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  if(NOT header IN_LIST QOVA_TEXT_HEADERS)
    install(FILES ${PROJECT_SOURCE_DIR}/include/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
  elseif(TARGET qova-text)
    install(FILES ${PROJECT_SOURCE_DIR}/include/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder}
            COMPONENT text)
  endif()
endforeach()
install(FILES ${QOVA_GENERATED_INCLUDE_DIR}/qova/Config.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qova)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT QOVATargets NAMESPACE QOVA:: DESTINATION ${QOVA_PACKAGE_DIR})

# QOVA::text in an export of its own, read by the package only for a program
# that asks for the text component: the others then need neither FreeType nor
# HarfBuzz. The package finds them with the same file as QOVA's build.
if(TARGET qova-text)
  install(TARGETS qova-text EXPORT QOVATextTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT text
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT text RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT text)
  install(EXPORT QOVATextTargets NAMESPACE QOVA:: DESTINATION ${QOVA_PACKAGE_DIR} COMPONENT text)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/QOVATextDependencies.cmake DESTINATION ${QOVA_PACKAGE_DIR} COMPONENT text)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QOVAConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QOVAConfig.cmake
                              INSTALL_DESTINATION ${QOVA_PACKAGE_DIR})
# Before 1.0 a minor release may change the interface (0.2 changed behaviour
# and enumeration values), so a request is met only by its own minor version.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(QOVA_COMPATIBILITY SameMinorVersion)
else()
  set(QOVA_COMPATIBILITY SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QOVAConfigVersion.cmake
                                 COMPATIBILITY ${QOVA_COMPATIBILITY})
install(FILES ${PROJECT_BINARY_DIR}/QOVAConfig.cmake ${PROJECT_BINARY_DIR}/QOVAConfigVersion.cmake
        DESTINATION ${QOVA_PACKAGE_DIR})

# The toolchain files, so that a program cross-compiled against this install
# needs nothing from QOVA's sources.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-cross.cmake ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake
              ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686.cmake ${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64-x86_64.cmake
        DESTINATION ${QOVA_PACKAGE_DIR}/toolchains)

# pkg-config files, one per library, relocatable (paths from the file's own
# folder). A Debug install writes qova-<name>-d.pc beside the Release ones.
set(QOVA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QOVA_PC_PREFIX_FROM_PCFILEDIR /prefix/${QOVA_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" QOVA_PC_PREFIX_FROM_PCFILEDIR ${QOVA_PC_PREFIX_FROM_PCFILEDIR})
set(QOVA_PC_DEBUG_SUFFIX $<$<CONFIG:Debug>:-d>)

function(qova_pkgconfig_file module description requires)
  set(QOVA_PC_MODULE ${module})
  set(QOVA_PC_DESCRIPTION ${description})
  set(QOVA_PC_REQUIRES)
  if(requires)
    set(QOVA_PC_REQUIRES "Requires: qova-${requires}${QOVA_PC_DEBUG_SUFFIX} = ${PROJECT_VERSION}\n")
  endif()
  set(QOVA_PC_LIBS_PRIVATE)
  if(ARGN)
    list(JOIN ARGN " " libs)
    set(QOVA_PC_LIBS_PRIVATE "Libs.private: ${libs}")
  endif()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/qova.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/qova-${module}.pc.in @ONLY)
  set(output ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/qova-${module}${QOVA_PC_DEBUG_SUFFIX}.pc)
  file(GENERATE OUTPUT ${output} INPUT ${PROJECT_BINARY_DIR}/pkgconfig/qova-${module}.pc.in)
  install(FILES ${output} DESTINATION ${QOVA_PKGCONFIG_DIR})
endfunction()

qova_pkgconfig_file(system "QOVA system library: time, the error stream, mutexes, per-thread slots, UTF-32 strings" ""
                    -lwinmm ${CMAKE_THREAD_LIBS_INIT})
qova_pkgconfig_file(window "QOVA window library: OpenGL contexts, adopted windows, events, joysticks" system
                    -lopengl32 -lgdi32 -luser32 -lwinmm -ladvapi32 -limm32)
qova_pkgconfig_file(graphics "QOVA graphics library: render windows and textures, images, sprites, batches" window)
# The text library's dependencies are static archives too: HarfBuzz before
# FreeType, then ICU's common library before its data, all after the text
# library. Their own pkg-config files are not
# needed (HarfBuzz built from its amalgamation has none), so a program adds
# their folder with -L when it is not a standard one.
if(TARGET qova-text)
  qova_pkgconfig_file(text "QOVA text library: fonts with fallbacks, shaped and laid-out texts" graphics
                      -lharfbuzz -lfreetype -licuuc -licudata)
endif()
