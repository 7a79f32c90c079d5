# What cmake --install and the Debian package put on the system besides the
# programs: the manual pages, the desktop entry, the bash completion, the
# default font and the package's documents.

# Manual pages: the version put in at configure time, gzipped at build time.
set(tulka_pages "")
foreach(page tulka dornavex)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_BINARY_DIR}/man/${page}.1 -DOUTPUT=${CMAKE_BINARY_DIR}/man/${page}.1.gz
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake)
  list(APPEND tulka_pages ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${tulka_pages})
install(FILES ${tulka_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES data/tulka.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/tulka)
install(FILES packaging/tulka.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# bash-completion loads a command's completion from a file named after it;
# dornavex's is a link to the one file of both.
set(tulka_completions_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/completion)
file(CREATE_LINK tulka ${CMAKE_BINARY_DIR}/completion/dornavex SYMBOLIC)
install(FILES packaging/tulka.bash-completion DESTINATION ${tulka_completions_dir} RENAME tulka)
install(FILES ${CMAKE_BINARY_DIR}/completion/dornavex DESTINATION ${tulka_completions_dir})

# The copyright and the changelog, as every Debian package carries them.
configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_BINARY_DIR}/doc/changelog -DOUTPUT=${CMAKE_BINARY_DIR}/doc/changelog.gz
          -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
