# sample_fuzz_target(NAME SOURCES file... LIBRARIES target... SEEDS path...)
# A libFuzzer target: one LLVMFuzzerTestOneInput in SOURCES. SEEDS are files or folders of
# files: the inputs it starts from, and any input it once failed on.
# - With SAMPLE_FUZZ (the fuzz preset, clang), the fuzzer NAME, which the target run_fuzzers
#   runs for SAMPLE_FUZZ_SECONDS from its seeds.
# - Otherwise NAME_replay, the same entry fed each seed once by an ordinary main, as the test
#   fuzz.NAME.seeds: so every build, the sanitizer one too, runs the seeds without libFuzzer.
set(SAMPLE_FUZZ_SECONDS 30 CACHE STRING "How long run_fuzzers runs each fuzzer")

function(sample_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;SEEDS" ${ARGN})
    if(SAMPLE_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
        set_property(GLOBAL APPEND PROPERTY SAMPLE_FUZZERS ${name})
        set_property(GLOBAL PROPERTY SAMPLE_FUZZ_SEEDS_${name} ${ARG_SEEDS})
    else()
        add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay.cpp)
        target_link_libraries(${name}_replay PRIVATE ${ARG_LIBRARIES})
        add_test(NAME fuzz.${name}.seeds COMMAND ${name}_replay ${ARG_SEEDS})
    endif()
endfunction()

# The target run_fuzzers: every fuzzer in turn, each for SAMPLE_FUZZ_SECONDS from a copy of
# its seeds; it stops at the first finding, which is left in fuzzing/NAME/ of the build tree.
function(sample_add_fuzz_run)
    if(NOT SAMPLE_FUZZ)
        return()
    endif()
    get_property(fuzzers GLOBAL PROPERTY SAMPLE_FUZZERS)
    set(commands)
    foreach(fuzzer IN LISTS fuzzers)
        get_property(seeds GLOBAL PROPERTY SAMPLE_FUZZ_SEEDS_${fuzzer})
        list(APPEND commands COMMAND ${PROJECT_SOURCE_DIR}/tests/fuzz/run-fuzzer
            $<TARGET_FILE:${fuzzer}> ${SAMPLE_FUZZ_SECONDS} ${CMAKE_BINARY_DIR}/fuzzing/${fuzzer}
            ${seeds})
    endforeach()
    add_custom_target(run_fuzzers ${commands} DEPENDS ${fuzzers} USES_TERMINAL VERBATIM)
endfunction()
