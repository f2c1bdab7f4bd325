# Runs a macro in ImageJ with its windows (ImageJ -macro) and prints what the macro wrote
# to its result file, then ImageJ's own output, for the test's pass and fail patterns.
#   cmake -DRESULT=FILE -DMACRO=FILE -P run_gui.cmake -- COMMAND...
# COMMAND is ImageJ's command line up to -macro; the macro gets RESULT as its argument.
include(${CMAKE_CURRENT_LIST_DIR}/command_after_dashes.cmake)
file(REMOVE ${RESULT})
execute_process(COMMAND ${command} -macro ${MACRO} ${RESULT}
  OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 150 RESULT_VARIABLE status)
if(EXISTS ${RESULT})
  file(READ ${RESULT} result)
  message("${result}")
else()
  message("FAIL: the macro wrote no result (ImageJ: ${status})")
endif()
message("${output}")
