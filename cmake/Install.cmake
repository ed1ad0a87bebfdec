# What `make install` puts where (under CMAKE_INSTALL_PREFIX, /usr/local
# unless given, and DESTDIR when set): the two programs in bin/, their
# manual pages in share/man/man1/, trivia-db's bash completion in
# share/bash-completion/completions/, the README in share/doc/. The pages'
# option and command lists and the completion are written by the programs
# themselves from their command-line definitions (cli_docs/) each time a
# program is rebuilt; the prose of each page is man/PROGRAM.1.in.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/trivia-editor)

string(TIMESTAMP manual_date "%Y-%m-%d" UTC)
set(documentation)
foreach(program trivia-editor trivia-db)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DOPTION=--generate-manual
            -DOUTPUT=${page} -DTEMPLATE=${CMAKE_SOURCE_DIR}/man/${program}.1.in
            -DVERSION=${PROJECT_VERSION} -DDATE=${manual_date} -DGZIP=ON
            -P ${CMAKE_CURRENT_LIST_DIR}/write_generated.cmake
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/man/${program}.1.in
            ${CMAKE_CURRENT_LIST_DIR}/write_generated.cmake
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND documentation ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(completion ${CMAKE_BINARY_DIR}/completion/trivia-db)
add_custom_command(
  OUTPUT ${completion}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:trivia-db> -DOPTION=--generate-bash-completion
          -DOUTPUT=${completion} -P ${CMAKE_CURRENT_LIST_DIR}/write_generated.cmake
  DEPENDS trivia-db ${CMAKE_CURRENT_LIST_DIR}/write_generated.cmake
  COMMENT "Bash completion of trivia-db"
  VERBATIM)
list(APPEND documentation ${completion})
add_custom_target(documentation ALL DEPENDS ${documentation})

install(TARGETS trivia-editor trivia-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make uninstall`: removes what `make install` with this prefix (and
# DESTDIR) put there.
add_custom_target(
  uninstall
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_INSTALL_PREFIX}
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  VERBATIM)
