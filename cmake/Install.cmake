# What a reader installs: the engine, the builder, the sample issue, the manuals and the desktop's entry.
# The package (cmake/Package.cmake) installs the same files.
include(GNUInstallDirs)
# The package's own name, as Debian keeps documentation.
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/zebrolux)

install(TARGETS zebrolux-engine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zeb-build)
  install(TARGETS zeb-build RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET issue_ZEB-29)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/ZEB-29 DESTINATION ${CMAKE_INSTALL_DATADIR}/zebrolux/issues)
endif()

install(FILES README.md docs/issue-format.md docs/tune-format.md docs/CHANGES.md docs/QUIRKS.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/man/zebrolux-engine.1 docs/man/zeb-build.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/man/zebrolux-issue.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

install(FILES packaging/zebrolux.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/zebrolux.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES packaging/zebrolux.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
