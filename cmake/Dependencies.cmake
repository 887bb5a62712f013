# Libraries from Debian's packages, found once for the whole tree.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(XFT REQUIRED IMPORTED_TARGET xft)

# Debian's FLTK ships fltk-config rather than a CMake package.
find_program(FLTK_CONFIG fltk-config REQUIRED)
execute_process(COMMAND ${FLTK_CONFIG} --use-cairo --cxxflags
    OUTPUT_VARIABLE FLTK_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${FLTK_CONFIG} --use-cairo --ldflags
    OUTPUT_VARIABLE FLTK_LDFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(FLTK_CXXFLAGS UNIX_COMMAND "${FLTK_CXXFLAGS}")
separate_arguments(FLTK_LDFLAGS UNIX_COMMAND "${FLTK_LDFLAGS}")
add_library(fltk_cairo_deps INTERFACE)
target_compile_options(fltk_cairo_deps INTERFACE ${FLTK_CXXFLAGS})
target_compile_definitions(fltk_cairo_deps INTERFACE FLTK_HAVE_CAIRO)
target_link_libraries(fltk_cairo_deps INTERFACE ${FLTK_LDFLAGS} PkgConfig::CAIRO X11)

find_package(GTest QUIET)
find_package(benchmark QUIET)
