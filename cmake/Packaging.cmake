# Installing the program with its desktop entry and icons, and the Debian package of it
# (`cpack -G DEB` in the build tree).
get_target_property(sample_icon_dir program_icon_png ICON_DIR)

install(TARGETS Sample RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/app/sample.desktop DESTINATION share/applications)
foreach(size 16x16 32x32)
    install(FILES ${sample_icon_dir}/${size}/sample.png DESTINATION share/icons/hicolor/${size}/apps)
endforeach()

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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SAMPLE_COMPANY_NAME})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts the window asks for by name resolve to these through fontconfig.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2")
include(CPack)
