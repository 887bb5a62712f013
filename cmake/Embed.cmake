# sample_embed(TARGET NAMESPACE ns FILES name=path ...)
# Compiles files into a static library as byte arrays, looked up by name at run time; its users
# include the generated TARGET.h, which declares NAMESPACE::files().
function(sample_embed target)
    cmake_parse_arguments(ARG "" "NAMESPACE" "FILES" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
    set(deps)
    set(args)
    foreach(entry IN LISTS ARG_FILES)
        string(REPLACE "=" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 path)
        get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND deps ${path})
        list(APPEND args "${name}=${path}")
    endforeach()
    add_custom_command(OUTPUT ${out} ${CMAKE_CURRENT_BINARY_DIR}/${target}.h
        COMMAND embed ${out} ${ARG_NAMESPACE} ${args}
        DEPENDS $<TARGET_FILE:embed> ${deps}
        COMMENT "Embedding ${target}")
    add_library(${target} STATIC ${out})
    add_dependencies(${target} embed)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(${target} PUBLIC forms_embedded)
endfunction()
