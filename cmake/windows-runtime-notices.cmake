# MAROVEL_RUNTIME_NOTICES: the notices of the mingw-w64 runtime that the
# toolchain file links statically into plugin.dll and marovel-host.exe (its C
# runtime's start-up code and gdtoa, which its printf formats numbers with),
# taken from Debian's copyright file of the package that holds them; and what
# GCC's own runtime libraries ask for, which is no notice. winpthreads, in
# the same package, is in neither: the win32 thread model's compilers link no
# POSIX threads (the toolchain file).
set(marovel_runtime_package mingw-w64-i686-dev)
set(marovel_runtime_copyright /usr/share/doc/${marovel_runtime_package}/copyright)
execute_process(COMMAND dpkg-query -W -f=\${Version} ${marovel_runtime_package}
  OUTPUT_VARIABLE marovel_runtime_version RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT EXISTS ${marovel_runtime_copyright})
  message(FATAL_ERROR "The notices of the mingw-w64 runtime come from Debian's package "
                      "${marovel_runtime_package}, which is not installed: run scripts/setup")
endif()
execute_process(
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/copyright-stanzas ${marovel_runtime_copyright}
          "*" "mingw-w64-crt/gdtoa/*" "mingw-w64-crt/gdtoa/qnan.c"
  OUTPUT_VARIABLE marovel_runtime_stanzas RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Could not take the mingw-w64 runtime's notices from ${marovel_runtime_copyright}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${marovel_runtime_copyright})
# The release of GCC whose libstdc++ and libgcc are linked in. Debian builds
# its mingw-w64 compilers with a version such as "12-win32" (-dumpfullversion;
# __GNUC_MINOR__ is 0, and so CMake's version 12.0.0): the release they are
# made from is the upstream part of the version of the package that holds
# the compiler, whose major version must be the compiler's own.
file(REAL_PATH ${CMAKE_CXX_COMPILER} marovel_compiler)
string(REGEX MATCH "^[0-9]+" marovel_gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
execute_process(COMMAND dpkg-query -S ${marovel_compiler}
  OUTPUT_VARIABLE marovel_compiler_package RESULT_VARIABLE status ERROR_QUIET)
string(REGEX REPLACE ":.*" "" marovel_compiler_package "${marovel_compiler_package}")
if(status EQUAL 0)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${marovel_compiler_package}
    OUTPUT_VARIABLE marovel_compiler_package_version RESULT_VARIABLE status ERROR_QUIET)
endif()
# [EPOCH:]UPSTREAM[-REVISION]
string(REGEX REPLACE "^[0-9]+:" "" marovel_gcc_version "${marovel_compiler_package_version}")
string(REGEX REPLACE "-[^-]*$" "" marovel_gcc_version "${marovel_gcc_version}")
if(NOT status EQUAL 0 OR NOT marovel_gcc_version MATCHES "^${marovel_gcc_major}\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "The notices name the version of GCC whose runtime is linked in: no Debian package of "
                      "${marovel_gcc_major}.x.y holds ${marovel_compiler} "
                      "(found: '${marovel_compiler_package}' '${marovel_compiler_package_version}'); run scripts/setup")
endif()
if(EXISTS /var/lib/dpkg/info/${marovel_compiler_package}.list)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS /var/lib/dpkg/info/${marovel_compiler_package}.list)
endif()
set(MAROVEL_RUNTIME_NOTICES "
----------------------------------------------------------------------
The mingw-w64 runtime

plugin.dll and marovel-host.exe are each linked statically with parts of
the mingw-w64 runtime (https://www.mingw-w64.org/), from Debian's package
of this version:

${marovel_runtime_package} ${marovel_runtime_version}

its C runtime's start-up and library code (gdtoa among it, with which
printf formats numbers). Their copyright notices and licences, from
Debian's copyright file of that package (a stanza names the files of the
runtime's source that it covers):

${marovel_runtime_stanzas}
----------------------------------------------------------------------
GCC's runtime libraries

plugin.dll and marovel-host.exe are also each linked statically with
libstdc++ and libgcc of GCC ${marovel_gcc_version}. They are under the GNU General
Public License version 3 with the GCC Runtime Library Exception version
3.1, which lets a program compiled with GCC carry them under terms of its
own choosing, with no notice of theirs (https://www.gnu.org/licenses/gcc-exception-3.1.html).
")
