# make install (cmake --install, prefix settable) and make package (a .deb through CPack): the
# programs, the application's desktop entry and icon, so Folidex shows in the desktop's menu and in
# "Open With" for Palm databases (.pdb, .prc).
include(GNUInstallDirs)

foreach(program folidex folidex-cli folidex-shellext)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop_dir}/folidex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_dir}/folidex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128)
    install(FILES ${desktop_dir}/folidex-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME folidex.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/folidex)

# The Debian package. Library dependencies (libzip, and pugixml for EPUB books among them) come from
# dpkg-shlibdeps; the Qt platform plugin is loaded
# at run time, so no library link shows it and it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folidex)
set(CPACK_PACKAGE_VENDOR "Folidex developers")
set(CPACK_PACKAGE_CONTACT "Folidex developers <folidex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Palm DOC e-book maker and Palm database tool")
set(CPACK_PACKAGE_DESCRIPTION
    "Folidex turns text, HTML and word-processor documents into compressed Palm DOC e-books, turns
e-books back into text, stores any file inside a Palm database and takes it out again, merges
databases, and shows and edits any database header. It ships a window application, a command-line
tool and the context-menu entries for the desktop's file managers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for these faces.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, fonts-urw-base35")
# .doc, .docx, .odt, .rtf and .wpd import runs LibreOffice Writer headless.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-writer-nogui | libreoffice-writer")
include(CPack)
