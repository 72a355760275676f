# The web page's programs: vrshell.js and vrshell.wasm, with the sample page and the
# texts of the disk description beside them, a folder to serve as it is. The page's
# side of the host (page.js) is linked in; the program sleeps in vrshell_page_wait,
# which asyncify unwinds and rewinds.
set(WEB_LINK_OPTIONS
  -sASYNCIFY -sASYNCIFY_IMPORTS=[vrshell_page_wait] -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=vrshell -sENVIRONMENT=web -sFILESYSTEM=0
  -sEXPORTED_FUNCTIONS=[_main,_vrshell_translate_key]
  --js-library ${CMAKE_SOURCE_DIR}/platform/web/page.js)

# More web pages, each of another disk description, built into web-<name> beside the
# sample's: the tests run the shell on the disk of two items too.
set(VRSHELL_WEB_DISKS "" CACHE STRING "Names and descriptions (name=path;...) of more disks to build web pages of")

# The texts that the description's items name (not "!"), found beside it in any letter
# case, into names and sources; the page fetches each by the name the description
# gives it.
function(web_disk_texts description names sources)
  file(STRINGS "${description}" lines REGEX "^[ \t]*item[ \t]*:")
  get_filename_component(folder "${description}" DIRECTORY)
  file(GLOB present RELATIVE "${folder}" "${folder}/*")
  set(found_names)
  set(found_sources)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*item[ \t]*:[ \t]*([^ \t]+).*" "\\1" name "${line}")
    if(name STREQUAL "!")
      continue()
    endif()
    string(TOUPPER "${name}" wanted)
    set(source)
    foreach(file ${present})
      string(TOUPPER "${file}" candidate)
      if(candidate STREQUAL wanted)
        set(source "${folder}/${file}")
      endif()
    endforeach()
    if(NOT source)
      message(FATAL_ERROR "${description}: the item's file ${name} is not in ${folder}")
    endif()
    list(APPEND found_names "${name}")
    list(APPEND found_sources "${source}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${description}")
  set(${names} ${found_names} PARENT_SCOPE)
  set(${sources} ${found_sources} PARENT_SCOPE)
endfunction()

# The sample page is titled with the game's name, as HTML text.
function(web_page_title description title)
  file(STRINGS "${description}" lines REGEX "^[ \t]*program[ \t]*:")
  string(REGEX REPLACE "^[ \t]*program[ \t]*:[ \t]*" "" name "${lines}")
  string(STRIP "${name}" name)
  string(REPLACE "&" "&amp;" name "${name}")
  string(REPLACE "<" "&lt;" name "${name}")
  set(${title} "${name}" PARENT_SCOPE)
endfunction()

function(add_web_page target description folder)
  target_link_options(${target} PRIVATE ${WEB_LINK_OPTIONS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/page.js)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME vrshell SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${folder})
  web_disk_texts("${description}" names sources)
  web_page_title("${description}" WEB_PAGE_TITLE)
  configure_file(${CMAKE_SOURCE_DIR}/platform/web/index.html ${folder}/index.html @ONLY)
  set(copies)
  foreach(name source IN ZIP_LISTS names sources)
    add_custom_command(OUTPUT ${folder}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${name} DEPENDS ${source} VERBATIM)
    list(APPEND copies ${folder}/${name})
  endforeach()
  add_custom_target(${target}_files DEPENDS ${copies})
  add_dependencies(${target} ${target}_files)
endfunction()

add_web_page(vrshell "${VRSHELL_DISK}" ${CMAKE_BINARY_DIR})

# `make web DEST=folder`: the sample page's files, and nothing else of the build, put
# into the folder.
set(VRSHELL_WEB_DEST "" CACHE PATH "The folder that the web_disk target puts the page's files into")
if(VRSHELL_WEB_DEST)
  web_disk_texts("${VRSHELL_DISK}" names sources)
  list(TRANSFORM names PREPEND ${CMAKE_BINARY_DIR}/)
  add_custom_target(web_disk
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VRSHELL_WEB_DEST}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/vrshell.js ${CMAKE_BINARY_DIR}/vrshell.wasm
      ${CMAKE_BINARY_DIR}/index.html ${names} ${VRSHELL_WEB_DEST}
    COMMAND ${CMAKE_COMMAND} -E echo "The web disk is ready in ${VRSHELL_WEB_DEST}"
    DEPENDS vrshell VERBATIM)
endif()

foreach(disk ${VRSHELL_WEB_DISKS})
  string(REGEX REPLACE "=.*" "" name "${disk}")
  string(REGEX REPLACE "^[^=]*=" "" description "${disk}")
  add_disk(vrdisk_${name} "${description}")
  add_executable(vrshell_${name} ${CMAKE_SOURCE_DIR}/shell/main.cpp)
  target_link_libraries(vrshell_${name} PRIVATE vrdisk_${name} vrcore ${USER_HOST} ${SPOOLER_CLIENT})
  add_web_page(vrshell_${name} "${vrdisk_${name}_DESCRIPTION}" ${CMAKE_BINARY_DIR}/web-${name})
endforeach()
