# Run by CTest before the tests (see velmora_discover_suites): lists a GoogleTest program's tests
# and writes one CTest entry per test suite, which runs the suite's tests in one process. The
# sanitizer run uses this: a process of its own for each of thousands of tests costs more there
# than the tests themselves.
#
# A last argument names the suites whose tests are an entry each instead, PROGRAM:SUITE.TEST (a
# parameterised test's instances one entry each; a parameterised suite is named without its
# instantiation's prefix), or is "*" for all of them. The arguments after it name the suites
# (named as those) whose entries share the run's S3 server, the server's folder, which
# VELMORA_SHARED_S3SERVER gives them, and the CTest fixture that starts it.
function(velmora_list_suites executable emulator name working_dir out)
  set(each_test "${ARGV5}")
  set(sharing "${ARGV6}")
  set(shared_folder "${ARGV7}")
  set(fixture "${ARGV8}")
  execute_process(COMMAND ${emulator} "${executable}" --gtest_list_tests
    WORKING_DIRECTORY "${working_dir}" OUTPUT_VARIABLE listing ERROR_VARIABLE errors
    RESULT_VARIABLE result TIMEOUT 600)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${executable} failed (${result}):\n${listing}\n${errors}")
  endif()
  # Only names are taken from the listing; characters CMake lists treat specially go first.
  string(REPLACE ";" " " listing "${listing}")
  string(REPLACE "[" " " listing "${listing}")
  string(REPLACE "]" " " listing "${listing}")
  set(command "")
  foreach(part ${emulator} "${executable}")
    string(APPEND command " [==[${part}]==]")
  endforeach()
  # A suite's line ends with "."; its tests follow, indented (a parameter's comment after them).
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(entries "")
  set(suite "")
  set(split OFF)
  foreach(line ${lines})
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "^.*/" "" plain "${suite}")
      # (list(FIND), not IN_LIST: CTest reads this file with no policies set.)
      list(FIND each_test "${suite}" named)
      list(FIND each_test "${plain}" named_plain)
      if(each_test STREQUAL "*" OR named GREATER -1 OR named_plain GREATER -1)
        set(split ON)
      else()
        set(split OFF)
        list(APPEND entries "${suite}.*")
      endif()
    elseif(split AND line MATCHES "^  ([A-Za-z0-9_/]+)" AND NOT suite STREQUAL "")
      list(APPEND entries "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(script "")
  foreach(filter ${entries})
    string(REGEX REPLACE "\\.\\*$" "" entry "${filter}")
    string(APPEND script
      "add_test([==[${name}:${entry}]==]${command} [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}:${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==])\n")
    string(REGEX REPLACE "\\..*$" "" suite "${entry}")
    string(REGEX REPLACE "^.*/" "" plain "${suite}")
    list(FIND sharing "${suite}" shares)
    list(FIND sharing "${plain}" shares_plain)
    if(shares GREATER -1 OR shares_plain GREATER -1)
      string(APPEND script
        "set_tests_properties([==[${name}:${entry}]==] PROPERTIES FIXTURES_REQUIRED [==[${fixture}]==]\n"
        "  ENVIRONMENT [==[VELMORA_SHARED_S3SERVER=${shared_folder}]==])\n")
    endif()
  endforeach()
  file(WRITE "${out}" "${script}")
endfunction()
