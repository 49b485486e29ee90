# Install rules and the CMake package: the three libraries, the public headers
# (with the generated version header) under include/qova,
# lib/cmake/QOVA/QOVAConfig.cmake for find_package(QOVA) with the toolchain
# files beside it (lib/cmake/QOVA/toolchains), and lib/pkgconfig/qova-*.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QOVA_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QOVA)

install(TARGETS qova-system qova-window qova-graphics
        EXPORT QOVATargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/qova ${QOVA_GENERATED_INCLUDE_DIR}/qova
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.hpp")
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT QOVATargets NAMESPACE QOVA:: DESTINATION ${QOVA_PACKAGE_DIR})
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
                    -lopengl32 -lgdi32 -luser32 -lwinmm -ladvapi32)
qova_pkgconfig_file(graphics "QOVA graphics library: render windows and textures, images, sprites, batches" window)
