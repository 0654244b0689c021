# SPDX-License-Identifier: GPL-2.0-or-later
# What the build installs and how it is checked: the program, its desktop
# entry, AppStream metainfo, manual page and icons; reproducible object
# files. Included at the end of the top-level CMakeLists.txt.

include(GNUInstallDirs)

# Source paths in the binary (debug information, __FILE__) relative to the
# source tree, so that its bytes do not depend on where the tree lies. A
# package build adds the same for its own folder through dpkg-buildflags.
string(APPEND CMAKE_CXX_FLAGS " -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

# The desktop entry's ID is the binary's name. SDL names the window after the
# binary: its class on X11 (which StartupWMClass repeats) and its app_id on
# Wayland, where compositors match the window to the entry by ID alone.
# The AppStream ID is the project's reverse domain name in lower case, as
# AppStream asks; its launchable names the desktop entry.
set(CORVELLE_DESKTOP_ID CorvellePlayer)
set(CORVELLE_APPSTREAM_ID org.corvelle.player)
set(CORVELLE_HOMEPAGE "https://corvelle.org/" CACHE STRING "The project's web address, for the AppStream metainfo")
configure_file(${CMAKE_SOURCE_DIR}/assets/CorvellePlayer.desktop.in
               ${CMAKE_BINARY_DIR}/${CORVELLE_DESKTOP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/assets/CorvellePlayer.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${CORVELLE_APPSTREAM_ID}.metainfo.xml @ONLY)

# The icon for the desktop at the sizes of the hicolor theme that launchers
# and software centres use, drawn by the same code as the window's icon and
# written with libpng (png_writer, a build-time tool).
corvelle_executable(MakeIcons ${CMAKE_SOURCE_DIR}/assets/generate/MakeIcons.cpp)
target_link_libraries(MakeIcons PRIVATE assets png_writer)
set(CORVELLE_ICON_SIZES 16 32 48 64 128 256)
set(CORVELLE_ICON_FILES)
foreach(SIZE ${CORVELLE_ICON_SIZES})
  list(APPEND CORVELLE_ICON_FILES ${CMAKE_BINARY_DIR}/icons/${SIZE}x${SIZE}/corvelle-player.png)
endforeach()
add_custom_command(
  OUTPUT ${CORVELLE_ICON_FILES}
  COMMAND MakeIcons ${CMAKE_BINARY_DIR}/icons ${CORVELLE_ICON_SIZES}
  DEPENDS MakeIcons
  COMMENT "Drawing the application icon"
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${CORVELLE_ICON_FILES})

# The manual page, written for scdoc. Without scdoc the program still
# builds, without its manual page (the package requires scdoc).
find_program(SCDOC scdoc)
if(SCDOC)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/CorvellePlayer.1
    COMMAND ${SCDOC} < ${CMAKE_SOURCE_DIR}/assets/CorvellePlayer.1.scd > ${CMAKE_BINARY_DIR}/CorvellePlayer.1
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/CorvellePlayer.1.scd
    COMMENT "Making the manual page CorvellePlayer(1)")
  add_custom_target(manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/CorvellePlayer.1)
  install(FILES ${CMAKE_BINARY_DIR}/CorvellePlayer.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "scdoc not found: no manual page")
endif()

install(TARGETS CorvellePlayer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/${CORVELLE_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${CORVELLE_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The presentation formats as kinds of a type only this player claims, so
# that installing it makes it no one's default (assets/corvelle-player-mime.xml).
install(FILES ${CMAKE_SOURCE_DIR}/assets/corvelle-player-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME corvelle-player.xml)
foreach(SIZE ${CORVELLE_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${SIZE}x${SIZE}/corvelle-player.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${SIZE}x${SIZE}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/corvelle-player.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The checks of the installed files, run by ctest with the rest (make check).
# The icons are decoded by a test of the test binary (tests/install/).
if(BUILD_TESTING)
  target_compile_definitions(corvelle_tests PRIVATE
    CORVELLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CORVELLE_DESKTOP_ENTRY="${CMAKE_BINARY_DIR}/${CORVELLE_DESKTOP_ID}.desktop"
    CORVELLE_VERSION="${PROJECT_VERSION}")
  add_dependencies(corvelle_tests icons)
  add_test(NAME Install.DesktopEntryValidates
           COMMAND desktop-file-validate ${CMAKE_BINARY_DIR}/${CORVELLE_DESKTOP_ID}.desktop)
  add_test(NAME Install.MetainfoValidates
           COMMAND appstreamcli validate --no-net --pedantic ${CMAKE_BINARY_DIR}/${CORVELLE_APPSTREAM_ID}.metainfo.xml)
  add_test(NAME Install.LeavesTheDefaultPlayerAloneAndStartsOnePlayer
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-desktop-integration
                   ${CMAKE_BINARY_DIR}/${CORVELLE_DESKTOP_ID}.desktop ${CMAKE_SOURCE_DIR}/assets/corvelle-player-mime.xml)
  if(SCDOC)
    add_test(NAME Install.ManualPageRendersWithoutWarnings
             COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-manpage ${CMAKE_BINARY_DIR}/CorvellePlayer.1)
  endif()
  add_test(NAME Install.KioskSessionRetriesOnlyWhatCanPass
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-kiosk-session ${CMAKE_SOURCE_DIR}/docs/kiosk-session)
  add_test(NAME Install.KioskAutostartRetriesOnlyWhatCanPass
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-kiosk-autostart
                   ${CMAKE_SOURCE_DIR}/docs/corvelle-player-autostart.desktop)
  add_test(NAME Install.InstallsExactlyItsFiles
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-install ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR}/tests/install/installed-files)
endif()
