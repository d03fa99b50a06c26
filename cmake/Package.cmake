# The Debian package of the installed tree: `cpack -G DEB` in a build folder
# (scripts/package). Its libraries come from dpkg-shlibdeps; the maintainer
# scripts reload udev for the players' rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${CORVAN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Corvan)
set(CPACK_PACKAGE_CONTACT "Corvan Firmware Team <firmware@corvan.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for Corvan portable media players")
set(CPACK_PACKAGE_DESCRIPTION
  "The wizard that recognises a connected Corvan player, fetches the right firmware from the
maker's server and installs it; corvan-update, the same on the command line; and the launcher
that brings the updater up to date first. Includes udev rules that give the logged-in user
access to the players.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs run or talk to: udev applies the players' rules; the formatter goes
# through udisks2, else mkfs.fat; links open with xdg-open; a driver's rules install through pkexec;
# Chinese, Japanese and Korean texts need their faces, message box buttons Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "udev, udisks2, dosfstools, xdg-utils, pkexec, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/dist/debian/postinst ${PROJECT_SOURCE_DIR}/dist/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
