# The Windows zip: `cpack -G ZIP` in a Windows build tree (scripts/build-windows) makes
# lorvane-cli-VERSION-win64.zip with lorvane-cli.exe, the README and the manual page as
# plain text, since Windows has no man. Included by the top-level CMakeLists.txt after the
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

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME lorvane-cli)
set(CPACK_PACKAGE_FILE_NAME lorvane-cli-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
