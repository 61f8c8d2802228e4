# Fails when BINARY loads libQt6Widgets (or any other Qt widget library), as
# ldd lists the shared libraries it loads.
execute_process(COMMAND ldd ${BINARY} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${BINARY} failed (${status})")
endif()
if(NOT libraries MATCHES "libmodbus")
  message(FATAL_ERROR "ldd listed no libmodbus for ${BINARY}; the check would prove nothing:\n${libraries}")
endif()
if(libraries MATCHES "libQt6Widgets|libQt6Gui")
  message(FATAL_ERROR "${BINARY} loads the window toolkit:\n${libraries}")
endif()
message(STATUS "${BINARY} loads no Qt Widgets")
