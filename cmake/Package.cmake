# `make package`: a Debian package of what `make install` installs, with
# /usr as its prefix, the project's version, and Depends worked out by
# dpkg-shlibdeps from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trivia-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(TRIVIA_PACKAGE_MAINTAINER
    "Trivia door editor maintainers <maintainers@users.noreply.c-seed-76c57581.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${TRIVIA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and tool for a trivia door game's data files")
set(CPACK_PACKAGE_DESCRIPTION
    "A BBS SysOp's tools for the data files of a trivia door game. trivia-editor
is a full-screen, text-mode editor of the door's configuration, its player
records and its two question banks, for any terminal of at least 80 x 24.
trivia-db checks, dumps, loads, imports, exports, reindexes and compacts the
same files from the command line. Both keep the door's .DB and .IDX formats
byte for byte and make every change whole or not at all.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
include(CPack)
