# Fails when a CTest name does not say which case of a parameterised test
# it runs: a parameter shown as raw bytes ("72-byte object <A0-24 ...>") or
# a bare row number ("/0") instead of the row's name.
#   cmake -DBINARY_DIR=<build directory> -P CheckTestNames.cmake
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N --test-dir ${BINARY_DIR}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest -N failed: ${result}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(unreadable "")
foreach(line IN LISTS lines)
  if(line MATCHES "Test +#[0-9]+: " AND (line MATCHES "byte object" OR line MATCHES "GetParam" OR line MATCHES "/[0-9]+$"))
    string(APPEND unreadable "\n${line}")
  endif()
endforeach()
if(unreadable)
  message(FATAL_ERROR "Give these parameterised tests a name generator:${unreadable}")
endif()
