# Every Emscripten setting of the WebAssembly build, in one place; the top-level CMakeLists.txt
# includes this file in such a build, before any target is made. The toolchain file
# (cmake/emscripten.cmake) only finds Emscripten and node, and the build type is the web preset's
# (MinSizeRel: em++ optimises for size).

# Every object and every link: C++ exceptions caught (em++ leaves catch blocks out by default). A
# console error is thrown after a key was waited for, and caught by the entry point several frames
# up.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Every object and every link: optimised across files at the link (LTO), which takes a fifth off
# the demo's WebAssembly (148 KB to 117 KB): the page downloads and compiles it before its first
# key is read.
add_compile_options(-flto)
add_link_options(-flto)

# Every program that links the console (console/CMakeLists.txt, on vellumix_console's interface).
set(VELLUMIX_EM_CONSOLE_LINK_OPTIONS
    # The device's calls, which the program imports from the page's script.
    "SHELL:--js-library ${PROJECT_SOURCE_DIR}/web/device.js"
    # A wait for keys unwinds the program's stack while the page idles, and winds it up again
    # when a key comes.
    -sASYNCIFY
    # The one imported call that waits: the only one the stack is unwound through.
    -sASYNCIFY_IMPORTS=vellumix_device_wait)

# A page's program (web/CMakeLists.txt, vellumix_web_page).
set(VELLUMIX_EM_PAGE_LINK_OPTIONS
    # main is not run on load: page.js calls it once the glyphs and the program are loaded.
    -sINVOKE_RUN=0
    # Loaded by a browser's page only: no code for node or workers.
    -sENVIRONMENT=web
    # A factory, VellumixProgram(), rather than one program started on load: page.js makes a
    # fresh instance for every run, so that "Run again" needs no reload.
    -sMODULARIZE=1
    -sEXPORT_NAME=VellumixProgram
    # What page.js calls: main, malloc for a key's names, the key decoder.
    -sEXPORTED_FUNCTIONS=_main,_malloc,_vellumix_decode_browser_key
    # And the runtime's helpers it calls them through.
    -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8)

# A program of the build run under node while the build runs (web/CMakeLists.txt, make_glyphs).
set(VELLUMIX_EM_BUILD_TOOL_LINK_OPTIONS
    # The machine's files, read and written as they are: the font in, the glyph table out.
    -sNODERAWFS=1
    # Run by node only.
    -sENVIRONMENT=node)
