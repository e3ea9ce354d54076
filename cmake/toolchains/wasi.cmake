# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# WebAssembly modules for WASI, the WebAssembly System Interface, through
# Debian's Clang 19 and wasi-libc, with the programs run under a WASI runtime.
# WASI is an operating system of its own to CMake (static libraries only).
# The preset names the triple, wasm32-wasi, and the runtime that runs a
# module: wasmedge.
include(${CMAKE_CURRENT_LIST_DIR}/cross-target.cmake)

set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_COMPILER_TARGET ${SPILL_CROSS_TRIPLE})

# Debian's wasi-libc, libc++ and compiler-rt for the target lie in the
# multiarch folders under /usr (include/wasm32-wasi, lib/wasm32-wasi), which
# makes /usr the sysroot.
set(CMAKE_SYSROOT /usr)
# A module is named .wasm, as runtimes and users expect; CMake's WASI
# platform names no suffix of its own and clears the generic variable.
set(CMAKE_EXECUTABLE_SUFFIX_CXX .wasm)

# binutils' strip does not know WebAssembly; wabt's wasm-strip drops the
# custom sections (wasi-libc's debug information, the names), which shrinks
# a module from about 135 KB to 20 KB.
find_program(CMAKE_STRIP NAMES wasm-strip llvm-strip-19)

set(CMAKE_CROSSCOMPILING_EMULATOR ${SPILL_CROSS_EMULATOR})
