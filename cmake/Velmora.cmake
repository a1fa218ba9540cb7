# Source discovery: a folder's .cpp files belong to the binary that owns the folder,
# so adding a unit never needs an edit here.
function(velmora_glob out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# tools/<name>/*.cpp builds the executable <name>, linked with the module's code.
# The target `programs` collects what `make run` runs: the module, the stand-ins and the tools.
function(velmora_add_tools)
  add_custom_target(programs)
  foreach(dep velmora velmora-portalcache velmora-host)
    if(TARGET ${dep})
      add_dependencies(programs ${dep})
    endif()
  endforeach()
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tools/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry})
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${entry}/*.cpp)
      if(srcs)
        get_filename_component(name ${entry} NAME)
        add_executable(${name} ${srcs})
        target_link_libraries(${name} PRIVATE velmora-objs)
        add_dependencies(programs ${name})
      endif()
    endif()
  endforeach()
endfunction()

include(GoogleTest)

# Registers a test program's tests with CTest. Each program keeps its special folders, registry
# hives and stores in a home of its own under the build, and never sees the user's: HOME itself
# points there too, and the home guard of tests/support fails a test that leaves anything in it.
# The wrapper runs CTest's listing of the tests the same way.
# With VELMORA_TESTS_BY_SUITE each test suite is one CTest entry instead (velmora_discover_suites).
function(velmora_discover_tests target name)
  set(emulator "/bin/sh;${CMAKE_SOURCE_DIR}/tests/support/test-home.sh;${CMAKE_BINARY_DIR}/test-root/${name}")
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  if(VELMORA_TESTS_BY_SUITE)
    velmora_discover_suites(${target} ${name} "${emulator}")
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# One CTest entry per test suite of a program, named PROGRAM:SUITE, each run with a filter naming
# the suite, so test-home.sh gives each suite a home of its own; the tests of a suite run one after
# another in it. Like gtest_discover_tests' PRE_TEST mode, CTest lists the suites anew whenever the
# program is newer than the list.
function(velmora_discover_suites target name emulator)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${base}.cmake\" OR NOT \"${base}.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\")\n"
    "    include(\"${CMAKE_SOURCE_DIR}/cmake/GTestSuites.cmake\")\n"
    "    velmora_list_suites([==[$<TARGET_FILE:${target}>]==] [==[${emulator}]==] [==[${name}]==]\n"
    "                        [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${base}.cmake]==])\n"
    "  endif()\n"
    "  include(\"${base}.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# The tests' and benches' support code, compiled once for every program that links it. The build's
# folders live in one generated unit only (BuildPaths), so no other object carries the clone's path
# and a second clone's build takes its objects from the compiler cache.
function(velmora_add_test_support)
  configure_file(${CMAKE_SOURCE_DIR}/tests/support/BuildPaths.cpp.in ${CMAKE_BINARY_DIR}/generated/BuildPaths.cpp @ONLY)
  file(GLOB_RECURSE support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  # The GoogleTest parts (the home guard, the picture comparisons) stay with the test programs.
  set(gtest_support ${support})
  list(FILTER gtest_support INCLUDE REGEX "/(HomeGuard|PictureCompare)\\.cpp$")
  list(FILTER support EXCLUDE REGEX "/(HomeGuard|PictureCompare)\\.cpp$")
  add_library(velmora-test-support OBJECT ${support} ${CMAKE_BINARY_DIR}/generated/BuildPaths.cpp)
  target_link_libraries(velmora-test-support PUBLIC velmora-objs)
  add_library(velmora-test-gtest-support OBJECT ${gtest_support})
  target_link_libraries(velmora-test-gtest-support PUBLIC velmora-objs GTest::gtest)
endfunction()

# tests/<folder>/**/*_test.cpp builds one GoogleTest program per folder; tests/support is shared.
function(velmora_add_tests)
  velmora_add_test_support()
  file(GLOB folders LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
  foreach(folder ${folders})
    get_filename_component(name ${folder} NAME)
    if(IS_DIRECTORY ${folder} AND NOT name STREQUAL "support" AND NOT name STREQUAL "fixtures")
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*_test.cpp)
      if(srcs)
        set(target ${name}_tests)
        add_executable(${target} ${srcs})
        target_link_libraries(${target} PRIVATE velmora-test-support velmora-test-gtest-support
          velmora-objs GTest::gtest GTest::gmock GTest::gtest_main)
        if(name STREQUAL "host" AND TARGET velmora-host-objs)
          target_link_libraries(${target} PRIVATE velmora-host-objs)
        endif()
        # The tools' tests damage stores behind the tools' backs.
        if(name STREQUAL "tools")
          target_link_libraries(${target} PRIVATE SQLite::SQLite3)
        endif()
        # The programs the tests run by path.
        foreach(dep velmora velmora-portalcache velmora-host velmora-demo velmora-portal velmora-s3 velmora-xml velmora-designlib
                    skinpack)
          if(TARGET ${dep})
            add_dependencies(${target} ${dep})
          endif()
        endforeach()
        velmora_discover_tests(${target} ${name})
      endif()
    endif()
  endforeach()
endfunction()

# bench/*.cpp: one Google Benchmark program each, built only by `make bench`.
function(velmora_add_benchmarks)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  add_custom_target(benches)
  if(NOT benchmark_FOUND)
    return()
  endif()
  # Benchmarks share the tests' support code (local servers, temporary folders).
  foreach(src ${srcs})
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} EXCLUDE_FROM_ALL ${src})
    target_link_libraries(bench_${name} PRIVATE velmora-test-support velmora-objs benchmark::benchmark)
    add_dependencies(benches bench_${name})
    # A bench may load the libraries by path, as the tests do.
    foreach(dep velmora velmora-portalcache)
      if(TARGET ${dep})
        add_dependencies(bench_${name} ${dep})
      endif()
    endforeach()
  endforeach()
endfunction()

# fuzz/<Name>_fuzz.cpp: a libFuzzer program each under VELMORA_FUZZ; otherwise the same
# sources are linked into fuzz_replay, which runs every committed corpus file as a test.
function(velmora_add_fuzzers)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  if(NOT srcs)
    return()
  endif()
  # Readers of the portal-cache stand-in that have a target of their own, outside the module.
  set(extra ${CMAKE_SOURCE_DIR}/portalcache/PortalContactsCondition.cpp)
  # The host stand-in's readers (its Quillmark containers and sheets) have targets too.
  set(hostobjs)
  if(TARGET velmora-host-objs)
    set(hostobjs velmora-host-objs)
  endif()
  if(VELMORA_FUZZ)
    # `make fuzz` builds this target alone: the fuzz programs and what they link.
    add_custom_target(fuzzers)
    foreach(src ${srcs})
      get_filename_component(name ${src} NAME_WE)
      add_executable(${name} ${src} ${extra})
      target_compile_definitions(${name} PRIVATE VELMORA_LIBFUZZER=1)
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${name} PRIVATE velmora-objs ${hostobjs})
      add_dependencies(fuzzers ${name})
    endforeach()
  else()
    add_executable(fuzz_replay ${srcs} ${extra} ${CMAKE_SOURCE_DIR}/fuzz/FuzzReplay.cpp)
    target_link_libraries(fuzz_replay PRIVATE velmora-test-support velmora-test-gtest-support velmora-objs ${hostobjs} GTest::gtest GTest::gtest_main)
    velmora_discover_tests(fuzz_replay fuzz)
  endif()
endfunction()
