# cmake -DCOMPILER=c++ -DHEADER=folder/name.h -DEXPECT=found|missing
#       -DINCLUDES=dir;dir... -DWORK=dir -P check_include.cmake
# Preprocesses a source that includes HEADER with only INCLUDES on the
# include path: "found" must succeed, "missing" must fail on HEADER itself.
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/include.cpp "#include \"${HEADER}\"\n")
set(flags)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()
execute_process(COMMAND ${COMPILER} -std=c++20 -E -o /dev/null ${flags} ${WORK}/include.cpp
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(EXPECT STREQUAL "found" AND NOT status EQUAL 0)
  message(FATAL_ERROR "${HEADER} should be found:\n${errors}")
endif()
if(EXPECT STREQUAL "missing")
  string(FIND "${errors}" "${HEADER}: No such file or directory" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${HEADER} should not be found (status ${status}):\n${errors}")
  endif()
endif()
