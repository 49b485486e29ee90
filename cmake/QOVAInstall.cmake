# Install rules and the CMake package: the three libraries, the public headers
# (with the generated version header) under include/qova, and
# lib/cmake/QOVA/QOVAConfig.cmake for find_package(QOVA).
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
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QOVAConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QOVAConfig.cmake ${PROJECT_BINARY_DIR}/QOVAConfigVersion.cmake
        DESTINATION ${QOVA_PACKAGE_DIR})
