# The manual page, and the Debian package of the installation: `cpack -G DEB` in the
# build tree (or the target package, or scripts/package) makes
# lorvane_VERSION_ARCH.deb. Its dependencies are read from the programs themselves by
# dpkg-shlibdeps. Included by the top-level CMakeLists.txt after the programs.
include(GNUInstallDirs)

# Debian installs manual pages compressed, without a name or a time in the gzip header.
set(LORVANE_MAN_PAGE ${PROJECT_SOURCE_DIR}/app/cli/lorvane-cli.1)
find_program(LORVANE_GZIP gzip)
if(LORVANE_GZIP)
  set(LORVANE_BUILT_MAN_PAGE ${PROJECT_BINARY_DIR}/man/lorvane-cli.1)
  add_custom_command(OUTPUT ${LORVANE_BUILT_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${LORVANE_MAN_PAGE} ${LORVANE_BUILT_MAN_PAGE}
    COMMAND ${LORVANE_GZIP} -9nf ${LORVANE_BUILT_MAN_PAGE}
    DEPENDS ${LORVANE_MAN_PAGE} VERBATIM)
  add_custom_target(lorvane_man_page ALL DEPENDS ${LORVANE_BUILT_MAN_PAGE}.gz)
  install(FILES ${LORVANE_BUILT_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${LORVANE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(LORVANE_PACKAGE_CONTACT
  "lorvane maintainers <maintainers@users.noreply.c-seed-9c11958e.example>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorvane)
set(CPACK_PACKAGE_CONTACT ${LORVANE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "batch converter of Guitar Pro tablature into Scrivane documents")
# No semicolon: CMake would take it for a list separator.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "lorvane reads Guitar Pro files (.gtp, .gp3, .gp4, .gp5, .gpx, .gp; format versions 1.00\n"
  "to 4.06, 5.00, 5.10 and 6 to 8) and writes, for each, a document of the Scrivane\n"
  "tablature editor (.svf), with a running report of what was converted, what failed and\n"
  "where in the source, and what the target could not express. lorvane is the window,\n"
  "lorvane-cli converts files and folder trees from the command line and inspects documents.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The architecture that dpkg names, fixed here so that the package's name is known to
# the test below.
find_program(LORVANE_DPKG dpkg)
if(LORVANE_DPKG)
  execute_process(COMMAND ${LORVANE_DPKG} --print-architecture
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
include(CPack)

# The package's test (in tests/) builds the package into a folder of its own and unpacks
# it: it needs Debian's tools.
find_program(LORVANE_DPKG_DEB dpkg-deb)
find_program(LORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(LORVANE_FILE file)
find_program(LORVANE_MAN man)
if(LORVANE_DPKG_DEB AND LORVANE_DPKG_SHLIBDEPS AND LORVANE_FILE AND LORVANE_MAN
   AND CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(LORVANE_PACKAGE_TESTED ON)
  set(LORVANE_PACKAGE_FILE lorvane_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
else()
  set(LORVANE_PACKAGE_TESTED OFF)
  message(STATUS "dpkg-deb, dpkg-shlibdeps, file or man not found: the package is not tested")
endif()
