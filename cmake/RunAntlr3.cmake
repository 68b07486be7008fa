# Runs the antlr3 tool on one grammar: cmake -DANTLR3=<tool> -DGRAMMAR=<file.g> -DOUTPUT_DIR=<dir> -P RunAntlr3.cmake
# The tool's template notices about unused scope attributes are dropped; real errors fail the build.
file(MAKE_DIRECTORY ${OUTPUT_DIR})
# The tool runs for a second or two: the JVM's quick compiler alone and a single-threaded collector take half its
# CPU time off, which the optimising compiler and the parallel collector spend on a run that short.
set(ENV{JDK_JAVA_OPTIONS} "-XX:TieredStopAtLevel=1 -XX:+UseSerialGC")
execute_process(
  COMMAND ${ANTLR3} -o ${OUTPUT_DIR} ${GRAMMAR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
string(REGEX REPLACE "warning\\(24\\):[^\n]*template error[^\n]*\n?" "" output "${output}")
string(REGEX REPLACE "NOTE: Picked up JDK_JAVA_OPTIONS:[^\n]*\n?" "" output "${output}")
if(NOT output STREQUAL "")
  message("${output}")
endif()
if(NOT result EQUAL 0 OR output MATCHES "error\\(")
  message(FATAL_ERROR "antlr3 failed on ${GRAMMAR}")
endif()
