# What `cmake --install` puts where, and the packages CPack makes of it:
# a .deb and a .tar.gz on Linux, a .zip for the Windows cross build.
# Included from the top CMakeLists.txt after every program target exists.
include(GNUInstallDirs)

set(TIDYLIST_INSTALLED_PROGRAMS tidylist clearsav listchk listadd listall)
set(TIDYLIST_PROGRAM_TARGETS "")
foreach(program ${TIDYLIST_INSTALLED_PROGRAMS})
  list(APPEND TIDYLIST_PROGRAM_TARGETS ${program}_program)
endforeach()

if(WIN32)
  # The zip unpacks into one folder: programs, README and example side by side.
  set(TIDYLIST_BIN_DIR .)
  set(TIDYLIST_DOC_DIR .)
else()
  set(TIDYLIST_BIN_DIR ${CMAKE_INSTALL_BINDIR})
  set(TIDYLIST_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tidylist)
endif()
set(TIDYLIST_EXAMPLES_DIR ${TIDYLIST_DOC_DIR}/examples)

install(TARGETS ${TIDYLIST_PROGRAM_TARGETS} RUNTIME DESTINATION ${TIDYLIST_BIN_DIR})

install(FILES README.md DESTINATION ${TIDYLIST_DOC_DIR})
install(FILES examples/BBS.CFG DESTINATION ${TIDYLIST_EXAMPLES_DIR})
install(DIRECTORY examples/UPLOADS examples/GAMES DESTINATION ${TIDYLIST_EXAMPLES_DIR})

