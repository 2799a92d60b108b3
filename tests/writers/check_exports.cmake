# The TAB writer API keeps default visibility in the control's code, so that
# the shared library that links it whole exports it; the MapInfo interface
# under it stays hidden. Run with -DARCHIVE=<libzwriters.a>.
execute_process(COMMAND readelf -sW ${ARCHIVE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${ARCHIVE}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
foreach(name TAB_Initialize TAB_ClearData TAB_AddNewLine TAB_AddNewPoint TAB_AddNewVertex
             TAB_AddNewPolygon TAB_AddPolygonHole TAB_AddField TAB_WriteLinesFile
             TAB_WritePolygonsFile disp_int)
  set(found FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES " FUNC +GLOBAL +DEFAULT +[0-9]+ ${name}$")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${name} is not a defined function with default visibility")
  endif()
endforeach()
foreach(line IN LISTS lines)
  if(line MATCHES "mitab_c_" AND line MATCHES " FUNC " AND NOT line MATCHES " HIDDEN " AND NOT line MATCHES " UND ")
    message(FATAL_ERROR "visible MapInfo interface symbol: ${line}")
  endif()
endforeach()
