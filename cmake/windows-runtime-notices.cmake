# MAROVEL_RUNTIME_NOTICES: the notices of the mingw-w64 runtime that the
# toolchain file links statically into plugin.dll and marovel-host.exe (its C
# runtime's start-up code and gdtoa, which its printf formats numbers with,
# and winpthreads, on which the POSIX thread model's libstdc++ rests), taken
# from Debian's copyright file of the package that holds them; and what GCC's
# own runtime libraries ask for, which is no notice.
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
          "*" "mingw-w64-crt/gdtoa/*" "mingw-w64-crt/gdtoa/qnan.c" "mingw-w64-libraries/winpthreads/*"
          "mingw-w64-libraries/winpthreads/include/pthread.h" "mingw-w64-libraries/winpthreads/src/libgcc/dll_math.c"
  OUTPUT_VARIABLE marovel_runtime_stanzas RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Could not take the mingw-w64 runtime's notices from ${marovel_runtime_copyright}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${marovel_runtime_copyright})
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpfullversion OUTPUT_VARIABLE marovel_gcc_version
  OUTPUT_STRIP_TRAILING_WHITESPACE)
set(MAROVEL_RUNTIME_NOTICES "
----------------------------------------------------------------------
The mingw-w64 runtime and winpthreads

plugin.dll and marovel-host.exe are each linked statically with parts of
the mingw-w64 runtime (https://www.mingw-w64.org/), from Debian's package
of this version:

${marovel_runtime_package} ${marovel_runtime_version}

its C runtime's start-up and library code (gdtoa among it, with which
printf formats numbers) and winpthreads, the POSIX threads library that the
C++ runtime's threads rest on. Their copyright notices and licences, from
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