# The license: the package's machine-readable copyright file, or beside the
# programs in the Windows zip, where --version says it is.
include(${CMAKE_CURRENT_LIST_DIR}/copyright.cmake)
if(WIN32)
  configure_file(LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  tidylist_copyright(${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/copyright)
  install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${TIDYLIST_DOC_DIR})
endif()

if(WIN32)
  install(FILES doc/WINDOWS.md DESTINATION ${TIDYLIST_DOC_DIR})

  # No man on Windows: the manual pages as HTML, made with mandoc.
  find_program(TIDYLIST_MANDOC mandoc)
  if(TIDYLIST_MANDOC)
    set(html_pages "")
    set(manual_pages "")
    foreach(program ${TIDYLIST_INSTALLED_PROGRAMS})
      list(APPEND manual_pages ${program}.1)
    endforeach()
    foreach(page ${manual_pages} sffiles.bbs.5)
      set(html ${CMAKE_BINARY_DIR}/manual/${page}.html)
      add_custom_command(OUTPUT ${html}
        COMMAND ${CMAKE_COMMAND} -DMANDOC=${TIDYLIST_MANDOC} -DPAGE=${CMAKE_CURRENT_SOURCE_DIR}/doc/man/${page}
                -DHTML=${html} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/man-html.cmake
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/man/${page} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/man-html.cmake VERBATIM)
      list(APPEND html_pages ${html})
    endforeach()
    add_custom_target(manual_html ALL DEPENDS ${html_pages})
    install(FILES ${html_pages} DESTINATION ${TIDYLIST_DOC_DIR}/manual)
  else()
    message(WARNING "mandoc not found (Debian: mandoc): the zip gets no manual pages")
  endif()

  # The license notices of what listadd.exe links statically: libarchive and
  # zlib, as cmake/mingw-libarchive.sh puts them beside the library.
  find_package(LibArchive QUIET)
  if(LibArchive_FOUND)
    get_filename_component(libarchive_prefix "${LibArchive_INCLUDE_DIR}" DIRECTORY)
    foreach(notice libarchive/COPYING zlib/copyright)
      set(file "${libarchive_prefix}/share/doc/${notice}")
      string(REGEX REPLACE "/.*" "" library "${notice}")
      if(EXISTS "${file}")
        install(FILES "${file}" DESTINATION ${TIDYLIST_DOC_DIR}/licenses RENAME ${library}.txt)
      else()
        message(WARNING "no license notice of ${library} at ${file}: the zip goes without it")
      endif()
    endforeach()
  endif()
else()
  # The cron line and the systemd units name the folder the programs are
  # installed in: known only when they are, since `cmake --install --prefix`
  # and the package each choose one for the same build.
  install(FILES examples/systemd/tidylist.timer DESTINATION ${TIDYLIST_EXAMPLES_DIR}/systemd)
  install(CODE "
    set(TIDYLIST_BIN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    # A .tar.gz is made in CPack's scratch folder and unpacked anywhere: its
    # examples name the usual place, /usr/local.
    if(CMAKE_INSTALL_PREFIX MATCHES \"/_CPack_Packages/\")
      set(TIDYLIST_BIN /usr/local/${CMAKE_INSTALL_BINDIR})
    endif()
    # cron's own PATH is /usr/bin:/bin; the install's bin folder goes in front.
    if(TIDYLIST_BIN STREQUAL \"/usr/bin\" OR TIDYLIST_BIN STREQUAL \"/bin\")
      set(TIDYLIST_PATH /usr/bin:/bin)
    else()
      set(TIDYLIST_PATH \"\${TIDYLIST_BIN}:/usr/bin:/bin\")
    endif()
    foreach(example cron/tidylist.cron systemd/tidylist.service)
      set(to \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TIDYLIST_EXAMPLES_DIR}/\${example}\")
      message(STATUS \"Installing: \${to}\")
      configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/examples/\${example}.in\" \"\${to}\" @ONLY)
    endforeach()
  ")
  # Installed, the demo runs the installed tidylist on a scratch copy of the example.
  install(PROGRAMS examples/run-demo.sh DESTINATION ${TIDYLIST_EXAMPLES_DIR})

  # Manual pages: one per installed program, and the file formats. Compressed
  # as Debian installs them when gzip is there (-n: no name or time stamp, so
  # the same page gives the same bytes).
  set(pages "")
  foreach(program ${TIDYLIST_INSTALLED_PROGRAMS})
    list(APPEND pages ${program}.1)
  endforeach()
  list(APPEND pages sffiles.bbs.5)

  find_program(TIDYLIST_GZIP gzip)
  set(built_pages "")
  foreach(page ${pages})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/doc/man/${page})
    if(TIDYLIST_GZIP)
      set(built ${CMAKE_BINARY_DIR}/man/${page}.gz)
      add_custom_command(OUTPUT ${built}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/man/${page}
        COMMAND ${TIDYLIST_GZIP} -9nf ${CMAKE_BINARY_DIR}/man/${page}
        DEPENDS ${source} VERBATIM)
    else()
      set(built ${source})
    endif()
    list(APPEND built_pages ${built})
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
    install(FILES ${built} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  if(TIDYLIST_GZIP)
    add_custom_target(man_pages ALL DEPENDS ${built_pages})
  endif()
endif()

# --- packages -------------------------------------------------------------------
set(CPACK_PACKAGE_NAME tidylist)
set(CPACK_PACKAGE_VENDOR tidylist)
set(CPACK_PACKAGE_CONTACT tidylist)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tidy the SFFILES.BBS file lists of bulletin-board file areas")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Command-line tools for the plain-text file list SFFILES.BBS that every file area\n"
  "of a bulletin-board system keeps: tidylist reformats, capitalizes and sorts every\n"
  "area's list and replaces it safely, keeping a backup; clearsav deletes the\n"
  "backups; listchk checks the lists against the files without changing anything;\n"
  "listadd adds entries for unlisted files, with the description found in their archives;\n"
  "listall makes the board's all-files and new-files lists, as DOS text and as a web page.")
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_FILE_NAME tidylist-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_PACKAGE_NAME tidylist)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The shared libraries the programs really link, found by dpkg-shlibdeps;
  # without it (or with -DTIDYLIST_DPKG_SHLIBDEPS=OFF), the ones they link on
  # Debian, named by hand. LISTADD reads archives whenever libarchive is there.
  find_program(TIDYLIST_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TIDYLIST_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(depends "libc6, libstdc++6")
    find_package(LibArchive QUIET)
    if(LibArchive_FOUND)
      string(APPEND depends ", libarchive13")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
  endif()
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/")

include(CPack)
