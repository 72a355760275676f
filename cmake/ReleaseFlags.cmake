# What an optimised build (Release: make, make run, make install, make deb, make disk,
# make windows) gets besides its build type's flags, as a program that is shipped:
# the hardening that Debian gives its own programs, no trace of the folders it was
# built in, and on Windows no symbols. The test build is Debug: _FORTIFY_SOURCE checks
# nothing without optimisation, its sanitizers check more than the hardening does, and
# a debugger wants its paths and symbols.
option(VRSHELL_HARDEN "Build an optimised build with the hardening flags of a shipped program" ON)
if(VRSHELL_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()

if(NOT VRSHELL_HARDEN)
  set(HARDENING_COMPILE_FLAGS)
  set(HARDENING_LINK_FLAGS)
elseif(WIN32)
  # mingw-w64 has the stack protector and the checked functions of _FORTIFY_SOURCE in
  # libssp, which the compiler links when the link is given the protector's flag too;
  # ASLR with 64-bit addresses and DEP are marks in the image's header.
  set(HARDENING_COMPILE_FLAGS -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(HARDENING_LINK_FLAGS -fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
else()
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    # Debian's flags with every hardening feature (bindnow is not on by default), less
    # the optimisation and debug flags, which stay the build type's, and less the
    # prefix map of the folder this runs in, which is set below for both folders.
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env
          "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
          "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
          ${DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(HARDENING_${kind} UNIX_COMMAND "${flags}")
    endforeach()
    set(HARDENING_COMPILE_FLAGS ${HARDENING_CPPFLAGS} ${HARDENING_CXXFLAGS})
    set(HARDENING_LINK_FLAGS ${HARDENING_LDFLAGS})
  else()
    # The same set where dpkg-dev is not installed; PIE is asked for, as Debian's
    # compiler makes it by default and others may not.
    set(HARDENING_COMPILE_FLAGS -Wdate-time -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
      -Werror=format-security -fPIE)
    set(HARDENING_LINK_FLAGS -pie -Wl,-z,relro -Wl,-z,now)
  endif()
endif()
add_compile_options(${HARDENING_COMPILE_FLAGS})
add_link_options(${HARDENING_LINK_FLAGS})

# Paths in the program (file names of checks, debug information) are relative, so
# that a build in another folder makes the same bytes. The compiler tries the map given
# last first: the build folder, which may lie inside the source folder and holds the
# disk description's generated header, shows as "build" wherever it is.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

# The Debian package strips its copy of the program (packaging/Install.cmake);
# vrshell.exe is shipped as it is linked.
if(WIN32)
  add_link_options(-s)
endif()
