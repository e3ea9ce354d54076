# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# Windows console programs, through Debian's MinGW-w64 cross compilers
# (g++-mingw-w64-*-posix), with the programs run under Wine. The preset names
# the triple, x86_64-w64-mingw32 or i686-w64-mingw32, and Wine's loader for
# it: wine64, or wine for 32 bits. Without wine32, wine64 "runs" a 32-bit
# program with status 0 and no output; the 32-bit loader is then missing,
# which fails loudly.
include(${CMAKE_CURRENT_LIST_DIR}/cross-target.cmake)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_CXX_COMPILER ${SPILL_CROSS_TRIPLE}-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/${SPILL_CROSS_TRIPLE})

# MinGW's runtime libraries (libgcc, libstdc++, winpthread) go into each .exe,
# so that it needs no DLL beside it but Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian puts Wine's programs outside PATH. The prefix and a runtime folder
# (newer Wine complains on stderr without one) live in the build tree; the
# tests make them before their first case and remove them after their last.
# The newer release's Wine aborts ("free(): invalid pointer") whenever TMPDIR is set
# at all, so no Wine process of the build, the server's neither, sees one:
# the server's folder is then in /tmp, named in the prefix, and the tests
# remove it with the prefix.
# Where Debian's wine64-preloader and wine32-preloader are installed, the
# loader starts each process through Wine's preloader, which reserves the
# addresses that Windows programs expect before anything else is mapped,
# wherever the kernel lays the process out; without it a start now and then
# finds one taken ("failed to map the shared user data: c0000018", exit
# status 1). It needs no personality(2) call, which a container may refuse.
set(WINE_PROGRAMS /usr/lib/wine)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(WINE_RUNTIME_DIR ${CMAKE_BINARY_DIR}/wine-runtime)
set(WINE_LOADER ${WINE_PROGRAMS}/${SPILL_CROSS_EMULATOR})
set(WINE_LAUNCHER env --unset=TMPDIR WINEPREFIX=${WINE_PREFIX} XDG_RUNTIME_DIR=${WINE_RUNTIME_DIR} WINEDEBUG=-all)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_LAUNCHER} ${WINE_LOADER})
