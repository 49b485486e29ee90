# Builds the consumer project against a build of QOVA and runs it.
#   cmake -DMODE=<mode> -DQOVA_SOURCE_DIR=... -DQOVA_BINARY_DIR=... -DWORK_DIR=...
#         -DBUILDS_DIR=... -DTOOLCHAIN=... -DGENERATOR=... [-DCONFIG=...] [-DEMULATOR=...]
#         [-DOBJDUMP=...] [-DCXX=...] [-DPKG_CONFIG=...] [-DTEXT_DEPS_DIR=...] -P RunConsumer.cmake
# Modes:
#   package       installs QOVA_BINARY_DIR, finds it through the installed
#                 toolchain file; refuses a 0.1 request and an unknown
#                 component; the consumer ships the runtime DLLs (nothing
#                 forces static runtimes on it); and the same program built
#                 through pkg-config --static; where QOVA was built with
#                 its text library (TEXT_DEPS_DIR names FreeType's and
#                 HarfBuzz's prefix), a program that draws a word through
#                 find_package(QOVA COMPONENTS text) and through
#                 pkg-config qova-text
#   subdirectory  the consumer adds QOVA's sources with add_subdirectory
#   clang         QOVA and the consumer built with clang, with the static
#                 runtime opt-in: the consumer imports no runtime DLL; built
#                 without the text library, the install has no text header
#                 and refuses the text component
#   buildtypes    Debug and Release installed into one prefix: each build
#                 type links the right one
#   dll           QOVA built as DLLs (QOVA_SHARED) and installed: the consumer
#                 imports them and runs, through find_package and pkg-config;
#                 and the plugin example's host runs two plugins that share
#                 the DLLs
#   i686          QOVA (without precompiled headers), its examples and the
#                 consumer built for 32-bit Windows (built, not run), and the
#                 package refuses a consumer of the other bitness both ways
# Everything under WORK_DIR is made afresh. The QOVA builds of the
# subdirectory, clang, buildtypes and i686 modes live in BUILDS_DIR and are
# kept between runs; builds of QOVA and of the consumer must write no warning.
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

# Runs a configure or build step and fails on its failure or on any
# compiler or linker warning it prints. on_failure names a folder to remove
# then, so that a kept build compiles everything again next time.
function(run_clean on_failure)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message("${output}")
  string(REGEX MATCHALL "[^\n]*[Ww]arning[^\n]*" warnings "${output}")
  if(NOT status EQUAL 0 OR warnings)
    if(on_failure)
      file(REMOVE_RECURSE ${on_failure})
    endif()
    list(JOIN ARGN " " command)
    list(JOIN warnings "\n" warnings)
    message(FATAL_ERROR "failed (${status}, warnings: ${warnings}): ${command}")
  endif()
endfunction()

# The compile jobs of this case's builds: its share of the machine (JOBS,
# set by tests/package/CMakeLists.txt), at a lower priority than the Wine
# tests beside it when NICE names the program that lowers it.
if(JOBS)
  set(cores ${JOBS})
else()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(build_command ${CMAKE_COMMAND} --build)
if(NICE)
  set(build_command ${NICE} -n 19 ${CMAKE_COMMAND} --build)
endif()

