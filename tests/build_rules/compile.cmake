# Compiles one source (syntax only) and checks the outcome: with EXPECT set, the compiler must
# refuse it with a message matching EXPECT; without, it must take it.
# Usage: cmake -DCXX=<compiler> -DSOURCE=<file> -DINCLUDE=<folder> [-DEXPECT=<regex>] -P this file
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE} ${SOURCE}
                RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT EXPECT)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SOURCE} does not compile:\n${errors}")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiles, but the build must refuse it (${EXPECT})")
elseif(NOT errors MATCHES "${EXPECT}")
  message(FATAL_ERROR "${SOURCE} is refused, but not for \"${EXPECT}\":\n${errors}")
endif()
