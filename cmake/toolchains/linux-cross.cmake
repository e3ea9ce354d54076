# SPDX-License-Identifier: MIT
# Linux on another processor, through one of Debian's cross compilers
# (g++-TRIPLE), with the programs run under qemu-user. The preset names the
# target in two cache variables:
#   SPILL_CROSS_TRIPLE    the GNU triple: aarch64-linux-gnu, say
#   SPILL_CROSS_EMULATOR  the qemu-user program that runs it: qemu-aarch64
# Try-compiles read this file again, so they are handed both.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPILL_CROSS_TRIPLE SPILL_CROSS_EMULATOR SPILL_STATIC)
if(NOT SPILL_CROSS_TRIPLE OR NOT SPILL_CROSS_EMULATOR)
  message(FATAL_ERROR "Set SPILL_CROSS_TRIPLE and SPILL_CROSS_EMULATOR, as the presets do.")
endif()

set(CMAKE_SYSTEM_NAME Linux)
# The processor as the toolchain names it: the triple's first word.
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${SPILL_CROSS_TRIPLE})
set(CMAKE_CXX_COMPILER ${SPILL_CROSS_TRIPLE}-g++)

# The target's headers and libraries lie in /usr/TRIPLE; programs come from
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${SPILL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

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
