# cmake -DGROFF=<groff> -DSOURCE=<manual.ms> -DOUTPUT=<User_Manual.pdf> -DVERSION=<x.y.z>
#       -P manual_pdf.cmake
# Runs groff without a shell; writes a temporary file and renames it, so a failed
# run never leaves a broken manual behind.

get_filename_component(source_dir "${SOURCE}" DIRECTORY)
set(partial "${OUTPUT}.partial")
# gropdf stamps the document with this time instead of the clock.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1767225600
          "${GROFF}" -ms -t -k -Tpdf -dversion=${VERSION} -I "${source_dir}" "${SOURCE}"
  OUTPUT_FILE "${partial}"
  ERROR_VARIABLE messages
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "groff failed (${status}): ${messages}")
endif()
if(messages)
  message(WARNING "groff: ${messages}")
endif()
file(RENAME "${partial}" "${OUTPUT}")
