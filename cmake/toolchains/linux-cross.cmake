# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# Linux on another processor, through one of Debian's cross compilers
# (g++-TRIPLE), with the programs run under qemu-user: the preset names the
# triple (aarch64-linux-gnu, say) and the qemu-user program (qemu-aarch64).
# Try-compiles are also handed SPILL_STATIC, which the static-pie probe
# needs.
include(${CMAKE_CURRENT_LIST_DIR}/cross-target.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPILL_STATIC)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${SPILL_CROSS_TRIPLE}-g++)
# The target's headers and libraries lie in /usr/TRIPLE.
set(CMAKE_FIND_ROOT_PATH /usr/${SPILL_CROSS_TRIPLE})

# A dynamic program needs the target's loader and C library from there too; a
# static one needs nothing but the emulator. -L only puts /usr/TRIPLE in front
# of the paths the loader opens: on a machine that also has the target's
# multiarch C library (libc6:ARCH, for foreign packages), the loader's cache
# and its multiarch folders lead it to that library, a build of its own that
# the cross loader cannot run with. LD_LIBRARY_PATH comes before both, so the
# cross package's loader always finds the cross package's libraries.
if(SPILL_STATIC)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPILL_CROSS_EMULATOR})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPILL_CROSS_EMULATOR} -L /usr/${SPILL_CROSS_TRIPLE}
      -E LD_LIBRARY_PATH=/usr/${SPILL_CROSS_TRIPLE}/lib)
endif()