# Configures a build that is kept between runs, in folder build, with the
# configure step's arguments: once, and again from scratch when the
# arguments or the toolchain files changed (the cache keeps what they set).
function(configure_kept build)
  file(GLOB toolchains ${QOVA_SOURCE_DIR}/cmake/*mingw-w64*.cmake)
  set(stamp "${ARGN}")
  foreach(file ${toolchains})
    file(SHA1 ${file} hash)
    string(APPEND stamp " ${hash}")
  endforeach()
  if(EXISTS ${build}/qova-test-stamp.txt)
    file(READ ${build}/qova-test-stamp.txt previous)
  endif()
  if(NOT EXISTS ${build}/CMakeCache.txt OR NOT previous STREQUAL stamp)
    file(REMOVE_RECURSE ${build})
    run_clean(${build} ${CMAKE_COMMAND} -S ${ARGN} -B ${build} -G ${GENERATOR})
    file(WRITE ${build}/qova-test-stamp.txt "${stamp}")
  endif()
endfunction()

# Builds QOVA's libraries from its sources with a toolchain of its own, in
# the kept folder BUILDS_DIR/name. Further arguments go to the configure step.
function(build_qova name toolchain config)
  set(build ${BUILDS_DIR}/${name})
  configure_kept(${build} ${QOVA_SOURCE_DIR} -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=${config}
                 -DQOVA_BUILD_TESTS=OFF -DQOVA_BUILD_DEMO=OFF -DQOVA_BUILD_EXAMPLES=OFF -DQOVA_BUILD_DOCS=OFF ${ARGN})
  run_clean(${build} ${build_command} ${build} --parallel ${cores})
endfunction()

function(install_qova build prefix config)
  run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix} --config ${config})
endfunction()

# Configures consumer/ into WORK_DIR/name against the package in prefix, with
# the toolchain file of that name as QOVA installed it there.
function(configure_consumer name prefix toolchain)
  set(args -S ${QOVA_SOURCE_DIR}/tests/package/consumer -B ${WORK_DIR}/${name} -G ${GENERATOR}
           -DQOVA_FROM=package ${ARGN})
  if(toolchain)
    get_filename_component(file ${toolchain} NAME)
    list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${prefix}/lib/cmake/QOVA/toolchains/${file})
  else()
    list(APPEND args -DCMAKE_PREFIX_PATH=${prefix})
  endif()
  run_clean("" ${CMAKE_COMMAND} ${args})
endfunction()

# A configure of the consumer that must fail with a message holding text.
function(expect_refusal prefix toolchain text)
  get_filename_component(file ${toolchain} NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${QOVA_SOURCE_DIR}/tests/package/consumer -B ${WORK_DIR}/refused
                          -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${prefix}/lib/cmake/QOVA/toolchains/${file} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(REMOVE_RECURSE ${WORK_DIR}/refused)
  # CMake wraps its messages.
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  string(FIND "${output}" "${text}" found)
  if(status EQUAL 0 OR found EQUAL -1)
    message(FATAL_ERROR "expected the package to refuse (${ARGN}) with \"${text}\"; got (${status}):\n${output}")
  endif()
  message(STATUS "refused as expected (${ARGN}): ${text}")
endfunction()

function(build_consumer folder)
  run_clean("" ${build_command} ${folder} --parallel ${cores})
endfunction()

# Fails unless the program's imports of the compiler's runtime DLLs
# (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll) are as expected.
function(check_runtime_imports program expected)
  if(NOT OBJDUMP)
    return()
  endif()
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE imports RESULT_VARIABLE status)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" dlls "${imports}")
  message(STATUS "${program} imports: ${dlls}")
  string(REGEX MATCH "DLL Name: lib[^\r\n]+" runtime "${imports}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${program}")
  elseif(expected STREQUAL "none" AND runtime)
    message(FATAL_ERROR "${program} needs a runtime DLL: ${runtime}")
  elseif(expected STREQUAL "some" AND NOT runtime)
    message(FATAL_ERROR "${program} imports no runtime DLL: something forced static runtimes on it")
  endif()
endfunction()

# Runs a program with the compiler's runtime DLLs on Wine's search path, as a
# program that ships them beside it would find them.
function(run_program program)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" PATH)
  set(path ${ARG_PATH})
  if(CXX)
    foreach(dll libstdc++-6.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CXX} -print-file-name=${dll} OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
      get_filename_component(folder ${file} DIRECTORY)
      get_filename_component(folder ${folder} REALPATH)
      string(REPLACE "/" "\\" folder "Z:${folder}")
      list(APPEND path ${folder})
    endforeach()
  endif()
  list(JOIN path ";" path)
  set(ENV{WINEPATH} "${path}")
  run(${EMULATOR} ${program} ${ARG_UNPARSED_ARGUMENTS})
endfunction()

function(consumer_program folder result)
  file(GLOB_RECURSE program ${folder}/consumer.exe)
  if(NOT program)
    message(FATAL_ERROR "the consumer was not built in ${folder}")
  endif()
  set(${result} ${program} PARENT_SCOPE)
endfunction()

# The graphics library the configured build type of consumer WORK_DIR/name
# links must be named library.
function(expect_linked name type library)
  run(${CMAKE_COMMAND} -DCMAKE_BUILD_TYPE=${type} ${WORK_DIR}/${name})
  file(READ ${WORK_DIR}/${name}/linked-library.txt linked)
  get_filename_component(linked ${linked} NAME)
  if(NOT linked STREQUAL library)
    message(FATAL_ERROR "build type '${type}' links ${linked}, expected ${library}")
  endif()
  message(STATUS "build type '${type}' links ${linked}")
endfunction()

function(test_package)
  set(prefix ${WORK_DIR}/prefix)
  install_qova(${QOVA_BINARY_DIR} ${prefix} ${CONFIG})
  expect_refusal(${prefix} ${TOOLCHAIN} "compatible with requested version \"0.1\"" -DQOVA_REQUEST=0.1)
  expect_refusal(${prefix} ${TOOLCHAIN} "QOVA has no component named sound"
                 "-DQOVA_COMPONENTS=graphics\;sound")
  configure_consumer(build ${prefix} "${TOOLCHAIN}" -DCMAKE_BUILD_TYPE=${CONFIG})
  build_consumer(${WORK_DIR}/build)
  consumer_program(${WORK_DIR}/build program)
  check_runtime_imports(${program} some)
  run_program(${program})

  # pkg-config --static gives the whole link line, the Windows libraries
  # included; -static is the program's own choice of runtimes.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/lib/pkgconfig PKG_CONFIG_PATH=
                          ${PKG_CONFIG} --static --cflags --libs qova-graphics
                  OUTPUT_VARIABLE flags RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --static qova-graphics failed")
  endif()
  message(STATUS "pkg-config --static --cflags --libs qova-graphics: ${flags}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(program ${WORK_DIR}/consumer-pkgconfig.exe)
  run_clean("" ${CXX} -std=c++17 -Wall -Wextra ${QOVA_SOURCE_DIR}/tests/package/consumer/main.cpp -o ${program}
            ${flags} -static)
  check_runtime_imports(${program} none)
  run_program(${program})
  if(TEXT_DEPS_DIR)
    test_text_package(${prefix})
  endif()
endfunction()

# The pkg-config flags of module in the package at prefix, as a list.
function(pkg_config_flags prefix module result)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/lib/pkgconfig PKG_CONFIG_PATH=
                          ${PKG_CONFIG} --static --cflags --libs ${module}
                  OUTPUT_VARIABLE flags RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --static ${module} failed")
  endif()
  message(STATUS "pkg-config --static --cflags --libs ${module}: ${flags}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${result} ${flags} PARENT_SCOPE)
endfunction()

# The text library from the package: through find_package with the text
# component, and through pkg-config.
function(test_text_package prefix)
  set(font Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
  configure_consumer(text ${prefix} "${TOOLCHAIN}" -DCMAKE_BUILD_TYPE=${CONFIG} -DQOVA_COMPONENTS=text
                     -DQOVA_TEXT_DEPS_DIR=${TEXT_DEPS_DIR})
  build_consumer(${WORK_DIR}/text)
  file(GLOB_RECURSE program ${WORK_DIR}/text/consumer-text.exe)
  run_program(${program} ${font})

  pkg_config_flags(${prefix} qova-text flags)
  set(program ${WORK_DIR}/consumer-text-pkgconfig.exe)
  run_clean("" ${CXX} -std=c++17 -Wall -Wextra ${QOVA_SOURCE_DIR}/tests/package/consumer/text.cpp -o ${program}
            ${flags} -L${TEXT_DEPS_DIR}/lib -static)
  run_program(${program} ${font})
endfunction()

# QOVA is built inside the consumer's build, which is kept: the sources and
# the toolchain are those of the other cases' kept builds.
function(test_subdirectory)
  set(build ${BUILDS_DIR}/subdirectory)
  configure_kept(${build} ${QOVA_SOURCE_DIR}/tests/package/consumer -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
                 -DCMAKE_BUILD_TYPE=${CONFIG} -DQOVA_FROM=subdirectory -DQOVA_SOURCE_DIR=${QOVA_SOURCE_DIR})
  run_clean(${build} ${build_command} ${build} --parallel ${cores})
  consumer_program(${build} program)
  run_program(${program})
endfunction()

function(test_clang)
  set(toolchain ${QOVA_SOURCE_DIR}/cmake/clang-mingw-w64-x86_64.cmake)
  build_qova(clang ${toolchain} Release -DQOVA_MINGW_STATIC_RUNTIME=ON)
  install_qova(${BUILDS_DIR}/clang ${WORK_DIR}/prefix Release)
  # Built without the text library: its headers are not installed, and a
  # program that asks for it is told why it cannot have it.
  foreach(header qova/Text.hpp qova/graphics/Text.hpp qova/graphics/Font.hpp)
    if(EXISTS ${WORK_DIR}/prefix/include/${header})
      message(FATAL_ERROR "an install without the text library holds <${header}>")
    endif()
  endforeach()
  expect_refusal(${WORK_DIR}/prefix ${toolchain} "this install of QOVA was built without it" -DQOVA_COMPONENTS=text)
  configure_consumer(build ${WORK_DIR}/prefix ${toolchain} -DCMAKE_BUILD_TYPE=Release)
  build_consumer(${WORK_DIR}/build)
  consumer_program(${WORK_DIR}/build program)
  check_runtime_imports(${program} none)
  run_program(${program})
endfunction()

function(test_buildtypes)
  set(prefix ${WORK_DIR}/prefix)
  build_qova(debug ${TOOLCHAIN} Debug)
  install_qova(${BUILDS_DIR}/debug ${prefix} Debug)
  install_qova(${QOVA_BINARY_DIR} ${prefix} Release)
  configure_consumer(build ${prefix} "${TOOLCHAIN}" -DCMAKE_BUILD_TYPE=Debug)
  foreach(case "Debug=libqova-graphics-d.a" "Release=libqova-graphics.a" "RelWithDebInfo=libqova-graphics.a"
               "MinSizeRel=libqova-graphics.a" "=libqova-graphics.a")
    string(REPLACE "=" ";" case "${case}")
    list(GET case 0 type)
    list(GET case 1 library)
    expect_linked(build "${type}" ${library})
  endforeach()
  # The last type set, no type at all, links and runs.
  build_consumer(${WORK_DIR}/build)
  consumer_program(${WORK_DIR}/build program)
  run_program(${program})

  foreach(case "qova-graphics=-lqova-graphics -lqova-window" "qova-graphics-d=-lqova-graphics-d -lqova-window-d")
    string(REPLACE "=" ";" case "${case}")
    list(GET case 0 module)
    list(GET case 1 expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/lib/pkgconfig PKG_CONFIG_PATH=
                            ${PKG_CONFIG} --static --libs ${module}
                    OUTPUT_VARIABLE flags RESULT_VARIABLE status)
    string(FIND "${flags}" "${expected}" found)
    if(NOT status EQUAL 0 OR found EQUAL -1)
      message(FATAL_ERROR "pkg-config --static --libs ${module} gave '${flags}', expected '${expected}' in it")
    endif()
  endforeach()
endfunction()

function(test_i686)
  set(toolchain ${QOVA_SOURCE_DIR}/cmake/mingw-w64-i686.cmake)
  set(build ${BUILDS_DIR}/i686)
  # Without precompiled headers: every source must include what it uses.
  build_qova(i686 ${toolchain} Release -DQOVA_BUILD_EXAMPLES=ON -DQOVA_PRECOMPILE_HEADERS=OFF)
  install_qova(${build} ${WORK_DIR}/prefix Release)
  configure_consumer(build ${WORK_DIR}/prefix ${toolchain} -DCMAKE_BUILD_TYPE=Release)
  build_consumer(${WORK_DIR}/build)
  consumer_program(${WORK_DIR}/build program)
  message(STATUS "built ${program} (32-bit programs are not run here)")

  # A 64-bit consumer finds the 32-bit package, and a 32-bit one the 64-bit
  # package, through the toolchain files installed with each.
  expect_refusal(${WORK_DIR}/prefix ${TOOLCHAIN} "(32bit)")
  install_qova(${QOVA_BINARY_DIR} ${WORK_DIR}/prefix64 ${CONFIG})
  expect_refusal(${WORK_DIR}/prefix64 ${toolchain} "(64bit)")
endfunction()

# QOVA built as DLLs: the consumer imports qova-graphics.dll and runs with
# the installed DLLs and the runtimes' on its path, through find_package and
# through pkg-config.
function(test_dll)
  set(prefix ${WORK_DIR}/prefix)
  build_qova(dll ${TOOLCHAIN} Release -DQOVA_SHARED=ON -DQOVA_BUILD_EXAMPLES=ON)
  install_qova(${BUILDS_DIR}/dll ${prefix} Release)
  foreach(file bin/qova-system.dll bin/qova-window.dll bin/qova-graphics.dll lib/libqova-graphics.dll.a)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "the DLL build installed no ${file}")
    endif()
  endforeach()
  string(REPLACE "/" "\\" bin "Z:${prefix}/bin")

  configure_consumer(build ${prefix} "${TOOLCHAIN}" -DCMAKE_BUILD_TYPE=Release)
  build_consumer(${WORK_DIR}/build)
  consumer_program(${WORK_DIR}/build program)
  expect_import(${program} qova-graphics.dll)
  run_program(${program} PATH ${bin})

  pkg_config_flags(${prefix} qova-graphics flags)
  set(program ${WORK_DIR}/consumer-pkgconfig.exe)
  run_clean("" ${CXX} -std=c++17 -Wall -Wextra ${QOVA_SOURCE_DIR}/tests/package/consumer/main.cpp -o ${program}
            ${flags})
  expect_import(${program} qova-graphics.dll)
  run_program(${program} PATH ${bin})

  # The plugin example's host with two plugins that share one set of QOVA's
  # DLLs, loaded, drawn and unloaded twice.
  set(examples ${BUILDS_DIR}/dll/examples/plugin)
  foreach(plugin qova-example-plugin qova-example-plugin-b)
    expect_import(${examples}/${plugin}.dll qova-graphics.dll)
  endforeach()
  string(REPLACE "/" "\\" built "Z:${BUILDS_DIR}/dll/src")
  run_program(${examples}/qova-example-plugin-host.exe PATH ${built} --plugins 2 --cycles 2 --seconds 0.5)
endfunction()

# Fails unless program imports dll.
function(expect_import program dll)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE imports)
  string(FIND "${imports}" "DLL Name: ${dll}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${program} does not import ${dll}")
  endif()
endfunction()

# Two suites that share BUILDS_DIR run their cases side by side: the first
# to come has the mode's kept build to itself until it ends, and the other
# then finds it built.
if(NOT MODE STREQUAL package)
  file(MAKE_DIRECTORY ${BUILDS_DIR})
  file(LOCK ${BUILDS_DIR}/${MODE}.lock GUARD PROCESS TIMEOUT 900)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT CONFIG)
  set(CONFIG Release)
endif()
if(MODE MATCHES "^(package|subdirectory|clang|buildtypes|i686|dll)$")
  cmake_language(CALL test_${MODE})
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
