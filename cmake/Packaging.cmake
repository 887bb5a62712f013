# Installing the program with its manual page, desktop entry, AppStream metadata and icons, and
# the Debian package of it (`cpack -G DEB` in the build tree). The files are in packaging/.
set(SAMPLE_APP_ID example.lumora.Sample)  # names the desktop entry, the metadata and the icon
set(SAMPLE_MAINTAINER "Lumora Sample Developers <sample@lumora.example>")
set(sample_packaging ${PROJECT_SOURCE_DIR}/packaging)

# The files that repeat the version must say the one in Version.cmake.
function(_sample_expect_version file regex)
    file(READ ${sample_packaging}/${file} text)
    if(NOT text MATCHES "${regex}")
        message(FATAL_ERROR "packaging/${file}: cannot find its version (${regex})")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL SAMPLE_PRODUCT_VERSION)
        message(FATAL_ERROR "packaging/${file} says version ${CMAKE_MATCH_1}, "
            "cmake/Version.cmake says ${SAMPLE_PRODUCT_VERSION}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sample_packaging}/${file})
endfunction()
_sample_expect_version(changelog "^sample \\(([^)]+)\\)")
_sample_expect_version(Sample.1 "\n\\.TH [^\n]*\"${SAMPLE_PRODUCT_NAME} ([^\"]+)\"")
_sample_expect_version(${SAMPLE_APP_ID}.metainfo.xml "<release version=\"([^\"]+)\"")

# Debian wants the manual page and the changelog compressed, without a time stamp.
set(sample_compressed)
foreach(file Sample.1 changelog)
    set(copy ${CMAKE_BINARY_DIR}/packaging/${file})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${sample_packaging}/${file} ${copy}
        COMMAND gzip -9nf ${copy}
        DEPENDS ${sample_packaging}/${file}
        COMMENT "Compressing packaging/${file}")
    list(APPEND sample_compressed ${copy}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${sample_compressed})

get_target_property(sample_icon_dir program_icon_png ICON_DIR)
get_target_property(sample_icon_sizes program_icon_png ICON_SIZES)

install(TARGETS Sample RUNTIME DESTINATION bin)
# Stripping leaves the compiler's .comment, which an installed program does not need; the
# version note (.note.sample.version) stays.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/Sample\" COMMAND_ERROR_IS_FATAL ANY)
        if(EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/forms/atk/forms-atk.so\")
            execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/forms/atk/forms-atk.so\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endif()")
install(FILES ${CMAKE_BINARY_DIR}/packaging/Sample.1.gz DESTINATION share/man/man1)
# The screen-reader module calls no C library function that has a fortified form.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides RENAME sample
    DESTINATION share/lintian/overrides)
install(FILES ${sample_packaging}/${SAMPLE_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${sample_packaging}/${SAMPLE_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size IN LISTS sample_icon_sizes)
    install(FILES ${sample_icon_dir}/${size}x${size}/sample.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${SAMPLE_APP_ID}.png)
endforeach()
install(FILES ${sample_packaging}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DESTINATION share/doc/sample)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sample)
set(CPACK_PACKAGE_VERSION ${SAMPLE_PRODUCT_VERSION})
set(CPACK_PACKAGE_VENDOR ${SAMPLE_COMPANY_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${SAMPLE_PRODUCT_NAME}: a window that shows what the standard controls do")
# Debian shows each line of the description as it is, so it is broken into lines here.
set(CPACK_PACKAGE_DESCRIPTION "A small desktop program for beginners. Its one window holds five small
panels: a colour choice, a bouncing ball, a number picker, toy pictures to
show and hide, and a button that beeps.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SAMPLE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts the window asks for by name resolve to these through fontconfig.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2")
include(CPack)
