# The Debian package, built by scripts/package: the files of cmake/Install.cmake under /usr, with the
# libraries they need found from the binaries themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zebrolux)
set(CPACK_PACKAGE_VENDOR "Zebrolux")
set(CPACK_PACKAGE_CONTACT "Zebrolux maintainers <maintainers@zebrolux.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "electronic magazine engine and issue builder")
set(CPACK_PACKAGE_DESCRIPTION "Reads issues of an electronic magazine made for MS-DOS PCs, each issue one
executable file, in a window, in a terminal or headless, and builds new issues from a folder of sources.")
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
# The window is opened at run time; without SDL an issue reads in the terminal. bubblewrap, found at run
# time too, sandboxes the programs an issue carries; without it they run with the reader's rights.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, bubblewrap")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gdb")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
