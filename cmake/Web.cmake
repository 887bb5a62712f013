# The web page's build: the runtime and the program compiled to WebAssembly with Debian's
# emscripten (the "web" preset). Only what runs in the page, and the headless suites, are built.

# WebAssembly's own exceptions: smaller and faster than the emulated ones; without either, a
# throw aborts.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)

# GoogleTest from Debian's sources (libgtest-dev), built for WebAssembly like the suites.
set(SAMPLE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(EXISTS ${SAMPLE_GTEST_SOURCE}/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    add_subdirectory(${SAMPLE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(GTest_FOUND TRUE)
endif()

# Emscripten's JavaScript optimiser, run at each link, needs Debian's acorn, which node finds only
# through NODE_PATH: every link is given it, so that a build without the preset's environment
# (cmake --build build-web) links too.
find_path(SAMPLE_ACORN_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
          NO_CMAKE_FIND_ROOT_PATH
          DOC "The node modules folder that holds acorn, for emscripten's optimiser")
if(NOT SAMPLE_ACORN_MODULES)
    message(FATAL_ERROR "emscripten's optimiser needs acorn (Debian's node-acorn, which "
                        "emscripten depends on): not found in /usr/share/nodejs")
endif()
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${SAMPLE_ACORN_MODULES}")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${SAMPLE_ACORN_MODULES}")

# Suites run under node; its fetch would shadow the one that the generated loader brings.
find_program(NODE_PROGRAM NAMES node nodejs REQUIRED)
set(SAMPLE_NODE ${NODE_PROGRAM} --no-experimental-fetch)
