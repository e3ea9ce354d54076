# Windows x86-64 console programs: Debian's g++-mingw-w64-x86-64-posix, run
# under Debian's wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CROSS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLE}-g++-posix)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# The C and C++ runtimes go into each .exe, so that it needs no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian puts Wine's programs outside PATH. The prefix lives in the build tree;
# the tests make it before their first case and remove it after their last.
set(WINE_PROGRAMS /usr/lib/wine)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${WINE_PREFIX} WINEDEBUG=-all ${WINE_PROGRAMS}/wine64)
