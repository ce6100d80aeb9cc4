# Toolchain file: builds for WebAssembly with Emscripten (Debian's emscripten package, or any
# Emscripten whose em-config is on PATH), through Emscripten's own toolchain file, so that the web
# preset needs no emcmake around it.
#
#   cmake --preset web    # or: cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#
# Emscripten's tools load acorn from node's modules: with Debian's packages, NODE_PATH must name
# /usr/share/nodejs while the build runs (./dev.sh web sets it). The test programs, and the glyph
# table's maker, run under node; set CMAKE_CROSSCOMPILING_EMULATOR to choose another.

# Where Emscripten is: the folder its own toolchain file is under.
find_program(VELLUMIX_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${VELLUMIX_EM_CONFIG} EMSCRIPTEN_ROOT
                OUTPUT_VARIABLE VELLUMIX_EMSCRIPTEN_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

# node 18 and later need --no-experimental-fetch to run what Emscripten 3.1 makes: its loader
# takes node's fetch for a browser's and fetches its .wasm file with it, which node's fetch cannot
# read from disk.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VELLUMIX_NODE_EMULATOR NAMES node nodejs REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELLUMIX_NODE_EMULATOR} --no-experimental-fetch)
endif()

include(${VELLUMIX_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
