# The Windows packages (make package-windows): Sample.exe stripped, as an MSI installer that wixl
# builds from packaging/Sample.wxs.in (which names the executable beside it in package/) and as a
# zip of the executable alone.
if(NOT TARGET Sample)
    return()
endif()
find_program(WIXL wixl)
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(SAMPLE_PACKAGED_EXE ${package_dir}/Sample.exe)
string(REPLACE ";" "." SAMPLE_MSI_VERSION "${SAMPLE_FIXED_PRODUCT_VERSION}")
# The first version above this one as the installer compares them (its first three fields):
# what an upgrade replaces lies below it, this version included (wixl writes no inclusive
# maximum).
list(GET SAMPLE_FIXED_PRODUCT_VERSION 0 msi_major)
list(GET SAMPLE_FIXED_PRODUCT_VERSION 1 msi_minor)
list(GET SAMPLE_FIXED_PRODUCT_VERSION 2 msi_build)
math(EXPR msi_next_build "${msi_build} + 1")
set(SAMPLE_MSI_NEXT_VERSION "${msi_major}.${msi_minor}.${msi_next_build}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/Sample.wxs.in ${package_dir}/Sample.wxs @ONLY)
# The installer's own icon (Start menu, the list of installed programs).
configure_file(${PROJECT_SOURCE_DIR}/assets/Sample.ico ${package_dir}/Sample.ico COPYONLY)
set(SAMPLE_MSI ${CMAKE_BINARY_DIR}/Sample-${SAMPLE_PRODUCT_VERSION}.msi)
set(SAMPLE_ZIP ${CMAKE_BINARY_DIR}/Sample-${SAMPLE_PRODUCT_VERSION}-windows.zip)

add_custom_command(OUTPUT ${SAMPLE_PACKAGED_EXE}
    COMMAND ${CMAKE_STRIP} -o ${SAMPLE_PACKAGED_EXE} $<TARGET_FILE:Sample>
    DEPENDS Sample
    COMMENT "Stripping Sample.exe for the packages")
add_custom_command(OUTPUT ${SAMPLE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${SAMPLE_ZIP} --format=zip Sample.exe
    WORKING_DIRECTORY ${package_dir}
    DEPENDS ${SAMPLE_PACKAGED_EXE}
    COMMENT "Writing ${SAMPLE_ZIP}")
set(outputs ${SAMPLE_ZIP})
if(WIXL)
    add_custom_command(OUTPUT ${SAMPLE_MSI}
        COMMAND ${WIXL} --arch x64 -o ${SAMPLE_MSI} Sample.wxs
        WORKING_DIRECTORY ${package_dir}
        DEPENDS ${SAMPLE_PACKAGED_EXE} ${package_dir}/Sample.wxs
        COMMENT "Writing ${SAMPLE_MSI}")
    list(APPEND outputs ${SAMPLE_MSI})
else()
    message(WARNING "wixl not found (package msitools): no MSI is built")
endif()
add_custom_target(package_windows DEPENDS ${outputs})
