# Run by CTest before the tests (see velk_add_test_suites): lists a GoogleTest program's suites and writes the
# script that adds one CTest test for them all, or one per suite.
# CTest reads its scripts under the oldest policies, where a quoted word in if() that names a variable (program,
# suite) would stand for the variable's value.
cmake_policy(VERSION 3.25)

# A program whose suites run in one process may take its suites' time-outs added up, up to this: a hang still ends
# within the hour.
set(VELK_PROGRAM_TIMEOUT_CEILING 3600)

# velk_write_test_suites(<program> <script to write> <working folder> program|suite <time-out of a suite>
#   <properties> <environment> <launcher or ""> <the program's resource lock or ""> <suite=lock list or "">)
# A launcher, when given, starts each process (run-on-own-display.sh); the listing needs none.
function(velk_write_test_suites program script folder process timeout properties environment launcher lock
    suite_locks)
  if(NOT launcher STREQUAL "")
    set(launcher "[==[${launcher}]==] ")
  endif()
  execute_process(COMMAND "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${folder}"
    # A sanitizer build on a busy machine may take a while to start.
    TIMEOUT 300
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  set(text "")
  get_filename_component(name "${program}" NAME)
  if(NOT result EQUAL 0)
    # The failure shows as a failing test rather than as a suite that silently lost its tests.
    string(APPEND text "add_test([==[${name}_lists_its_tests]==] [==[${program}]==] --gtest_list_tests)\n"
      "set_tests_properties([==[${name}_lists_its_tests]==] PROPERTIES WORKING_DIRECTORY [==[${folder}]==] "
      "ENVIRONMENT [==[${environment}]==] TIMEOUT ${timeout} ${properties})\n")
    # The first line tells the next run to list the program again rather than read this failure.
    file(WRITE "${script}" "# The listing failed.\n${text}")
    return()
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites 0)
  set(all_locks ${lock})
  foreach(line IN LISTS lines)
    # A suite's line is its name and a dot, maybe followed by a comment (the type of a typed suite); its cases
    # are the indented lines below it.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      # Two programs may have suites of one name: the test is named after both.
      set(test "${name}/${suite}")
      set(locks ${lock})
      foreach(suite_lock IN LISTS suite_locks)
        if(suite_lock MATCHES "^([^=]+)=(.+)$" AND CMAKE_MATCH_1 STREQUAL suite)
          list(APPEND locks "${CMAKE_MATCH_2}")
        endif()
      endforeach()
      math(EXPR suites "${suites} + 1")
      list(APPEND all_locks ${locks})
      if(process STREQUAL "program")
        continue()
      endif()
      set(suite_properties "TIMEOUT ${timeout} ${properties}")
      if(locks)
        string(APPEND suite_properties " RESOURCE_LOCK [==[${locks}]==]")
      endif()
      string(APPEND text
        "add_test([==[${test}]==] ${launcher}[==[${program}]==] [==[--gtest_filter=${suite}.*]==] --gtest_also_run_disabled_tests)\n"
        "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${folder}]==] "
        "ENVIRONMENT [==[${environment}]==] ${suite_properties})\n")
    endif()
  endforeach()
  if(process STREQUAL "program" AND suites GREATER 0)
    math(EXPR program_timeout "${timeout} * ${suites}")
    if(program_timeout GREATER VELK_PROGRAM_TIMEOUT_CEILING)
      set(program_timeout ${VELK_PROGRAM_TIMEOUT_CEILING})
    endif()
    set(program_properties "TIMEOUT ${program_timeout} ${properties}")
    if(all_locks)
      list(REMOVE_DUPLICATES all_locks)
      string(APPEND program_properties " RESOURCE_LOCK [==[${all_locks}]==]")
    endif()
    string(APPEND text
      "add_test([==[${name}]==] ${launcher}[==[${program}]==] --gtest_also_run_disabled_tests)\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${folder}]==] "
      "ENVIRONMENT [==[${environment}]==] ${program_properties})\n")
  endif()
  file(WRITE "${script}" "${text}")
endfunction()
