# Run by cmake --install after the files are copied: makes the link in bin and
# writes the desktop entry with the installed program's full path.

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# bin/quorvane -> ../lib/quorvane/quorvane
set(link "${root}/${QV_BINDIR}/quorvane")
file(RELATIVE_PATH target "${root}/${QV_BINDIR}" "${root}/${QV_APP_EXECUTABLE}")
file(MAKE_DIRECTORY "${root}/${QV_BINDIR}")
file(REMOVE "${link}")
message(STATUS "Installing: ${link} -> ${target}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")

# The Exec value: one quoted argument, with the escapes of the desktop entry
# format (quoted-argument escapes, then the string escape of the backslash, and
# %% for a literal percent sign).
set(exec "${CMAKE_INSTALL_PREFIX}/${QV_BINDIR}/quorvane")
string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
foreach(char "\"" "`" "$")
  string(REPLACE "${char}" "\\\\${char}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")
set(QV_DESKTOP_EXEC "\"${exec}\"")
configure_file("${QV_DESKTOP_TEMPLATE}" "${QV_DESKTOP_WORK}" @ONLY)
file(INSTALL "${QV_DESKTOP_WORK}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${QV_DESKTOP_DIR}")
