# Where `make install` and the Debian package put things: the programs, their manual pages
# (compressed, as Debian wants them), their bash completions, the sample verse files, the login
# snippet, the README and the copyright notice. The Debian changelog is debhelper's to install.
include(GNUInstallDirs)

# Folders are made 0755; mkdir still takes the installer's umask away, so the folders an install
# creates are set to 0755 again at its end (below).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Every folder the install rules write into. The first install step remembers which of them, and
# of their parents, do not exist yet: those are the folders this install creates.
set(pellix_data_dir ${CMAKE_INSTALL_DATADIR}/pellix)
set(pellix_install_dirs
    ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_MANDIR}/man5
    ${pellix_data_dir} ${pellix_data_dir}/utf8 ${pellix_data_dir}/cp437 ${pellix_data_dir}/zh
    ${CMAKE_INSTALL_DOCDIR})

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
list(APPEND pellix_install_dirs ${pellix_completions_dir})

# The folders this install created, one full path a line (DESTDIR included), for `make uninstall`
# (CMake's install_manifest.txt names the files without DESTDIR: install_destdir.txt keeps it),
# which removes them once it has removed the files; a folder made by a previous install into the
# same place stays on the list.
set(pellix_folder_manifest ${PROJECT_BINARY_DIR}/install_folders.txt)
install(CODE "
  set(pellix_created_folders)
  if(EXISTS \"${pellix_folder_manifest}\")
    file(STRINGS \"${pellix_folder_manifest}\" pellix_created_folders)
  endif()
  set(pellix_folder_chains)
  foreach(folder ${pellix_install_dirs})
    if(IS_ABSOLUTE \"\${folder}\")
      set(folder \"\$ENV{DESTDIR}\${folder}\")
    else()
      set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    endif()
    cmake_path(NORMAL_PATH folder)
    string(REGEX REPLACE \"(.)/+$\" \"\\\\1\" folder \"\${folder}\")
    while(NOT folder STREQUAL \"/\" AND NOT folder STREQUAL \"\")
      list(APPEND pellix_folder_chains \"\${folder}\")
      if(NOT IS_DIRECTORY \"\${folder}\")
        list(APPEND pellix_created_folders \"\${folder}\")
      endif()
      get_filename_component(folder \"\${folder}\" DIRECTORY)
    endwhile()
  endforeach()
  # Only folders on the way to this install's folders: a different prefix's list is not ours now.
  set(pellix_kept_folders)
  foreach(folder IN LISTS pellix_created_folders)
    list(FIND pellix_folder_chains \"\${folder}\" pellix_at)
    if(pellix_at GREATER -1)
      list(APPEND pellix_kept_folders \"\${folder}\")
    endif()
  endforeach()
  set(pellix_created_folders \${pellix_kept_folders})
  list(REMOVE_DUPLICATES pellix_created_folders)
")

install(TARGETS ${PELLIX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                    WORLD_EXECUTE)

# Files are 0644 whatever the installer's umask.
set(pellix_file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# gzip -n leaves the name and time stamp out, so that the same page always gives the same bytes.
list(TRANSFORM PELLIX_MAN_PAGES PREPEND man/ OUTPUT_VARIABLE pellix_man_pages)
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
  install(FILES ${plain}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          PERMISSIONS ${pellix_file_permissions})
  list(APPEND pellix_compressed_pages ${plain}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${pellix_compressed_pages})

# The sample verse files. The file name is fixed, so each encoding has a folder of its own.
install(FILES ${PROJECT_SOURCE_DIR}/examples/PELLTEXT.DAT DESTINATION ${pellix_data_dir}
        PERMISSIONS ${pellix_file_permissions})
foreach(sample utf8 cp437 zh)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/${sample}/PELLTEXT.DAT
          DESTINATION ${pellix_data_dir}/${sample} PERMISSIONS ${pellix_file_permissions})
endforeach()

# The login snippet names the folders of this install, known only once the install's prefix is
# (make install PREFIX=... gives it then): it is written at install time, without DESTDIR, which
# only stages the files. Sourced by the user's shell, not run: a plain file.
set(pellix_login_snippet ${PROJECT_BINARY_DIR}/login/login.sh)
install(CODE "
  foreach(kind BIN DATA)
    if(kind STREQUAL BIN)
      set(folder \"${CMAKE_INSTALL_BINDIR}\")
    else()
      set(folder \"${pellix_data_dir}\")
    endif()
    if(NOT IS_ABSOLUTE \"\${folder}\")
      set(folder \"\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    endif()
    cmake_path(NORMAL_PATH folder)
    string(REGEX REPLACE \"(.)/+$\" \"\\\\1\" PELLIX_\${kind}_DIR \"\${folder}\")
  endforeach()
  configure_file(\"${PROJECT_SOURCE_DIR}/login/login.sh\" \"${pellix_login_snippet}\" @ONLY)
")
install(FILES ${pellix_login_snippet} DESTINATION ${pellix_data_dir}
        PERMISSIONS ${pellix_file_permissions})

foreach(program ${PELLIX_PROGRAMS})
  install(FILES ${PROJECT_SOURCE_DIR}/completion/${program} DESTINATION ${pellix_completions_dir}
          PERMISSIONS ${pellix_file_permissions})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        PERMISSIONS ${pellix_file_permissions})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README
        PERMISSIONS ${pellix_file_permissions})

# The folders were made with the installer's umask: they become 0755, and the list is kept.
install(CODE "
  foreach(folder IN LISTS pellix_created_folders)
    file(CHMOD \"\${folder}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  list(JOIN pellix_created_folders \"\\n\" pellix_folder_lines)
  file(WRITE \"${pellix_folder_manifest}\" \"\${pellix_folder_lines}\")
  file(WRITE \"${PROJECT_BINARY_DIR}/install_destdir.txt\" \"\$ENV{DESTDIR}\")
")

# What installing takes, built by `make run`, `make install` and `make package`.
add_custom_target(programs)
add_dependencies(programs ${PELLIX_PROGRAMS} man_pages)
