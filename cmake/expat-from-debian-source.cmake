# Expat for the Windows build, from Debian's source package (scripts/setup
# unpacks it, Debian's patches applied, into build/third_party/expat): built
# here by expat's own CMake with the cross compiler, as a static library that
# plugin.dll carries inside. Defines EXPAT::EXPAT, as find_package(EXPAT)
# does for the Linux build.
#
# The features are those of Debian's Linux build, whose configure call keeps
# expat's defaults: DTDs (and with them the protection against entity
# expansion, the billion laughs), namespaces, 1024 bytes of context. Expat
# from 2.6.0 can leave general entities out; Debian's build keeps them.
set(MAROVEL_EXPAT_SOURCE ${PROJECT_SOURCE_DIR}/build/third_party/expat CACHE PATH
  "Debian's expat source package, unpacked (scripts/setup)")
if(NOT EXISTS ${MAROVEL_EXPAT_SOURCE}/expat/CMakeLists.txt)
  message(FATAL_ERROR "No expat source in ${MAROVEL_EXPAT_SOURCE}: run scripts/setup")
endif()
set(expat_version_file ${MAROVEL_EXPAT_SOURCE}/.marovel-debian-version)
if(EXISTS ${expat_version_file})
  file(STRINGS ${expat_version_file} expat_debian_version LIMIT_COUNT 1)
  message(STATUS "expat: Debian's source package ${expat_debian_version}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${expat_version_file})
endif()

foreach(setting IN ITEMS SHARED_LIBS BUILD_TOOLS BUILD_EXAMPLES BUILD_TESTS BUILD_DOCS BUILD_FUZZERS
                         BUILD_PKGCONFIG ENABLE_INSTALL ATTR_INFO LARGE_SIZE MIN_SIZE)
  set(EXPAT_${setting} OFF CACHE BOOL "" FORCE)
endforeach()
foreach(setting IN ITEMS DTD GE NS)
  set(EXPAT_${setting} ON CACHE BOOL "" FORCE)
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

# Debian's backported patches test "#if XML_DTD == 1", written for its
# autotools build, which defines XML_DTD as 1; expat 2.5.0's CMake defines it
# empty. Its compiler sees the header with the value Debian's build has.
set(expat_config_folder ${CMAKE_BINARY_DIR}/expat-config)
file(READ ${CMAKE_BINARY_DIR}/expat/expat_config.h expat_config)
string(REGEX REPLACE "\n#define XML_DTD\n" "\n#define XML_DTD 1\n" expat_config "${expat_config}")
file(GENERATE OUTPUT ${expat_config_folder}/expat_config.h CONTENT "${expat_config}")
target_include_directories(expat BEFORE PRIVATE ${expat_config_folder})

add_library(EXPAT::EXPAT ALIAS expat)
