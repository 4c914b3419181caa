# Expat, the same on both systems: Debian's source package that
# third_party/expat.pin names (scripts/setup unpacks it, Debian's patches
# applied, into build/third_party/expat-VERSION), built here by expat's own
# CMake as a static library that libplugin.so and plugin.dll carry inside, so
# that the tests run the parser that ships. Defines EXPAT::EXPAT, and
# MAROVEL_EXPAT_VERSION, the Debian version, and MAROVEL_EXPAT_COPYING, the
# licence file of the source built.
set(expat_pin_file ${PROJECT_SOURCE_DIR}/third_party/expat.pin)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${expat_pin_file})
file(STRINGS ${expat_pin_file} expat_pin_version REGEX "^version +[^ ]+$")
file(STRINGS ${expat_pin_file} expat_pin_dsc_sha256 REGEX "^dsc-sha256 +[0-9a-f]+$")
string(REGEX REPLACE "^[a-z0-9-]+ +" "" MAROVEL_EXPAT_VERSION "${expat_pin_version}")
string(REGEX REPLACE "^[a-z0-9-]+ +" "" expat_pin_dsc_sha256 "${expat_pin_dsc_sha256}")
if(NOT MAROVEL_EXPAT_VERSION OR NOT expat_pin_dsc_sha256)
  message(FATAL_ERROR "${expat_pin_file} names no version or no dsc-sha256")
endif()

set(MAROVEL_EXPAT_SOURCE ${PROJECT_SOURCE_DIR}/build/third_party/expat-${MAROVEL_EXPAT_VERSION} CACHE PATH
  "Debian's expat source package of the pinned version, unpacked (scripts/setup)")
# What setup writes once the .dsc it fetched matched the pin.
set(expat_fetched_file ${MAROVEL_EXPAT_SOURCE}/.marovel-dsc-sha256)
if(NOT EXISTS ${expat_fetched_file} OR NOT EXISTS ${MAROVEL_EXPAT_SOURCE}/expat/CMakeLists.txt)
  message(FATAL_ERROR "No source of expat ${MAROVEL_EXPAT_VERSION} in ${MAROVEL_EXPAT_SOURCE}: run scripts/setup")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${expat_fetched_file})
file(STRINGS ${expat_fetched_file} expat_fetched_dsc_sha256 LIMIT_COUNT 1)
file(STRINGS ${MAROVEL_EXPAT_SOURCE}/debian/changelog expat_changelog_head LIMIT_COUNT 1)
string(REGEX REPLACE "^expat \\(([^)]+)\\) .*" "\\1" expat_changelog_version "${expat_changelog_head}")
if(NOT expat_fetched_dsc_sha256 STREQUAL expat_pin_dsc_sha256
   OR NOT expat_changelog_version STREQUAL MAROVEL_EXPAT_VERSION)
  message(FATAL_ERROR "${MAROVEL_EXPAT_SOURCE} is not the expat source ${expat_pin_file} names "
                      "(version ${MAROVEL_EXPAT_VERSION}, .dsc ${expat_pin_dsc_sha256}): run scripts/setup")
endif()
set(MAROVEL_EXPAT_COPYING ${MAROVEL_EXPAT_SOURCE}/expat/COPYING)

# No general entities, and so no DTD features either (expat wants DTDs off
# without them): a plist never declares an entity, and the XML layer refuses
# any document that does or that holds an internal subset, before expat would
# store or expand anything of it. What is left of entities is the five
# predefined ones and character references. No namespaces: the layer wants
# names as written. Expat's default context, 1024 bytes.
foreach(setting IN ITEMS SHARED_LIBS BUILD_TOOLS BUILD_EXAMPLES BUILD_TESTS BUILD_DOCS BUILD_FUZZERS
                         BUILD_PKGCONFIG ENABLE_INSTALL ATTR_INFO LARGE_SIZE MIN_SIZE DTD GE NS)
  set(EXPAT_${setting} OFF CACHE BOOL "" FORCE)
endforeach()
set(EXPAT_CONTEXT_BYTES 1024 CACHE STRING "" FORCE)
set(EXPAT_CHAR_TYPE char CACHE STRING "" FORCE)

# Expat's own code, not ours: none of our warnings. Its static target brings
# XML_STATIC to whoever links it.
get_directory_property(marovel_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${MAROVEL_EXPAT_SOURCE}/expat ${CMAKE_BINARY_DIR}/expat EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${marovel_compile_options}")
# Its own warnings are never errors for us (scripts/test makes ours errors).
set_target_properties(expat PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
# But our optimisation and processor options, on Windows (CMakeLists.txt).
if(WIN32)
  target_compile_options(expat PRIVATE ${marovel_windows_code_options})
endif()

add_library(EXPAT::EXPAT ALIAS expat)
message(STATUS "expat: ${MAROVEL_EXPAT_VERSION} (Debian's source package), static; "
               "no general entities, no DTDs, no namespaces")
