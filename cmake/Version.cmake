include(IconResources)

# The program's version information, kept here alone. It goes into the Windows version
# resource (app/Sample.rc.in), into an ELF note on other platforms, and into the package.
set(SAMPLE_FILE_VERSION "1.00")
set(SAMPLE_PRODUCT_VERSION "1.00")
set(SAMPLE_FIXED_FILE_VERSION 1 0 0 0)
set(SAMPLE_FIXED_PRODUCT_VERSION 1 0 0 0)
set(SAMPLE_INTERNAL_NAME "Sample")
set(SAMPLE_ORIGINAL_FILENAME "Sample.exe")
set(SAMPLE_COMPANY_NAME "Lumora")
set(SAMPLE_PRODUCT_NAME "Lumora Sample")
set(SAMPLE_LANGUAGE 0x0409)  # US English
set(SAMPLE_CODE_PAGE 1200)   # Unicode
# For `Sample --version`, the package's copyright file and its metadata.
set(SAMPLE_COPYRIGHT "Copyright (C) 2026 Lumora")
set(SAMPLE_LICENSE "MIT")

# Four upper-case hex digits, as the string block's name wants them.
function(_sample_hex4 value out)
    math(EXPR hex "${value} + 0x10000" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 3 4 hex)
    string(TOUPPER "${hex}" hex)
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# The version sources, written once into the build tree: the resource script for
# Windows and the C++ source of the ELF note.
function(_sample_write_version_sources)
    string(REPLACE ";" "," SAMPLE_FIXED_FILE_VERSION_COMMAS "${SAMPLE_FIXED_FILE_VERSION}")
    string(REPLACE ";" "," SAMPLE_FIXED_PRODUCT_VERSION_COMMAS "${SAMPLE_FIXED_PRODUCT_VERSION}")
    string(REPLACE ";" "." SAMPLE_FIXED_FILE_VERSION_DOTS "${SAMPLE_FIXED_FILE_VERSION}")
    string(REPLACE ";" "." SAMPLE_FIXED_PRODUCT_VERSION_DOTS "${SAMPLE_FIXED_PRODUCT_VERSION}")
    _sample_hex4(${SAMPLE_LANGUAGE} language)
    _sample_hex4(${SAMPLE_CODE_PAGE} code_page)
    set(SAMPLE_STRING_BLOCK "${language}${code_page}")  # 040904B0
    # A language identifier holds the primary language in its low 10 bits.
    math(EXPR SAMPLE_PRIMARY_LANGUAGE "${SAMPLE_LANGUAGE} & 0x3FF")
    math(EXPR SAMPLE_SUB_LANGUAGE "${SAMPLE_LANGUAGE} >> 10")
    configure_file(${PROJECT_SOURCE_DIR}/app/Sample.rc.in ${CMAKE_BINARY_DIR}/version/Sample.rc @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/app/Sample.manifest.in
        ${CMAKE_BINARY_DIR}/version/Sample.manifest @ONLY)
    # The icon group 1 with its images 30001, 30002 and 30003, which the script includes.
    sample_icon_resources(${PROJECT_SOURCE_DIR}/assets/Sample.ico
        ${CMAKE_BINARY_DIR}/version/Sample-icon.rc 1 30001)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version_note.cpp.in
        ${CMAKE_BINARY_DIR}/version/version_note.cpp @ONLY)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sample_version.h.in
        ${CMAKE_BINARY_DIR}/version/include/sample_version.h @ONLY)
endfunction()
_sample_write_version_sources()
set(SAMPLE_VERSION_RC ${CMAKE_BINARY_DIR}/version/Sample.rc)
set(SAMPLE_VERSION_NOTE_SOURCE ${CMAKE_BINARY_DIR}/version/version_note.cpp)

# The same strings for C++ code: #include "sample_version.h".
add_library(sample_version INTERFACE)
target_include_directories(sample_version INTERFACE ${CMAKE_BINARY_DIR}/version/include)

# sample_add_version_info(TARGET)
# Gives an executable the version information: on Windows the version resource and the
# icon, elsewhere an ELF note ".note.sample.version" (see it with readelf -n).
function(sample_add_version_info target)
    if(WIN32)
        target_sources(${target} PRIVATE ${SAMPLE_VERSION_RC})
        # The script names its generated parts (icon, manifest) by their plain names.
        set_property(SOURCE ${SAMPLE_VERSION_RC} APPEND PROPERTY
            INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/version)
    else()
        target_sources(${target} PRIVATE ${SAMPLE_VERSION_NOTE_SOURCE})
        # A sanitizer would pad the note with a red zone, which breaks the note layout.
        set_property(SOURCE ${SAMPLE_VERSION_NOTE_SOURCE} APPEND PROPERTY
            COMPILE_OPTIONS -fno-sanitize=all)
    endif()
endfunction()
