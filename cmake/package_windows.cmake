# The Windows zip: `cpack -G ZIP` in a Windows build tree (scripts/build-windows) makes
# lorvane-cli-VERSION-win64.zip with lorvane-cli.exe, the README and the manual page as
# plain text, since Windows has no man; in a build with the window, lorvane-VERSION-win64.zip
# with the window as well. Included by the top-level CMakeLists.txt after the
# programs.
set(LORVANE_MAN_PAGE ${PROJECT_SOURCE_DIR}/app/cli/lorvane-cli.1)
find_program(LORVANE_GROFF groff)
if(LORVANE_GROFF)
  # Plain characters, without the overstrikes of bold and underlining.
  set(LORVANE_MAN_TEXT ${PROJECT_BINARY_DIR}/man/lorvane-cli.txt)
  add_custom_command(OUTPUT ${LORVANE_MAN_TEXT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${LORVANE_GROFF} -mandoc -Tutf8 -P-c -P-b -P-u -rLL=78n ${LORVANE_MAN_PAGE}
            > ${LORVANE_MAN_TEXT}
    DEPENDS ${LORVANE_MAN_PAGE} VERBATIM)
  add_custom_target(lorvane_man_text ALL DEPENDS ${LORVANE_MAN_TEXT})
  install(FILES ${LORVANE_MAN_TEXT} DESTINATION .)
else()
  message(WARNING "groff not found: the zip holds the manual page's source")
  install(FILES ${LORVANE_MAN_PAGE} DESTINATION .)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

if(TARGET lorvane)
  # The window's zip, lorvane-VERSION-win64.zip, holds lorvane.exe too, with the Qt DLLs
  # and plugins it needs beside it (the plugins in the folders Qt looks for them in beside
  # the program), the runtime DLLs they need, Qt's licence and the text that says how to
  # get the very source of that Qt (both put in Qt's folder by scripts/build-windows).
  install(TARGETS lorvane RUNTIME DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
    DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  # Qt's DLLs have the C++ runtime linked in (the toolchain file's -static-libgcc and
  # -static-libstdc++), all but the POSIX threads of mingw-w64.
  find_file(LORVANE_WINPTHREAD_DLL libwinpthread-1.dll
    PATHS /usr/${LORVANE_MINGW_TRIPLET}/lib /usr/${LORVANE_MINGW_TRIPLET}/bin
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(LORVANE_WINPTHREAD_DLL)
    install(FILES ${LORVANE_WINPTHREAD_DLL} DESTINATION .)
  else()
    message(WARNING "libwinpthread-1.dll not found: the window's zip lacks it")
  endif()
  foreach(notice LICENSE.LGPL-3.0.txt LICENSE.GPL-3.0.txt lorvane-qt-source.txt)
    if(EXISTS ${QT6_INSTALL_PREFIX}/${notice})
      string(REPLACE "lorvane-qt-source" "SOURCE" shown ${notice})
      install(FILES ${QT6_INSTALL_PREFIX}/${notice} DESTINATION . RENAME Qt-${shown})
    else()
      message(WARNING "${QT6_INSTALL_PREFIX}/${notice} not found: the window's zip lacks it")
    endif()
  endforeach()
  set(LORVANE_ZIP_NAME lorvane)
else()
  set(LORVANE_ZIP_NAME lorvane-cli)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${LORVANE_ZIP_NAME})
set(CPACK_PACKAGE_FILE_NAME ${LORVANE_ZIP_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
