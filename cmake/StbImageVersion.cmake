# The one version of stb_image that the image loader's checks and rewrites
# are written for: they read files as that version's decoder does, so
# another version is a deliberate change, made with them reviewed.
set(QOVA_STB_IMAGE_VERSION 2.27)

# qova_check_stb_image_version(<header>): configuration fails unless the
# header is that version, or QOVA_STB_ANY_VERSION accepts another with a
# warning.
option(QOVA_STB_ANY_VERSION "Accept a stb_image.h of another version than the one QOVA's image checks are written for"
       OFF)
function(qova_check_stb_image_version header)
  file(STRINGS ${header} version_line LIMIT_COUNT 1 REGEX "stb_image - v[0-9.]+")
  string(REGEX MATCH "v[0-9.]+" version "${version_line}")
  if(version STREQUAL "v${QOVA_STB_IMAGE_VERSION}")
    return()
  endif()
  if(NOT version)
    set(version "of no known version")
  endif()
  set(why "QOVA's checks of image files are written against the parser of stb_image v${QOVA_STB_IMAGE_VERSION}")
  if(QOVA_STB_ANY_VERSION)
    message(WARNING "${header} is stb_image ${version}, accepted by QOVA_STB_ANY_VERSION; ${why}, and were not "
                    "verified against this one.")
    return()
  endif()
  message(FATAL_ERROR "${header} is stb_image ${version}, but QOVA needs v${QOVA_STB_IMAGE_VERSION}: ${why}. Set "
                      "STB_INCLUDE_DIR to a folder whose stb/stb_image.h is v${QOVA_STB_IMAGE_VERSION} (with "
                      "stb/stb_image_write.h beside it; Debian 12's libstb-dev has both), or configure with "
                      "-DQOVA_STB_ANY_VERSION=ON to use this one unverified.")
endfunction()

# qova_copy_stb_image(<header> <destination>): checks the header's version
# and writes it to <destination> with one line mended. Once its entropy-coded
# data has met a marker, the JPEG bit reader feeds zeros and its bit count
# may fall to -8 or below; the next refill then shifts that zero by 32 or
# more, which is undefined (though zero on every compiler). The mended line
# skips a zero byte's shift, which adds nothing, so every decode is the same.
function(qova_copy_stb_image header destination)
  qova_check_stb_image_version(${header})
  file(READ ${header} text)
  set(refill "      j->code_buffer |= b << (24 - j->code_bits);\n")
  set(mended "      if (b) j->code_buffer |= b << (24 - j->code_bits); // QOVA: a zero adds nothing\n")
  string(FIND "${text}" "${refill}" first)
  string(FIND "${text}" "${refill}" last REVERSE)
  if((first EQUAL -1 OR NOT first EQUAL last) AND QOVA_STB_ANY_VERSION)
    message(WARNING "${header}: the JPEG bit reader's refill line of v${QOVA_STB_IMAGE_VERSION} is not there once, "
                    "so it is used unmended.")
    configure_file(${header} ${destination} COPYONLY)
    return()
  elseif(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${header}: the JPEG bit reader's refill line is not there once; "
                        "cmake/StbImageVersion.cmake mends that line of v${QOVA_STB_IMAGE_VERSION}.")
  endif()
  string(REPLACE "${refill}" "${mended}" text "${text}")
  # Copied only when it changes, so that a new configuration rebuilds nothing.
  file(WRITE ${destination}.mended "${text}")
  configure_file(${destination}.mended ${destination} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()
