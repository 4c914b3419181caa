# What a user gets. Windows: one folder (and a ZIP of it, the package target)
# with plugin.dll, marovel-host.exe, the licence, the notices of the software
# of others built in, and the user guide.
# Linux: bin/marovel-host and lib/libplugin.so under the prefix, where the
# host looks for the plugin (../lib beside bin), and the documents in
# share/doc/marovel.
set(marovel_documents ${PROJECT_SOURCE_DIR}/docs/guide.ja.md ${PROJECT_SOURCE_DIR}/docs/guide.en.md)
# Expat's licence asks that its notice go with every copy: its COPYING, from
# the source built, with the version.
file(READ ${MAROVEL_EXPAT_COPYING} MAROVEL_EXPAT_COPYING_TEXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MAROVEL_EXPAT_COPYING})
set(marovel_notices ${PROJECT_BINARY_DIR}/generated/THIRD-PARTY-NOTICES)
configure_file(cmake/third-party-notices.txt.in ${marovel_notices} @ONLY)
if(WIN32)
  # The import library is for linking against the DLL, which nobody does: the
  # host loads it and asks for GetPluginInfo.
  install(TARGETS plugin marovel-host
    RUNTIME DESTINATION .
    ARCHIVE DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES ${marovel_notices} DESTINATION . RENAME THIRD-PARTY-NOTICES.txt)
  install(FILES ${marovel_documents} DESTINATION .)
else()
  install(TARGETS plugin LIBRARY DESTINATION lib)
  install(TARGETS marovel-host RUNTIME DESTINATION bin)
  install(FILES LICENSE ${marovel_notices} ${marovel_documents} DESTINATION share/doc/marovel)
endif()

set(CPACK_PACKAGE_VENDOR "The Marovel developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Binaries without their debug information: a fraction of the size.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
