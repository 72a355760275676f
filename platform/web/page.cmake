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

# The sample page, which the disk tool titles with the game's name.
set(WEB_PAGE ${CMAKE_SOURCE_DIR}/platform/web/index.html)

function(add_web_page target description folder)
  target_link_options(${target} PRIVATE ${WEB_LINK_OPTIONS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/page.js)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME vrshell SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${folder})
  # The disk tool finds the texts as the shell does, in any letter case; whichever of
  # the files beside the description changes, it puts them in again.
  get_filename_component(beside "${description}" DIRECTORY)
  file(GLOB texts LIST_DIRECTORIES false CONFIGURE_DEPENDS "${beside}/*")
  add_custom_command(OUTPUT ${folder}/index.html
    COMMAND ${DISK_TOOL} web "${description}" ${WEB_PAGE} ${folder}
    DEPENDS disk_description ${DISK_TOOL} ${WEB_PAGE} ${texts}
    COMMENT "Putting the page and the texts of ${description} beside the program" VERBATIM)
  add_custom_target(${target}_files DEPENDS ${folder}/index.html)
  add_dependencies(${target} ${target}_files)
endfunction()

add_web_page(vrshell "${vrdisk_DESCRIPTION}" ${CMAKE_BINARY_DIR})

# `make web DEST=folder`: the sample page's files, and nothing else of the build, put
# into the folder.
set(VRSHELL_WEB_DEST "" CACHE PATH "The folder that the web_disk target puts the page's files into")
if(VRSHELL_WEB_DEST)
  add_custom_target(web_disk
    COMMAND ${DISK_TOOL} web ${vrdisk_DESCRIPTION} ${WEB_PAGE} ${VRSHELL_WEB_DEST}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/vrshell.js ${CMAKE_BINARY_DIR}/vrshell.wasm ${VRSHELL_WEB_DEST}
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
