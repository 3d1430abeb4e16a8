# `make package`: one Debian package, pellix, built by CPack from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "PELLIX maintainers <pellix@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The first line is the synopsis, the rest the extended description; CPack indents it, and a
# line holding a single "." is an empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Bible verse of the day for the terminal
pellix2 shows one verse, chosen at random, from a plain text verse file
under a two-line banner, in the colour that the file names. It is meant
to run from a login script such as ~/.profile. Every fault of the verse
file ends the run with lines that explain it.
.
pellscan counts the verses of the file, so that its author can write the
count into the file's header. pelltext checks a verse file as pellix2
reads it, repairs line ends, signature and count, and adds verses.
.
Sample verse files in English, Spanish (UTF-8 and code page 437) and
Chinese are included.")

include(CPack)
