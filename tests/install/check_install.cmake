# cmake -DBUILD=<build> -DOUT=<scratch> [-DQT_MODULE_DIR=lib/x86_64-linux-gnu/rappelette] -P check_install.cmake
# A fresh `cmake --install` into a prefix holds every file of the desktop; the installed reminder
# finds its desktop screen module (QT_MODULE_DIR, when the build has one); the installed editor's
# autostart entry names the installed reminder, which starts in the agenda's folder; and the
# Debian package holds the same files under /usr, with nothing for lintian to report, and its
# AppStream file is valid.
cmake_minimum_required(VERSION 3.25)

set(files
  bin/ravelot
  bin/rappelette-agenda
  share/rappelette/ravelot.wav
  share/applications/rappelette.desktop
  share/metainfo/rappelette.metainfo.xml
  share/doc/rappelette/copyright
  share/doc/rappelette/changelog.gz
  share/doc/rappelette/guide.md.gz
  share/man/man1/ravelot.1.gz
  share/man/man1/rappelette-agenda.1.gz)
foreach(size 16 32 48 256)
  list(APPEND files share/icons/hicolor/${size}x${size}/apps/rappelette.png
                    share/icons/hicolor/${size}x${size}/apps/rappelette-attente.png)
endforeach()
if(QT_MODULE_DIR)
  list(APPEND files ${QT_MODULE_DIR}/rappelette-qt.so)
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n  exit ${rc}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${OUT})
set(prefix "${OUT}/préfixe")
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(f ${files})
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
file(READ ${prefix}/share/applications/rappelette.desktop entry)
if(NOT entry MATCHES "\nExec=ravelot --menu\n" OR NOT entry MATCHES "\nIcon=rappelette\n")
  message(FATAL_ERROR "menu entry:\n${entry}")
endif()

file(READ ${prefix}/share/applications/rappelette-agenda.desktop agenda_entry)
if(NOT agenda_entry MATCHES "\nName=Agenda Rappelette\n" OR
   NOT agenda_entry MATCHES "\nExec=rappelette-agenda fenetre\n")
  message(FATAL_ERROR "the agenda's menu entry:\n${agenda_entry}")
endif()

# The installed reminder takes the desktop screen from its module (on Qt's offscreen platform, no
# display needed): with nothing due it shows nothing and ends, where the journal would write.
if(QT_MODULE_DIR)
  set(empty "${OUT}/vide")
  file(MAKE_DIRECTORY ${empty} ${OUT}/run)
  file(CHMOD ${OUT}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          RAPPELETTE_FENETRES=qt QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${OUT}/run
                          ${prefix}/bin/ravelot
                  WORKING_DIRECTORY ${empty} RESULT_VARIABLE rc OUTPUT_VARIABLE journal TIMEOUT 60)
  if(NOT rc EQUAL 0 OR NOT journal STREQUAL "")
    message(FATAL_ERROR "the installed reminder did not take its desktop screen (${rc}):\n${journal}")
  endif()
endif()

# The menu entries before any folder was chosen, from a folder without an agenda: the window and
# the reminder both go to the user's data folder (XDG), the window making it for its first change.
set(fresh ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${OUT}/config-neuve
          XDG_DATA_HOME=${OUT}/donnees-neuves RAPPELETTE_FENETRES=journal)
set(data_folder "${OUT}/donnees-neuves/rappelette")
string(REPLACE "\\" "\\\\" data_json "${data_folder}")
file(MAKE_DIRECTORY ${OUT}/ailleurs)
execute_process(COMMAND ${fresh} ${prefix}/bin/rappelette-agenda fenetre
                WORKING_DIRECTORY ${OUT}/ailleurs RESULT_VARIABLE rc OUTPUT_VARIABLE journal
                TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT journal MATCHES "\"directory\":\"${data_json}\"" OR
   NOT IS_DIRECTORY ${data_folder})
  message(FATAL_ERROR "the agenda window from the menu is not on ${data_folder} (${rc}):\n${journal}")
endif()
execute_process(COMMAND ${fresh} ${prefix}/bin/ravelot --menu
                WORKING_DIRECTORY ${OUT}/ailleurs RESULT_VARIABLE rc OUTPUT_VARIABLE journal
                TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT journal MATCHES "\"directory\":\"${data_json}\"")
  message(FATAL_ERROR "the reminder from the menu did not read ${data_folder} (${rc}):\n${journal}")
endif()

