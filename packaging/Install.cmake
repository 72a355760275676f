# What `make install` (cmake --install) puts on a system, and the Debian package made
# of the same files by `make deb` (cpack).
include(GNUInstallDirs)

# The sample disk goes with the program as the example a publisher starts from; its
# start script finds the installed vrshell on PATH. Whatever is installed without a
# component goes into the package as well.
install(TARGETS vrshell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES disk/INSTRUCT.TXT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS disk/play.sh DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES doc/vrshell.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT man)

# Debian wants the manual and the changelog compressed, without a time stamp in the
# gzip header so that two builds give the same package; the plain page above is for
# other systems and stays out of the package.
set(DEBIAN_DOCS ${CMAKE_BINARY_DIR}/debian/vrshell.1.gz ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${DEBIAN_DOCS}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/doc/vrshell.1 > ${CMAKE_BINARY_DIR}/debian/vrshell.1.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DEPENDS doc/vrshell.1 packaging/changelog
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
add_custom_target(debian_docs ALL DEPENDS ${DEBIAN_DOCS})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/debian)
install(FILES ${CMAKE_BINARY_DIR}/debian/vrshell.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vrshell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};vrshell;Unspecified;/"
  "${CMAKE_BINARY_DIR};vrshell;debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Quellmoore Editions <vrshell@quellmoore.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION "vrshell is the launcher that the Vornhold Reach game disk runs in front
of its game: a menu, a viewer for the game's instructions with a scroll bar,
help panel and printing, and an exit code that tells the calling script
whether to start the game. It runs in any terminal of 80 x 25 or more.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing to CUPS and IPP printers loads libcups; everything else works without it.
if(VRSHELL_CUPS)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcups2)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
