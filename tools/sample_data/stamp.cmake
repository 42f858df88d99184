# Which data folder the build and the install may write over. The sample data
# generator's folder ends with the file sample_data.stamp, written last, holding the
# digest of what was written. A folder is written only while it is missing or still
# holds exactly what its stamp says; any other folder (the book's data, or a sample
# folder the user has changed) is the user's and is left as it is, with a note.

# The functions below keep the policies set here: a link is listed, never followed.
cmake_policy(PUSH)
cmake_policy(SET CMP0009 NEW)
set(QV_DATA_STAMP "sample_data.stamp")

# The digest of every file below `folder` but the stamp: the SHA-256 of the lines
# "<SHA-256 of the file>  <path below the folder>" in path order, as sha256sum prints
# them. Empty when the folder holds a link or a name CMake cannot keep in a list: the
# generator writes neither, so such a folder is not its own.
function(qv_data_digest folder out)
  set(${out} "" PARENT_SCOPE)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  list(REMOVE_ITEM entries "${QV_DATA_STAMP}")
  list(SORT entries)
  set(lines "")
  foreach(name IN LISTS entries)
    if(IS_SYMLINK "${folder}/${name}" OR NOT EXISTS "${folder}/${name}")
      return()
    endif()
    if(IS_DIRECTORY "${folder}/${name}")
      continue()
    endif()
    file(SHA256 "${folder}/${name}" hash)
    string(APPEND lines "${hash}  ${name}\n")
  endforeach()
  string(SHA256 digest "${lines}")
  set(${out} "${digest}" PARENT_SCOPE)
endfunction()

# TRUE in `out` when `folder` is missing or the generator's own, unchanged.
function(qv_data_folder_free folder out)
  set(${out} FALSE PARENT_SCOPE)
  if(IS_SYMLINK "${folder}")
    return()
  endif()
  if(NOT EXISTS "${folder}")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}/${QV_DATA_STAMP}" OR
     NOT EXISTS "${folder}/${QV_DATA_STAMP}" OR IS_DIRECTORY "${folder}/${QV_DATA_STAMP}")
    return()
  endif()
  file(STRINGS "${folder}/${QV_DATA_STAMP}" stamp REGEX "^sha256 [0-9a-f]+$" LIMIT_INPUT 4096)
  qv_data_digest("${folder}" digest)
  if(digest AND stamp STREQUAL "sha256 ${digest}")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Stamps a folder the generator has just written.
function(qv_data_stamp folder)
  qv_data_digest("${folder}" digest)
  file(WRITE "${folder}/${QV_DATA_STAMP}"
       "Sample data written by the build of Quorvane. The build and the install replace\n"
       "this folder only while its files have this digest; change anything and it is yours.\n"
       "sha256 ${digest}\n")
endfunction()

# The one line a build or an install prints when it leaves a folder alone.
function(qv_data_folder_note folder)
  message(STATUS "Sample data: ${folder} is not the generator's (no stamp, or changed since); "
                 "left as it is. Remove it to have the sample data written there.")
endfunction()

# For the install script: the build's data folder `source` into the prefix's
# `destination`, replacing only a folder that is missing or the generator's own.
function(qv_install_data_folder source destination)
  get_filename_component(name "${source}" NAME)
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${destination}/${name}")
  qv_data_folder_free("${target}" free)
  if(NOT free)
    qv_data_folder_note("${target}")
    return()
  endif()
  # What the generator left there before goes, so that no old file stays behind.
  file(REMOVE_RECURSE "${target}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE DIRECTORY
       FILES "${source}")
endfunction()

cmake_policy(POP)
