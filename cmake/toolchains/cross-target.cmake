# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# What every toolchain file here begins with. The preset names the target in
# two cache variables:
#   SPILL_CROSS_TRIPLE    its GNU triple: aarch64-linux-gnu,
#                         x86_64-w64-mingw32, wasm32-wasi, ...
#   SPILL_CROSS_EMULATOR  the program that runs its programs here
# The toolchain file picks the compiler. Try-compiles read it again, so they
# are handed both variables.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPILL_CROSS_TRIPLE SPILL_CROSS_EMULATOR)
if(NOT SPILL_CROSS_TRIPLE OR NOT SPILL_CROSS_EMULATOR)
  message(FATAL_ERROR "Set SPILL_CROSS_TRIPLE and SPILL_CROSS_EMULATOR, as the presets do.")
endif()

# The processor as the toolchain names it: the triple's first word.
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${SPILL_CROSS_TRIPLE})

# Programs come from the build machine, headers and libraries from the
# target's own folders.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
