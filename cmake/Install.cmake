# Where `make install` and the Debian package put things: the three programs, their manual
# pages (compressed, as Debian wants them), the sample verse files and the copyright notice.
include(GNUInstallDirs)

# Directories created by installing are world-readable whatever the umask of the installer.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS pellix2 pellscan pelltext RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# gzip -n leaves the name and time stamp out, so that the same page always gives the same bytes.
set(pellix_man_pages man/pellix2.1 man/pellscan.1 man/pelltext.1 man/pelltext.dat.5)
set(pellix_compressed_pages)
foreach(page ${pellix_man_pages})
  get_filename_component(name ${page} NAME)
  set(plain ${PROJECT_BINARY_DIR}/man/${name})
  add_custom_command(
    OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${page} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${PROJECT_SOURCE_DIR}/${page}
    COMMENT "Compressing manual page ${name}"
    VERBATIM)
  string(REGEX REPLACE ".*\\." "" section ${name})
  install(FILES ${plain}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  list(APPEND pellix_compressed_pages ${plain}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${pellix_compressed_pages})

# The sample verse files. The file name is fixed, so each encoding has a folder of its own.
set(pellix_data_dir ${CMAKE_INSTALL_DATADIR}/pellix)
install(FILES ${PROJECT_SOURCE_DIR}/examples/PELLTEXT.DAT DESTINATION ${pellix_data_dir} OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/examples/utf8/PELLTEXT.DAT DESTINATION ${pellix_data_dir}/utf8)
install(FILES ${PROJECT_SOURCE_DIR}/examples/cp437/PELLTEXT.DAT DESTINATION ${pellix_data_dir}/cp437)

set(pellix_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
add_custom_command(
  OUTPUT ${pellix_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog.Debian ${pellix_changelog}
  COMMAND gzip -9nf ${pellix_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog.Debian
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${pellix_changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${pellix_changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Completion of the author's tool's commands and options, loaded by bash-completion on demand.
install(FILES ${PROJECT_SOURCE_DIR}/completion/pelltext
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
