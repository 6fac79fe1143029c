# The standard headers that most of the program's sources include, precompiled: parsing them
# was a third of a source file's compile time in the checked build and close to half in the
# fuzz build. zan_core builds the header and the libraries compiled with the same flags take
# it; a library with flags of its own (definitions or options from a package it alone uses)
# says OWN_PCH and builds its own, since a header is only valid with the flags it was built with.
set(ZAN_STD_PCH <algorithm> <array> <climits> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <new> <string> <string_view> <utility> <vector>)

# One static library per subsystem directory; include paths start at src/.
function(zan_add_subsystem name)
  cmake_parse_arguments(A "OWN_PCH" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE zan_warnings ${A_PRIVATE_DEPS})
  if(name STREQUAL "zan_core" OR A_OWN_PCH)
    target_precompile_headers(${name} PRIVATE ${ZAN_STD_PCH})
  else()
    target_precompile_headers(${name} REUSE_FROM zan_core)
  endif()
endfunction()

# One unit-test executable per subsystem test directory. CTest runs each program whole, or in
# SHARDS parts through GoogleTest's own sharding for the long ones: most cases take far less
# than the start of a checked process, so a process per case would spend the suite's time in
# start-ups. --gtest_brief keeps the output of a failing program to its failures.
function(zan_add_unit_tests name)
  cmake_parse_arguments(A "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main zan_warnings)
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(i RANGE ${last})
    if(A_SHARDS EQUAL 1)
      set(test ${name})
    else()
      set(test ${name}.${i})
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${test} PROPERTIES LABELS unit TIMEOUT 1200
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()
