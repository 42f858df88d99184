# The build's sample data step: runs the generator into a staging folder beside the
# data root, stamps what it wrote, then moves it into place, so that the data folder
# is whole or missing, never half written. A data folder that is not the generator's
# own is left as it is; the icon is always written.
# Usage: cmake -DGENERATOR=<sample_data tool> -DBASE=<data root> -P write_data_set.cmake
include("${CMAKE_CURRENT_LIST_DIR}/stamp.cmake")

set(work "${BASE}/ch12_model_work")
set(staging "${BASE}/.sample_data.new")
file(REMOVE_RECURSE "${staging}")
execute_process(COMMAND "${GENERATOR}" "${staging}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE_RECURSE "${staging}")
  message(FATAL_ERROR "The sample data generator failed (${status}).")
endif()
qv_data_stamp("${staging}/ch12_model_work")
file(RENAME "${staging}/app_icon.png" "${BASE}/app_icon.png")

qv_data_folder_free("${work}" free)
if(free)
  if(EXISTS "${work}")
    file(RENAME "${work}" "${staging}/old")
  endif()
  file(RENAME "${staging}/ch12_model_work" "${work}")
else()
  qv_data_folder_note("${work}")
endif()
file(REMOVE_RECURSE "${staging}")
