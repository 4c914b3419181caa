# Cross-builds the Windows plugin on Linux: 32-bit x86, mingw-w64.
#
# The win32 thread model's compilers, for every Windows build, so that the
# tests test what ships: their C++ runtime rests on the Windows API alone.
# The POSIX model's would link in winpthreads, whose thread and clock
# control (SuspendThread, SetThreadContext, SetSystemTime, OpenProcess...)
# plugin.dll would import without ever calling it, a set that antivirus
# heuristics look hard at in a DLL loaded into another program. GCC 12 in
# this model has no std::thread, std::mutex or std::condition_variable (its
# function-local statics are still made once, thread-safely): the tests'
# threads are tests/support/test_thread.h, GoogleTest's one need is met in
# tests/windows/gtest-custom/. The runtime (libgcc, libstdc++) is linked
# statically into every program and DLL, so that plugin.dll needs nothing
# but system DLLs on the user's machine; what each imports is held to a list
# (tests/windows/*.imports).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under Wine, in a prefix of this build's own (see wine-run).
get_filename_component(MAROVEL_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${MAROVEL_WINE_RUN};${CMAKE_BINARY_DIR}/wineprefix")
