# Builds the consumer project against this build of QOVA and runs it.
#   cmake -DMODE=package|subdirectory -DQOVA_SOURCE_DIR=... -DQOVA_BINARY_DIR=...
#         -DWORK_DIR=... -DTOOLCHAIN=... -DGENERATOR=... [-DCONFIG=...]
#         [-DEMULATOR=...] [-DOBJDUMP=...] -P RunConsumer.cmake
# package: installs QOVA into WORK_DIR/prefix first and finds it there.
# Everything under WORK_DIR is made afresh.
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()

set(configure_args -S ${QOVA_SOURCE_DIR}/tests/package/consumer -B ${WORK_DIR}/build -G ${GENERATOR}
                   -DQOVA_FROM=${MODE})
if(TOOLCHAIN)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
if(CONFIG)
  list(APPEND configure_args -DCMAKE_BUILD_TYPE=${CONFIG})
endif()

if(MODE STREQUAL "package")
  run(${CMAKE_COMMAND} --install ${QOVA_BINARY_DIR} --prefix ${WORK_DIR}/prefix ${config_args})
  # NOTE: a cross toolchain searches packages only below its root path, so
  # the package's folder is named directly, as a cross-compiling user would.
  list(APPEND configure_args -DQOVA_DIR=${WORK_DIR}/prefix/lib/cmake/QOVA)
elseif(MODE STREQUAL "subdirectory")
  list(APPEND configure_args -DQOVA_SOURCE_DIR=${QOVA_SOURCE_DIR})
else()
  message(FATAL_ERROR "MODE must be package or subdirectory")
endif()

run(${CMAKE_COMMAND} ${configure_args})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build --parallel 4 ${config_args})

file(GLOB_RECURSE program ${WORK_DIR}/build/consumer.exe)
if(NOT program)
  message(FATAL_ERROR "the consumer was not built")
endif()

# The program starts on a bare Windows: it imports no runtime DLLs.
if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE imports RESULT_VARIABLE status)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" dlls "${imports}")
  message(STATUS "imports: ${dlls}")
  string(REGEX MATCH "DLL Name: lib[^\r\n]+" runtime "${imports}")
  if(NOT status EQUAL 0 OR runtime)
    message(FATAL_ERROR "the consumer needs a runtime DLL: ${runtime}")
  endif()
endif()

run(${EMULATOR} ${program})
