# The Debian package, built and checked with lintian by scripts/package: the files of cmake/Install.cmake
# under /usr, with the libraries they need found from the binaries themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zebrolux)
set(CPACK_PACKAGE_VENDOR "Zebrolux")
set(CPACK_PACKAGE_CONTACT "Zebrolux maintainers <maintainers@zebrolux.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "electronic magazine engine and issue builder")
# Debian's control file keeps description lines under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Reads issues of an electronic magazine made for MS-DOS PCs, each issue
one executable file, in a window, in a terminal or headless, and builds
new issues from a folder of sources, as executables or as web pages.")
if(PROJECT_VERSION)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(CPACK_PACKAGE_VERSION 0.1.0)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The desktop entry opens issues in the window, so the package depends on what the window opens at run
# time (an issue copied to another machine still starts without it, in the terminal).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gdb, zenity")
# lintian's overrides for what is meant, each with its reason beside it.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME zebrolux)
# bubblewrap, found at run time, sandboxes the programs an issue carries; without it they run with the
# reader's rights.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bubblewrap")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
