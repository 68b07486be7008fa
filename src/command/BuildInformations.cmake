# Writes the build-information resource: "major;minor;build;revision;". The build number is the commit count
# (five digits) and the revision the commit's 12-digit hash; outside a git checkout both are zeros.
# Inputs: SOURCE_DIR, OUTPUT, MAJOR, MINOR. The file is rewritten only when its text changes.
set(build "00000")
set(revision "000000000000")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE count RESULT_VARIABLE count_failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE hash RESULT_VARIABLE hash_failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT count_failed AND NOT hash_failed AND count MATCHES "^[0-9]+$")
    string(LENGTH "${count}" digits)
    while(digits LESS 5)
      string(PREPEND count "0")
      math(EXPR digits "${digits} + 1")
    endwhile()
    set(build "${count}")
    set(revision "${hash}")
  endif()
endif()
set(text "${MAJOR};${MINOR};${build};${revision};")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT "${previous}" STREQUAL "${text}")
  file(WRITE "${OUTPUT}" "${text}")
endif()
