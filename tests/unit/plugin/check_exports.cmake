# Fails unless the module's dynamic symbol table defines PlugInMain and nothing else.
execute_process(COMMAND nm -D --defined-only ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX REPLACE "[0-9a-fA-F]+ [A-Za-z] " "" names "${symbols}")
string(STRIP "${names}" names)
if(NOT names STREQUAL "PlugInMain")
  message(FATAL_ERROR "${MODULE} defines more than PlugInMain:\n${symbols}")
endif()
