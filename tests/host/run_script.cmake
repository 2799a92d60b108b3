# Runs one host script and checks its output and exit status.
#   cmake -DHOST=zarvo-host -DSCRIPT=x.zs -DEXPECTED=x.expected -DSTATUS=0 -P run_script.cmake
# Output that varies from run to run is checked by patterns instead:
# -DEXPECTED_OUTPUT=regex (must occur in the output), -DUNEXPECTED_OUTPUT=regex
# (must not), -DEXPECTED_ERROR=regex (must occur in standard error).
execute_process(COMMAND ${HOST} ${SCRIPT}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${output}\n${errors}")
endif()
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} expected)
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs from ${EXPECTED}:\n--- got ---\n${output}\n--- stderr ---\n${errors}")
  endif()
endif()
if(DEFINED EXPECTED_OUTPUT AND NOT output MATCHES "${EXPECTED_OUTPUT}")
  message(FATAL_ERROR "output lacks '${EXPECTED_OUTPUT}':\n${output}")
endif()
if(DEFINED UNEXPECTED_OUTPUT AND output MATCHES "${UNEXPECTED_OUTPUT}")
  message(FATAL_ERROR "output holds '${UNEXPECTED_OUTPUT}':\n${output}")
endif()
if(DEFINED EXPECTED_ERROR AND NOT errors MATCHES "${EXPECTED_ERROR}")
  message(FATAL_ERROR "standard error lacks '${EXPECTED_ERROR}':\n${errors}")
endif()
