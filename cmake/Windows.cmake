# The Windows build: cross-built with MinGW-w64 (the "windows" preset, cmake/mingw-w64-x86_64.cmake)
# and run under Wine for the tests. Only the runtime, the program and the suites that need no
# display library of this machine are built.

# Linked statically, so that Sample.exe imports only Windows' own DLLs and runs from a copy alone.
add_link_options(-static -static-libgcc -static-libstdc++)
# Square roots as the processor's instruction, which raises the invalid-operation flag for a
# negative operand as on Linux; the C runtime's sqrt, which errno handling calls, loses the flag.
add_compile_options(-fno-math-errno)
# Unicode Win32 calls throughout (the W functions).
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# GoogleTest from Debian's sources (the googletest package), built with the cross compiler.
set(SAMPLE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(EXISTS ${SAMPLE_GTEST_SOURCE}/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${SAMPLE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # GoogleTest's own warnings are not ours to fix.
    foreach(gtest_target gtest gtest_main gmock gmock_main)
        target_compile_options(${gtest_target} PRIVATE -w)
    endforeach()
    # GoogleTest names gmock's own GTest:: aliases; gtest's are the suites' names for it.
    foreach(gtest_target gtest gtest_main)
        if(NOT TARGET GTest::${gtest_target})
            add_library(GTest::${gtest_target} ALIAS ${gtest_target})
        endif()
    endforeach()
    set(GTest_FOUND TRUE)
endif()

# The prefix every Wine test runs in: made afresh by the fixture win32.prefix at the start of a
# run, its processes ended by win32.prefix_end however the tests ended.
set(SAMPLE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
function(sample_wine_test test)
    set_tests_properties(${test} PROPERTIES
        FIXTURES_REQUIRED wine_prefix
        ENVIRONMENT "WINEPREFIX=${SAMPLE_WINE_PREFIX}")
endfunction()
