# What `cmake --install` puts under the prefix, and the Debian package cpack makes of it:
#   bin/                       the game, its server and its tools
#   share/jamgrid/             the game's data (found as ../share/jamgrid beside the executables)
#   share/applications/        the desktop entry
#   share/icons/hicolor/       the icon, 256 × 256 PNG and SVG
#   share/man/                 a manual page for each program
#   share/doc/jamgrid-server/  the server's logrotate example (examples/logrotate)
include(GNUInstallDirs)

foreach(program jamgrid jamgrid-server jamgrid-solve jamgrid-stages jamgrid-sounds)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/jamgrid)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/jamgrid.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/jamgrid-256.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME jamgrid.png)
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/jamgrid.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/man/jamgrid.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(page jamgrid-server jamgrid-solve jamgrid-stages jamgrid-sounds)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# Beside the server's manual page, which names it: how to rotate its access log (SIGHUP reopens it).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/logrotate/jamgrid-server
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/jamgrid-server/examples RENAME logrotate)

# cpack -G DEB: the libraries the binaries link are found by dpkg-shlibdeps; what they open at run
# time (the fonts through fontconfig, the GL driver through libepoxy) is named here.
set(CPACK_PACKAGE_NAME jamgrid)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D sliding-block puzzle: turn the box, free the pink block")
set(CPACK_PACKAGE_DESCRIPTION "Jamgrid is a sliding-block puzzle in a box of up to 6 x 6 x 6 cells: turn the \
box, slide the blocks along their axes and free the pink one through the goal. Themed stage sets, a \
challenge mode with stars, a daily puzzle with leaderboards, hints and undo. Includes the companion \
server (jamgrid-server) and the stage and sound tools.")
set(CPACK_PACKAGE_CONTACT "Jamgrid developers <jamgrid@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-core, fonts-noto-cjk, libgl1, libgl1-mesa-dri")
set(CPACK_GENERATOR DEB)
include(CPack)
