# Run by CTest before the tests (see velmora_discover_suites): lists a GoogleTest program's tests
# and writes one CTest entry per test suite, which runs the suite's tests in one process. The
# sanitizer run uses this: a process of its own for each of thousands of tests costs more there
# than the tests themselves.
function(velmora_list_suites executable emulator name working_dir out)
  execute_process(COMMAND ${emulator} "${executable}" --gtest_list_tests
    WORKING_DIRECTORY "${working_dir}" OUTPUT_VARIABLE listing ERROR_VARIABLE errors
    RESULT_VARIABLE result TIMEOUT 600)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${executable} failed (${result}):\n${listing}\n${errors}")
  endif()
  # Only suite names are taken from the listing; characters CMake lists treat specially go first.
  string(REPLACE ";" " " listing "${listing}")
  string(REPLACE "[" " " listing "${listing}")
  string(REPLACE "]" " " listing "${listing}")
  string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." suites "${listing}")
  set(command "")
  foreach(part ${emulator} "${executable}")
    string(APPEND command " [==[${part}]==]")
  endforeach()
  set(script "")
  foreach(suite ${suites})
    string(STRIP "${suite}" suite)
    string(REGEX REPLACE "\\.$" "" suite "${suite}")
    string(APPEND script
      "add_test([==[${name}:${suite}]==]${command} [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}:${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==])\n")
  endforeach()
  file(WRITE "${out}" "${script}")
endfunction()
