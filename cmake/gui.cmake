# The desktop window: a library of the window code, the program lorvane and its
# installation. Included by the top-level CMakeLists.txt once Qt 6 Widgets is found; its
# tests are with the others, in tests/.
include(GNUInstallDirs)

# The settings file's layer is plain C++, built and tested without Qt.
add_library(lorvane_settings STATIC
  ${PROJECT_SOURCE_DIR}/src/shell/window/profile.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/settings.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/settings_file${LORVANE_PLATFORM_SUFFIX}.cpp)
lorvane_target_defaults(lorvane_settings)
if(WIN32)
  # The folders made and the links followed as the batch's file layer does.
  target_link_libraries(lorvane_settings PUBLIC lorvane_batch)
endif()

add_library(lorvane_window STATIC
  ${PROJECT_SOURCE_DIR}/src/shell/window/batch_progress.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/browse_folder.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/destination_box.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/dialog_layout.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/dialog_units.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/dialogs.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/entry_list.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/main_dialog.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/native_path.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/preview_render.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/program.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/qt_dialogs.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/report_pane.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/results_model.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/running_batch.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/tab_preview.cpp)
lorvane_target_defaults(lorvane_window)
target_link_libraries(lorvane_window PUBLIC lorvane_settings lorvane_batch Qt6::Widgets)

add_executable(lorvane ${PROJECT_SOURCE_DIR}/app/window/main.cpp)
lorvane_target_defaults(lorvane)
target_link_libraries(lorvane PRIVATE lorvane_window)

if(WIN32)
  # A program of the desktop, with no console window of its own; its zip is made by
  # cmake/package_windows.cmake.
  set_target_properties(lorvane PROPERTIES WIN32_EXECUTABLE ON)
  return()
endif()

install(TARGETS lorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/window/lorvane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The file types the desktop entry names, which shared-mime-info does not know.
install(FILES ${PROJECT_SOURCE_DIR}/app/window/lorvane.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# The icon the desktop entry names, in the hicolor theme: the drawing, and the sizes
# scripts/icons renders from it.
set(LORVANE_ICONS ${PROJECT_SOURCE_DIR}/app/window/icons)
set(LORVANE_ICON_THEME ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${LORVANE_ICONS}/lorvane.svg DESTINATION ${LORVANE_ICON_THEME}/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${LORVANE_ICONS}/lorvane-${size}.png
    DESTINATION ${LORVANE_ICON_THEME}/${size}x${size}/apps RENAME lorvane.png)
endforeach()