# The autostart entry of the installed editor.
set(agenda "${OUT}/mon agenda")
set(empty_menu "${OUT}/maison")
file(MAKE_DIRECTORY ${empty_menu})
set(config "${OUT}/config")
file(MAKE_DIRECTORY ${agenda})
set(env ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${config} RAPPELETTE_FENETRES=journal)
run(${env} ${prefix}/bin/rappelette-agenda --dossier ${agenda} demo)
run(${env} ${prefix}/bin/rappelette-agenda --dossier ${agenda} demarrage activer)
file(READ ${config}/autostart/rappelette.desktop autostart)
if(NOT autostart MATCHES "\nExec=\"([^\"]*)\"\n")
  message(FATAL_ERROR "autostart entry:\n${autostart}")
endif()
set(exec "${CMAKE_MATCH_1}")
file(REAL_PATH ${prefix}/bin/ravelot installed)
if(NOT exec STREQUAL installed)
  message(FATAL_ERROR "the autostart entry starts ${exec}, not ${installed}")
endif()
if(NOT autostart MATCHES "\nPath=([^\n]*)\n" OR NOT CMAKE_MATCH_1 STREQUAL agenda)
  message(FATAL_ERROR "the autostart entry's folder is not ${agenda}:\n${autostart}")
endif()
# What the session does at login: the program, in that folder.
execute_process(COMMAND ${env} ${exec} WORKING_DIRECTORY ${agenda}
                RESULT_VARIABLE rc OUTPUT_VARIABLE journal TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT journal MATCHES "\"type\":\"open\"")
  message(FATAL_ERROR "the reminder started at login did not announce the day (${rc}):\n${journal}")
endif()

# The menu entries from anywhere: the window and the reminder find the folder activer
# remembered.
execute_process(COMMAND ${env} XDG_DATA_HOME=${OUT}/donnees ${prefix}/bin/rappelette-agenda fenetre
                WORKING_DIRECTORY ${empty_menu} RESULT_VARIABLE rc OUTPUT_VARIABLE journal TIMEOUT 60)
string(REPLACE "\\" "\\\\" agenda_json "${agenda}")
if(NOT rc EQUAL 0 OR NOT journal MATCHES "\"directory\":\"${agenda_json}\"" OR
   NOT journal MATCHES "\"caption\":\"Agenda de Rappelette\"")
  message(FATAL_ERROR "the agenda window from the menu is not on ${agenda} (${rc}):\n${journal}")
endif()
execute_process(COMMAND ${env} XDG_DATA_HOME=${OUT}/donnees ${prefix}/bin/ravelot --menu
                WORKING_DIRECTORY ${empty_menu} RESULT_VARIABLE rc OUTPUT_VARIABLE journal TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT journal MATCHES "\"directory\":\"${agenda_json}\"" OR
   NOT journal MATCHES "\"type\":\"open\"")
  message(FATAL_ERROR "the reminder from the menu did not read ${agenda} (${rc}):\n${journal}")
endif()

# The Debian package.
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message(STATUS "dpkg-deb is missing: the Debian package is not checked")
  return()
endif()
run(cpack -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}/deb)
file(GLOB debs ${OUT}/deb/rappelette_*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "cpack made no single package: ${debs}")
endif()
run(${DPKG_DEB} -c ${debs})
foreach(f ${files})
  if(NOT out MATCHES " \\./usr/${f}\n")
    message(FATAL_ERROR "missing from the package: /usr/${f}\n${out}")
  endif()
endforeach()

# Software centres: the only remark allowed is the id's, which is not a reversed domain name (the
# project has none of its own).
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --no-color
                          ${prefix}/share/metainfo/rappelette.metainfo.xml
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "(^|\n)[EWI]: [^\n]*" remarks "${out}${err}")
  list(FILTER remarks EXCLUDE REGEX "cid-desktopapp-is-not-rdns")
  if(remarks)
    message(FATAL_ERROR "appstreamcli:\n${out}${err}")
  endif()
elseif("$ENV{CI}" STREQUAL "true")
  message(FATAL_ERROR "appstreamcli is missing (scripts/deps installs it)")
endif()

find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --info ${debs} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  # Its notice about running as root is no remark on the package.
  string(REGEX REPLACE "running with root privileges is not recommended!\n?" "" err "${err}")
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "lintian (${rc}):\n${out}${err}")
  endif()
elseif("$ENV{CI}" STREQUAL "true")
  message(FATAL_ERROR "lintian is missing (scripts/deps installs it)")
else()
  message(STATUS "lintian is missing: the Debian package is not judged")
endif()
message(STATUS "installed and packaged: ${files}")
