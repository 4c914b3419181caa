# What a user gets. Windows: one folder (and a ZIP of it, the package target)
# with plugin.dll, marovel-host.exe, the licence, the notices of the software
# of others built in, and the user guide as HTML pages. Linux, in GNU's
# folders under the prefix: bin/marovel-host, lib/marovel/libplugin.so, where
# the host looks for the plugin, and the licence, the notices and the guide's
# Markdown in share/doc/marovel.
# Expat's licence asks that its notice go with every copy: its COPYING, from
# the source built, with the version. On Windows the binaries also carry the
# mingw-w64 runtime, linked statically (the toolchain file): its notices,
# from Debian's copyright file of the package built with, and a word on
# GCC's runtime libraries, which ask for none.
file(READ ${MAROVEL_EXPAT_COPYING} MAROVEL_EXPAT_COPYING_TEXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MAROVEL_EXPAT_COPYING})
set(marovel_notices ${PROJECT_BINARY_DIR}/generated/THIRD-PARTY-NOTICES)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-runtime-notices.cmake)
  set(MAROVEL_NOTICES_CARRIERS "plugin.dll and marovel-host.exe each carry expat, the XML parser
(https://libexpat.github.io/), built into them from Debian's source package
of this version:")
else()
  set(MAROVEL_NOTICES_CARRIERS "libplugin.so and marovel-host each carry expat, the XML parser
(https://libexpat.github.io/), built into them from Debian's source package
of this version (the host finds the library with the plugin's own search):")
  set(MAROVEL_RUNTIME_NOTICES "")
endif()
configure_file(cmake/third-party-notices.txt.in ${marovel_notices} @ONLY)
if(WIN32)
  # Stock Windows opens no .md file, so the ZIP carries the guides as HTML
  # pages, made from the Markdown with each build. pandoc's GitHub reader
  # gives the headings the ids the guides' in-page links name; a line break
  # between two Japanese characters it drops, where a browser would show a
  # space.
  find_program(MAROVEL_PANDOC pandoc)
  if(NOT MAROVEL_PANDOC)
    message(FATAL_ERROR "pandoc makes the Windows package's guide pages; scripts/setup installs it")
  endif()
  set(marovel_guide_pages)
  foreach(language IN ITEMS ja en)
    set(source ${PROJECT_SOURCE_DIR}/docs/guide.${language}.md)
    set(page ${PROJECT_BINARY_DIR}/guide/guide.${language}.html)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/guide
      COMMAND ${MAROVEL_PANDOC} --from=gfm+east_asian_line_breaks --to=html5 --standalone
              --template=${PROJECT_SOURCE_DIR}/docs/guide-page.html
              --lua-filter=${PROJECT_SOURCE_DIR}/docs/guide-page.lua
              --variable=lang:${language} --output=${page} ${source}
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/docs/guide-page.html ${PROJECT_SOURCE_DIR}/docs/guide-page.lua
      COMMENT "Making the guide page guide.${language}.html"
      VERBATIM)
    list(APPEND marovel_guide_pages ${page})
  endforeach()
  # Part of every build, so that cmake --install and the package find them.
  add_custom_target(guide_pages ALL DEPENDS ${marovel_guide_pages})
  # A module's DLL is a LIBRARY to CMake; it has no import library.
  install(TARGETS plugin LIBRARY DESTINATION .)
  install(TARGETS marovel-host RUNTIME DESTINATION .)
  # The text files with CR LF line ends: Notepad before Windows 10 shows a
  # file of LF line ends as one line.
  function(marovel_windows_text source destination)
    file(READ ${source} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${destination} "${text}")
  endfunction()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  marovel_windows_text(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/generated/LICENSE.txt)
  marovel_windows_text(${marovel_notices} ${PROJECT_BINARY_DIR}/generated/THIRD-PARTY-NOTICES.txt)
  install(FILES ${PROJECT_BINARY_DIR}/generated/LICENSE.txt ${PROJECT_BINARY_DIR}/generated/THIRD-PARTY-NOTICES.txt
          DESTINATION .)
  install(FILES ${marovel_guide_pages} DESTINATION .)
else()
  # The plugin in a folder of its own under the library folder, as a
  # program's plugins are; the host finds it there (CMakeLists.txt).
  install(TARGETS plugin LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/marovel)
  install(TARGETS marovel-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The guide as it is written: Markdown reads well in a terminal, and the
  # Linux build, scripts/import's included, needs no pandoc.
  install(FILES LICENSE ${marovel_notices} ${PROJECT_SOURCE_DIR}/docs/guide.ja.md
          ${PROJECT_SOURCE_DIR}/docs/guide.en.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_VENDOR "The Marovel developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Binaries without their debug information: a fraction of the size.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# The same ZIP from the same source: one time for its files and their
# headers (package-times.cmake), its entries in the order of their names
# (package-order.cmake); the binaries carry no link time (CMakeLists.txt).
configure_file(cmake/package-times.cmake ${PROJECT_BINARY_DIR}/generated/package-times.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/generated/package-times.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-order.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
