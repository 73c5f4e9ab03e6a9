# The run path of every program and shared library that the build makes (lib/, bin/, testlib/) and
# that it installs (into a prefix of its own, WORK_DIR/prefix) holds full folders only, or
# $ORIGIN-based ones (RunPaths.cmake). Run by ctest:
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P RunPathTest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/RunPaths.cmake)

file(GLOB built LIST_DIRECTORIES false ${BUILD_DIR}/lib/* ${BUILD_DIR}/bin/* ${BUILD_DIR}/testlib/*)
if(NOT built)
  message(FATAL_ERROR "nothing built in ${BUILD_DIR}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${err}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false ${WORK_DIR}/prefix/*)
zelmar_check_run_paths(${built} ${installed})
file(REMOVE_RECURSE ${WORK_DIR})
