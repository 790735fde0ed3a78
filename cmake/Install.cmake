# make install (cmake --install, prefix settable) and make package (a .deb through CPack): the
# programs, their manual pages and user guide (docs/), the desktop's entries (the application, and the
# context-menu commands of every file manager) and the icon, so Folidex shows in the desktop's menu, in
# "Open with" for Palm databases (.pdb, .prc) and in the file managers' context menus.
include(GNUInstallDirs)

set(programs folidex folidex-cli folidex-shellext)
foreach(program ${programs})
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
# A stripped install (the package's) also drops the compiler's notes, as Debian's own packages do.
if(CMAKE_OBJCOPY)
    foreach(program ${programs})
        if(TARGET ${program})
            install(CODE "if(CMAKE_INSTALL_DO_STRIP)
                              execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                                  COMMAND_ERROR_IS_FATAL ANY)
                          endif()")
        endif()
    endforeach()
endif()

# The desktop's entries name the programs by their absolute paths, which only the install step knows
# (the prefix of cmake --install, or /usr in the package): they are written then.
if(TARGET folidex-shellext)
    add_executable(folidex-desktop-files ${PROJECT_SOURCE_DIR}/tools/desktop-files/WriteDesktopFiles.cpp)
    target_link_libraries(folidex-desktop-files PRIVATE folidex_shellext)
    folidex_warnings(folidex-desktop-files)
    set(entries ${CMAKE_BINARY_DIR}/desktop-files)
    install(CODE "execute_process(COMMAND \"$<TARGET_FILE:folidex-desktop-files>\" \"${entries}\"
                                          \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
                                  COMMAND_ERROR_IS_FATAL ANY)")
    install(DIRECTORY ${entries}/ DESTINATION ${CMAKE_INSTALL_DATADIR})
endif()

set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop_dir}/folidex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128)
    install(FILES ${desktop_dir}/folidex-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME folidex.png)
endforeach()

# The manual pages and the user guide's HTML are made and installed by docs/CMakeLists.txt.

# The package's documents: the README, the machine-readable copyright file and the changelog, whose
# latest entry must carry the project's version.
set(debian_dir ${PROJECT_SOURCE_DIR}/resources/debian)
file(STRINGS ${debian_dir}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^folidex \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "resources/debian/changelog does not start with version ${PROJECT_VERSION}: add its entry")
endif()
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9nc ${debian_dir}/changelog > ${changelog}
    DEPENDS ${debian_dir}/changelog)
add_custom_target(changelog ALL DEPENDS ${changelog})
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/folidex)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${debian_dir}/copyright ${changelog} DESTINATION ${doc_dir})

# The Debian package. Library dependencies come from dpkg-shlibdeps (pugixml is linked in whole);
# the Qt platform plugin is loaded
# at run time, so no library link shows it and it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folidex)
set(CPACK_PACKAGE_VENDOR "Folidex developers")
set(CPACK_PACKAGE_CONTACT "Folidex developers <folidex@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Palm DOC e-book maker and Palm database tool")
# Lines of at most 80 characters; CPack puts the summary above them and indents each by one space.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Folidex turns text, HTML, EPUB books and word-processor documents into
compressed Palm DOC e-books, turns e-books back into text, stores any file
inside a Palm database and takes it out again, merges databases, and shows
and edits any database header. E-books and databases can be queued for a
Palm Desktop user (also one under Wine) at the next HotSync.
.
The package holds the window application, a command-line tool for scripts,
and the context-menu entries for the file managers of Debian's desktops
(Dolphin, Nautilus, Nemo, Caja, Thunar, PCManFM and PCManFM-Qt).")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://folidex.org")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for these faces. The libraries loaded on first use (platform/: libzip,
# libmobi, the picture libraries) show in no link either: their packages are those that hold the
# libraries the build would have linked.
set(on_demand_packages)
get_property(on_demand_files GLOBAL PROPERTY FOLIDEX_ON_DEMAND_FILES)
foreach(file ${on_demand_files})
    folidex_package_of(package "${file}" "")
    if(package)
        list(APPEND on_demand_packages ${package})
    endif()
endforeach()
if(NOT on_demand_packages)
    set(on_demand_packages libzip4 libmobi0)
endif()
list(JOIN on_demand_packages ", " on_demand_depends)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${on_demand_depends}, qt6-qpa-plugins, fonts-liberation2, fonts-urw-base35")
# .doc, .docx, .odt, .rtf and .wpd import runs LibreOffice Writer headless.
# The Nautilus commands are an extension that nautilus-python loads (GNOME is Debian's default
# desktop); Caja reads the file-manager actions only through caja-actions, which would pull in Caja.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-writer-nogui | libreoffice-writer, python3-nautilus")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "caja-actions")
include(CPack)
