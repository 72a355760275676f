# The web page's build (CMakeLists.txt, with cmake/emscripten.cmake): the disk's texts
# fetched from beside the program, LPT1 the page itself, no print spooler, and the
# page as the host. emscripten's compiler is clang, whose -Wconversion also counts sign
# changes, which g++'s does not: the build keeps the warnings of the others.
add_compile_options(-Wno-sign-conversion)
set(SYSTEM_SOURCES ${CMAKE_SOURCE_DIR}/platform/web/page_files.cpp ${CMAKE_SOURCE_DIR}/platform/web/page_printer.cpp)
add_library(vrcore OBJECT ${CORE_SOURCES} ${SYSTEM_SOURCES})

add_library(vrnospooler OBJECT ${CMAKE_SOURCE_DIR}/platform/posix/no_spooler.cpp)
set(SPOOLER_CLIENT vrnospooler)

add_library(vrweb OBJECT ${CMAKE_SOURCE_DIR}/platform/web/web_host.cpp ${CMAKE_SOURCE_DIR}/platform/web/page_input.cpp
  ${CMAKE_SOURCE_DIR}/platform/web/page_frame.cpp ${HOST_LOOP_SOURCES})
set(USER_HOST vrweb)
