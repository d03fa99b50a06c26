# The installed tree: the programs, their helper, their network module and
# libDrvPrep.so share one folder, as they find each other there (the launcher
# also updates the files beside itself); bin holds links to the programs a user starts. Then the
# players' udev rules, the desktop entry, its icon and the README.
include(GNUInstallDirs)

set(CORVAN_PACKAGE_NAME corvan-firmware-updater)
# Not CMAKE_INSTALL_LIBDIR: under the prefix /usr that becomes the multiarch folder.
set(CORVAN_INSTALL_PROGRAMDIR lib/corvan)

install(TARGETS CorvanFirmwareUpdater FwLauncher corvan-update corvan-regmodule
        RUNTIME DESTINATION ${CORVAN_INSTALL_PROGRAMDIR})
install(TARGETS DrvPrep corvan-internet corvan-devices LIBRARY DESTINATION ${CORVAN_INSTALL_PROGRAMDIR})

# Relative links, made here and installed as links, so that any prefix works.
set(link_dir ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${link_dir})
foreach(program corvan-update CorvanFirmwareUpdater FwLauncher)
  file(RELATIVE_PATH target /${CMAKE_INSTALL_BINDIR} /${CORVAN_INSTALL_PROGRAMDIR}/${program})
  file(CREATE_LINK ${target} ${link_dir}/${program} SYMBOLIC)
  install(FILES ${link_dir}/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/dist/udev/70-corvan-players.rules DESTINATION lib/udev/rules.d)
install(FILES ${PROJECT_SOURCE_DIR}/dist/${CORVAN_PACKAGE_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The launcher's own icon, and the same drawing at 256 pixels
# (pic_launcher_icon(256) of tools/art/draw_art.py) for large views.
set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/launcher/res/pictures/icon.png
        DESTINATION ${icon_dir}/48x48/apps RENAME ${CORVAN_PACKAGE_NAME}.png)
install(FILES ${PROJECT_SOURCE_DIR}/dist/${CORVAN_PACKAGE_NAME}-256.png
        DESTINATION ${icon_dir}/256x256/apps RENAME ${CORVAN_PACKAGE_NAME}.png)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CORVAN_PACKAGE_NAME})

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
