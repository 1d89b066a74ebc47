# Runs check_layers.cmake over a fixture tree that breaks a layer and passes only when the check
# fails with the expected complaint.
# Usage: cmake -DFIXTURE=<tree> -DCXX=<compiler> -DEXPECT=<regex> -P expect_broken.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DCXX=${CXX} -P
                        ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the layer check passed over ${FIXTURE}:\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "the layer check failed, but not with \"${EXPECT}\":\n${out}${err}")
endif()
message(STATUS "refused as expected: ${EXPECT}")
