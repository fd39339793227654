# The desktop window: a library of the window code, the program lorvane, its tests and
# its installation. Included by the top-level CMakeLists.txt once Qt 6 Widgets is found.
include(GNUInstallDirs)

# The settings file's layer is plain C++, built and tested without Qt.
set(LORVANE_SETTINGS_SOURCES
  ${PROJECT_SOURCE_DIR}/src/shell/window/profile.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/window/settings.cpp)
add_library(lorvane_settings STATIC ${LORVANE_SETTINGS_SOURCES})
lorvane_target_defaults(lorvane_settings)

file(GLOB LORVANE_WINDOW_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/shell/window/*.cpp)
list(REMOVE_ITEM LORVANE_WINDOW_SOURCES ${LORVANE_SETTINGS_SOURCES})
add_library(lorvane_window STATIC ${LORVANE_WINDOW_SOURCES})
lorvane_target_defaults(lorvane_window)
target_link_libraries(lorvane_window PUBLIC lorvane_settings lorvane_batch Qt6::Widgets)

add_executable(lorvane ${PROJECT_SOURCE_DIR}/app/window/main.cpp)
lorvane_target_defaults(lorvane)
target_link_libraries(lorvane PRIVATE lorvane_window)

install(TARGETS lorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/window/lorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon the desktop entry names, in the hicolor theme: the drawing, and the sizes
# scripts/icons renders from it.
set(LORVANE_ICONS ${PROJECT_SOURCE_DIR}/app/window/icons)
set(LORVANE_ICON_THEME ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${LORVANE_ICONS}/lorvane.svg DESTINATION ${LORVANE_ICON_THEME}/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${LORVANE_ICONS}/lorvane-${size}.png
    DESTINATION ${LORVANE_ICON_THEME}/${size}x${size}/apps RENAME lorvane.png)
endforeach()

if(LORVANE_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)


  # The settings layer's tests, without Qt.
  set(LORVANE_SETTINGS_TESTS)
  foreach(source ${LORVANE_SETTINGS_SOURCES})
    get_filename_component(unit ${source} NAME_WE)
    set(test ${PROJECT_SOURCE_DIR}/tests/shell/window/${unit}_test.cpp)
    if(EXISTS ${test})
      list(APPEND LORVANE_SETTINGS_TESTS ${test})
    endif()
  endforeach()
  add_executable(lorvane_settings_tests ${LORVANE_SETTINGS_TESTS})
  lorvane_target_defaults(lorvane_settings_tests)
  target_link_libraries(lorvane_settings_tests PRIVATE lorvane_settings lorvane_test_support GTest::gtest_main)
  gtest_discover_tests(lorvane_settings_tests DISCOVERY_TIMEOUT 60)

  # The window's tests drive the real dialog on the offscreen platform.
  file(GLOB LORVANE_WINDOW_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/shell/window/*_test.cpp)
  list(REMOVE_ITEM LORVANE_WINDOW_TESTS ${LORVANE_SETTINGS_TESTS})
  find_package(Qt6 COMPONENTS Test REQUIRED)
  add_executable(lorvane_window_tests ${LORVANE_WINDOW_TESTS}
    ${PROJECT_SOURCE_DIR}/tests/shell/window/window_test_main.cpp)
  lorvane_target_defaults(lorvane_window_tests)
  target_link_libraries(lorvane_window_tests PRIVATE lorvane_window lorvane_test_support Qt6::Test GTest::gtest)
  # A dialog left open would wait for the user for ever: the time limit ends such a test.
  gtest_discover_tests(lorvane_window_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)

  # The installation: both programs and the desktop entry.
  file(GLOB LORVANE_WINDOW_APP_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/app/window/*_test.cpp)
  if(LORVANE_WINDOW_APP_TESTS)
    add_executable(lorvane_window_app_tests ${LORVANE_WINDOW_APP_TESTS})
    lorvane_target_defaults(lorvane_window_app_tests)
    target_link_libraries(lorvane_window_app_tests PRIVATE lorvane_test_support GTest::gtest_main)
    add_dependencies(lorvane_window_app_tests lorvane lorvane-cli)
    target_compile_definitions(lorvane_window_app_tests PRIVATE
      LORVANE_CMAKE="${CMAKE_COMMAND}" LORVANE_BUILD_DIR="${PROJECT_BINARY_DIR}"
      LORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(lorvane_window_app_tests DISCOVERY_TIMEOUT 60)
  endif()
endif()
