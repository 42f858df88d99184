# The install tree (cmake --install <build> --prefix P):
#   P/lib/quorvane/       the executable with its data root beside it
#                         (ch12_model_work/, app_icon.png, User_Manual.pdf)
#   P/bin/quorvane        a relative link to that executable; the data root is found
#                         from the executable's real path, so the link may live anywhere
#   P/share/applications/quorvane.desktop and the icon under P/share/icons/hicolor/
include(GNUInstallDirs)
set(QV_INSTALL_APPDIR "lib/quorvane")

if(TARGET quorvane AND TARGET sample_data_set)
  install(TARGETS quorvane RUNTIME DESTINATION "${QV_INSTALL_APPDIR}")
  # The data folder only where the prefix holds none or the generator's own (stamp.cmake).
  install(CODE "
    include(\"${CMAKE_SOURCE_DIR}/tools/sample_data/stamp.cmake\")
    qv_install_data_folder(\"${QV_OUTPUT_DIR}/ch12_model_work\" \"${QV_INSTALL_APPDIR}\")")
  install(FILES "${QV_OUTPUT_DIR}/app_icon.png" "${QV_OUTPUT_DIR}/User_Manual.pdf"
          DESTINATION "${QV_INSTALL_APPDIR}")
  install(FILES "${QV_OUTPUT_DIR}/app_icon.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
          RENAME quorvane.png)
  # The link and the desktop entry name the prefix given at install time, which
  # only the install script knows.
  install(CODE "
    set(QV_APP_EXECUTABLE \"${QV_INSTALL_APPDIR}/quorvane\")
    set(QV_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(QV_DESKTOP_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
    set(QV_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/cmake/quorvane.desktop.in\")
    set(QV_DESKTOP_WORK \"${CMAKE_BINARY_DIR}/quorvane.desktop\")")
  install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/install_desktop.cmake")
endif()
