# Reads a vector file through OGR's ogrinfo and checks its geometry type,
# its feature count and, when given, a pattern of its field list.
#   cmake -DOGRINFO=ogrinfo -DFILE=x.shp -DGEOMETRY="Line String" -DFEATURES=3 [-DFIELDS=regex] -P check_layer.cmake
execute_process(COMMAND ${OGRINFO} -ro -al -so ${FILE}
  RESULT_VARIABLE status OUTPUT_VARIABLE summary ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "ogrinfo cannot read ${FILE} (status ${status}):\n${errors}")
endif()
foreach(pattern "Geometry: ${GEOMETRY}\n" "Feature Count: ${FEATURES}\n" "${FIELDS}")
  if(NOT summary MATCHES "${pattern}")
    message(FATAL_ERROR "${FILE} does not match '${pattern}':\n${summary}")
  endif()
endforeach()
