# Where `make install` and the Debian package put things: the programs, their manual pages
# (compressed, as Debian wants them), their bash completions, the sample verse files and the
# copyright notice; the Debian changelog goes into the package only.
include(GNUInstallDirs)

# Directories created by installing are world-readable whatever the umask of the installer.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS ${PELLIX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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
install(FILES ${PROJECT_SOURCE_DIR}/examples/zh/PELLTEXT.DAT DESTINATION ${pellix_data_dir}/zh)

# bash-completion loads a command's completion from the file of that name in its completions
# folder, taken here relative to the install prefix so that it also works for PREFIX=~/.local.
set(pellix_completions_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(pellix_bash_completion_prefix bash-completion prefix)
  pkg_get_variable(pellix_bash_completion_dir bash-completion completionsdir)
  if(pellix_bash_completion_prefix AND pellix_bash_completion_dir MATCHES
     "^${pellix_bash_completion_prefix}/(.+)$")
    set(pellix_completions_dir ${CMAKE_MATCH_1})
  endif()
endif()
foreach(program ${PELLIX_PROGRAMS})
  install(FILES ${PROJECT_SOURCE_DIR}/completion/${program} DESTINATION ${pellix_completions_dir})
endforeach()

# The Debian changelog belongs to the package (make package configures with
# PELLIX_DEBIAN_PACKAGE=ON), not to an install into a prefix.
option(PELLIX_DEBIAN_PACKAGE "Install the Debian changelog as the package needs it" OFF)
set(pellix_doc_files ${PROJECT_SOURCE_DIR}/packaging/copyright)
if(PELLIX_DEBIAN_PACKAGE)
  set(pellix_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
  add_custom_command(
    OUTPUT ${pellix_changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog.Debian ${pellix_changelog}
    COMMAND gzip -9nf ${pellix_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog.Debian
    VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${pellix_changelog}.gz)
  list(APPEND pellix_doc_files ${pellix_changelog}.gz)
endif()
install(FILES ${pellix_doc_files} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What installing takes, built by `make run`, `make install` and `make package`.
add_custom_target(programs)
add_dependencies(programs ${PELLIX_PROGRAMS} man_pages)
if(PELLIX_DEBIAN_PACKAGE)
  add_dependencies(programs changelog)
endif()
