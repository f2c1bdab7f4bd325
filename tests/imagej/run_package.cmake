# The package's imagej/ folder as a user installs it: installs the build into a folder,
# copies imagej/ into a fresh ImageJ plugins folder with the simulator moved up beside
# the library, and runs a macro there in ImageJ -batch, printing its output.
#   cmake -DBUILD=DIR -DWORK=DIR -DMACRO=FILE -P run_package.cmake -- COMMAND...
# COMMAND is ImageJ's command line up to -batch, with -Dplugins.dir=WORK/imagej.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/installed
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "FAIL: installing ${BUILD} failed")
endif()
file(COPY ${WORK}/installed/imagej/ DESTINATION ${WORK}/imagej/plugins)
file(GLOB simulator ${WORK}/imagej/plugins/Quorvane/simulator/*)
file(COPY ${simulator} DESTINATION ${WORK}/imagej/plugins/Quorvane)
execute_process(COMMAND ${command} -batch ${MACRO}
  OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 150)
message("${output}")
