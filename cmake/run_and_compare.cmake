# Runs a program and compares its standard output with an expected file.
#   cmake -DPROGRAM=path -DARGS="a|b" -DEXPECTED=file [-DEMULATOR="qemu|-L|dir"] -P run_and_compare.cmake
# EMULATOR, when given, runs the program (a cross build's).  Line ends are
# compared as line feeds: a Windows program's text output ends lines with
# carriage return and line feed.
string(REPLACE "|" ";" arguments "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} ${arguments}
  OUTPUT_VARIABLE actual RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}; output:\n${actual}")
endif()
string(REPLACE "\r\n" "\n" actual "${actual}")
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output of ${PROGRAM} differs from ${EXPECTED}:\n--- actual ---\n${actual}--- expected ---\n${expected}")
endif()
