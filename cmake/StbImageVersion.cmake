# qova_check_stb_image_version(<header>): configuration fails unless the
# header is the version of stb_image that the image loader's checks and
# rewrites are written for: they read files as that version's decoder does,
# so another version is a deliberate change, made with them reviewed.
set(QOVA_STB_IMAGE_VERSION 2.27)

function(qova_check_stb_image_version header)
  file(STRINGS ${header} version_line LIMIT_COUNT 1 REGEX "stb_image - v[0-9.]+")
  string(REGEX MATCH "v[0-9.]+" version "${version_line}")
  if(NOT version STREQUAL "v${QOVA_STB_IMAGE_VERSION}")
    if(NOT version)
      set(version "of no known version")
    endif()
    message(FATAL_ERROR "${header} is stb_image ${version}; the image loader's checks are written for "
                        "v${QOVA_STB_IMAGE_VERSION}. Review src/graphics/image against the new version before "
                        "changing QOVA_STB_IMAGE_VERSION in cmake/StbImageVersion.cmake.")
  endif()
endfunction()
