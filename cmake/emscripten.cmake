# Builds the shell for a web page with Debian's emscripten (vrshell.js and
# vrshell.wasm, CMakeLists.txt's EMSCRIPTEN branch). emscripten's JavaScript tools are
# run by the machine's node, which does not look in Debian's own folder of node
# modules: every compile and link is given it.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(WEB_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${WEB_NODE_PATH})
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${WEB_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${WEB_NODE_PATH})

# A WebAssembly program has no stack protector, _FORTIFY_SOURCE or relocation
# hardening to ask for: the page's sandbox is its hardening.
set(VRSHELL_HARDEN OFF CACHE BOOL "Build an optimised build with the hardening flags of a shipped program")
