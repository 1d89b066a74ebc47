# A GoogleTest executable as ctest sees it: SHARDS entries (default 2, one per core of a small
# machine), each running its share of the cases in one process. A process per case, as test
# discovery registers them, spent more time starting processes than running the cases.
# Run one case with the executable itself: <target> --gtest_filter=Suite.Case
function(qm_add_gtest target)
  cmake_parse_arguments(arg "" "SHARDS" "" ${ARGN})
  if(NOT arg_SHARDS)
    set(arg_SHARDS 2)
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${target}.shard${shard} COMMAND ${target})
    set_tests_properties(${target}.shard${shard} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
