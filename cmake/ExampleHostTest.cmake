# The example host as a host's developer builds it: the build tree installed into a prefix of its
# own (WORK_DIR/prefix), examples/host configured with find_package(Zelmar) there, built and run
# with a registry file of its own; its run path holds full folders only. Run by ctest:
#   cmake -DBUILD_DIR=... -DEXAMPLE_DIR=... -DWORK_DIR=... -DCXX=... [-DCXX_FLAGS=...] -P ExampleHostTest.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
run("configuring the example" ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${CXX_FLAGS}")
run("building the example" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
include(${CMAKE_CURRENT_LIST_DIR}/RunPaths.cmake)
zelmar_check_run_paths(${WORK_DIR}/build/example_host)
# Twice: the first run registers EditActions from the installed folder, the second finds it there.
foreach(round first second)
  run("the example's ${round} run" ${CMAKE_COMMAND} -E env ZELMAR_REGISTRY=${WORK_DIR}/registry.tsv
      ${WORK_DIR}/build/example_host)
  if(NOT output STREQUAL "Language 1, command 7: Coller\n")
    message(FATAL_ERROR "the example's ${round} run printed: ${output}")
  endif()
endforeach()
file(READ ${WORK_DIR}/registry.tsv registry)
if(NOT registry MATCHES "ZelmarHtmlCtls.EditActions\t[^\t]+\t${WORK_DIR}/prefix/[^\n]*/zelmar/libEditActions.so\n")
  message(FATAL_ERROR "the registry names another library:\n${registry}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
