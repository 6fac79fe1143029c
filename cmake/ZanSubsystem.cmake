# One static library per subsystem directory; include paths start at src/.
function(zan_add_subsystem name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE zan_warnings ${A_PRIVATE_DEPS})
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
