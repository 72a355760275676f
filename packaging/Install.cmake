# What `make install` (cmake --install) puts on a system, and the Debian package made
# of the same files by `make deb` (cpack).
include(GNUInstallDirs)

# The sample disk goes with the program as the example a publisher starts from; its
# start script finds the installed vrshell on PATH. Whatever is installed without a
# component goes into the package as well.
install(TARGETS vrshell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's, cmake --install --strip) also leaves out the
# compilers' names and versions, as Debian's own packages do.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vrshell\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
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
install(FILES packaging/lintian-overrides RENAME vrshell
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT debian EXCLUDE_FROM_ALL)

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
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The files' dates in the package, read when the package is made (source-date.cmake).
set(CPACK_VRSHELL_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/source-date.cmake)
include(CPack)
# The source release is `make dist`, the files git tracks: CPack's source package would
# take the whole folder, build folders and all, so its target is not made.
file(REMOVE ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
