# Finds FreeType, HarfBuzz and ICU for QOVA::text (cmake/QOVATextDependencies.cmake,
# which the package installs for programs that ask for the text component).
include(${CMAKE_CURRENT_LIST_DIR}/QOVATextDependencies.cmake)
qova_find_text_dependencies(REQUIRED)
