# Run by CTest before the tests (see velmora_discover_suites): lists a GoogleTest program's tests
# and writes one CTest entry per test suite, which runs the suite's tests in one process. The
# sanitizer run uses this: a process of its own for each of thousands of tests costs more there
# than the tests themselves.
#
# With a last argument ON, an entry per test instead, named PROGRAM:SUITE.TEST (a parameterised
# test's instances one entry each); a list made before there was that argument names none.
function(velmora_list_suites executable emulator name working_dir out)
  set(each_test "${ARGV5}")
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
  if(each_test)
    # A suite's line ends with "."; its tests follow, indented (a parameter's comment after them).
    string(REGEX MATCHALL "[^\n]+" lines "${listing}")
    set(entries "")
    set(suite "")
    foreach(line ${lines})
      if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  ([A-Za-z0-9_/]+)" AND NOT suite STREQUAL "")
        list(APPEND entries "${suite}.${CMAKE_MATCH_1}")
      endif()
    endforeach()
  else()
    string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." suites "${listing}")
    set(entries "")
    foreach(suite ${suites})
      string(STRIP "${suite}" suite)
      string(REGEX REPLACE "\\.$" "" suite "${suite}")
      list(APPEND entries "${suite}.*")
    endforeach()
  endif()
  set(script "")
  foreach(filter ${entries})
    string(REGEX REPLACE "\\.\\*$" "" entry "${filter}")
    string(APPEND script
      "add_test([==[${name}:${entry}]==]${command} [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}:${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==])\n")
  endforeach()
  file(WRITE "${out}" "${script}")
endfunction()
