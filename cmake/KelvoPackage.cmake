# The Debian package, built by `cpack -G DEB` (scripts/make-package) from a build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELTA Works")
set(CPACK_PACKAGE_CONTACT "VELTA Works <kelvo@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Installed into a staging folder through DESTDIR with the package's own prefix, so that what
# the install rules write (the desktop entry's Exec line) names /usr, and the rules know
# that they stage (no cache refresh).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens the workbook in the spreadsheet program.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# Debian's own file permissions in the control archive, which lintian expects.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis, then the long description (lintian: lines of 80 characters at most, none
# starting with a dot).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "BOM report converter for spreadsheets
Kelvo turns the bill-of-materials reports that schematic tools write
(tab-separated text files ending in .BOM) into lists that a spreadsheet
opens directly: an all-parts list with one row per reference designator,
a parts-count list with one row per item, and a workbook with both as
sheets whose part texts stay text.
.
It comes as a small desktop program, kelvo, which also opens reports from
the file manager, and as a command-line converter, kelvo-convert, for
scripts and batches.")

include(CPack)
