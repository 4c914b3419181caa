# Cross-builds the Windows plugin on Linux: 32-bit x86, mingw-w64.
#
# The POSIX thread model compilers: the win32 model's libstdc++ has no
# std::thread or std::mutex, which GoogleTest needs. The runtime (libgcc,
# libstdc++, winpthreads) is linked statically into every program and DLL, so
# that plugin.dll needs nothing but system DLLs on the user's machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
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
