# Read by cpack when it makes the package: the date of every file in it is
# SOURCE_DATE_EPOCH when that is set, else the time of the commit the sources are at,
# else (sources without git, such as those of `make dist`) the date of the changelog's
# last entry, so that the same sources make the same package.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date "")
  if(EXISTS "${CPACK_VRSHELL_SOURCE_DIR}/.git")
    execute_process(COMMAND git -C "${CPACK_VRSHELL_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT source_date)
    execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_VRSHELL_SOURCE_DIR}/packaging/changelog" -STimestamp
      OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${source_date}")
endif()
