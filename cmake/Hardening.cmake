# The hardening that Debian builds its packages with: a stack protector, format checks,
# relocations made read-only and resolved at start (relro, bind-now), and, where the
# optimiser can see buffer sizes, the checked variants of the C library's string and memory
# calls. The sanitizers watch the same faults in their own way and clash with fortification.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)
# Fortification needs the optimiser; it is off in a Debug build.
set(SAMPLE_FORTIFIED_CONFIGS Release RelWithDebInfo MinSizeRel)
if(NOT SAMPLE_SANITIZE)
    set(sample_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
    add_compile_options($<${sample_optimised}:-U_FORTIFY_SOURCE> $<${sample_optimised}:-D_FORTIFY_SOURCE=2>)
endif()
# Whether this build is hardened as a Debian package is; the package's checks need it.
if(NOT SAMPLE_SANITIZE AND CMAKE_BUILD_TYPE IN_LIST SAMPLE_FORTIFIED_CONFIGS)
    set(SAMPLE_HARDENED TRUE)
else()
    set(SAMPLE_HARDENED FALSE)
endif()
