# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""The programs of a build, held to the build's target as their own headers
say (`pytest-3 -m build --build FOLDER checks/test_binaries.py`, which
each workflow step runs on its preset's build): readelf -h for ELF (class,
byte order, machine, ABI), objdump for PE (format, PE32 or PE32+, a console
program that imports only system DLLs), and for WebAssembly the preamble and
wabt's wasm-objdump (a WASI command that imports only from WASI).

What the headers must say is a cross preset's "headers" in its vendor field
of CMakePresets.json, found by the build's SPILL_CROSS_TRIPLE: ELF class,
byte order, machine and a flag that tells an ABI apart; or, for Windows,
objdump's format and the optional header's magic; or, for WASI, the one
module that a WASI command may import from. A build for this machine is
held to this machine's own programs (/bin/true).
"""
import re
import shutil
import subprocess

import pytest

import spill

# What a wrong header means.
WRONG_TARGET = ("the compiler builds for another target, or the preset's \"headers\" in CMakePresets.json say"
                " another")
# The DLLs of Windows itself, which a program may import.
SYSTEM_DLL = re.compile(r"(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll", re.IGNORECASE)
# A WebAssembly module's first bytes: the magic number "\0asm", then the
# version, 1, as four little-endian bytes.
WASM_PREAMBLE = b"\0asm\x01\0\0\0"


def field(header, name):
    """A field of readelf -h's output, or "" where there is none."""
    match = re.search(rf"^ *{name}: *(.*)$", header, re.MULTILINE)
    return match[1].strip() if match else ""


def elf_faults(name, header, wanted):
    """What is amiss in a program's ELF header (readelf -hW), against
    [class, byte order, machine, a flag or ""]."""
    if not field(header, "Class"):
        return [f"{name}: readelf -h reads no ELF header in it: {WRONG_TARGET}"]
    elf_class, order, machine, flag = wanted
    faults = []
    if field(header, "Class") != elf_class:
        faults.append(f"{name}: class {field(header, 'Class')}, not {elf_class}: {WRONG_TARGET}")
    if not field(header, "Data").endswith(f"{order} endian"):
        faults.append(f"{name}: {field(header, 'Data')}, not {order} endian: {WRONG_TARGET}")
    if field(header, "Machine") != machine:
        faults.append(f"{name}: machine {field(header, 'Machine')}, not {machine}: {WRONG_TARGET}")
    if flag not in field(header, "Flags"):
        faults.append(f"{name}: flags {field(header, 'Flags')}, without {flag}: {WRONG_TARGET}")
    return faults


def pe_faults(name, file_header, private_headers, wanted):
    """What is amiss in a Windows program, by objdump -f and objdump -p,
    against [objdump's format, the optional header's magic]."""
    file_format, magic = wanted
    faults = []
    found = re.search(r"file format (\S+)$", file_header, re.MULTILINE)
    if not found or found[1] != file_format:
        faults.append(f"{name}: file format {found[1] if found else 'unknown'}, not {file_format}: {WRONG_TARGET}")
    found = re.search(r"^Magic\s.*\((.*)\)$", private_headers, re.MULTILINE)
    if not found or found[1] != magic:
        faults.append(f"{name}: {found[1] if found else 'no optional header'}, not {magic}: {WRONG_TARGET}")
    found = re.search(r"^Subsystem\s.*\((.*)\)$", private_headers, re.MULTILINE)
    if not found or found[1] != "Windows CUI":
        faults.append(f"{name}: subsystem {found[1] if found else 'none'}, not a console program (Windows CUI):"
                      " build it as a console program, without -mwindows")
    for dll in sorted(set(re.findall(r"DLL Name: (\S+)", private_headers))):
        if not SYSTEM_DLL.fullmatch(dll):
            faults.append(f"{name}: imports {dll}, which is not a system DLL: link its runtime in statically"
                          " (KERNEL32, msvcrt, ucrtbase and api-ms-win-crt-* are Windows' own)")
    return faults


def wasm_faults(name, preamble, imports, exports, wanted):
    """What is amiss in a WebAssembly module, by its first bytes and
    wasm-objdump -x -j Import and -j Export, against [the module that it
    may import from]."""
    module, = wanted
    if preamble != WASM_PREAMBLE:
        return [f"{name}: not a WebAssembly module of version 1 (its first bytes: {preamble.hex()}): {WRONG_TARGET}"]
    # Each import is listed as "- KIND[N] ... <- MODULE.NAME".
    listed = [line.strip() for line in imports.splitlines() if line.startswith(" - ")]
    if not listed:
        return [f"{name}: imports nothing, so it cannot be a WASI program: {WRONG_TARGET}"]
    faults = [f"{name}: imports from outside {module}: {line}: link it with wasi-libc alone"
              for line in listed if not re.search(rf" <- {re.escape(module)}\.[A-Za-z0-9_]*$", line)]
    if not re.search(r' -> "_start"$', exports, re.MULTILINE):
        faults.append(f"{name}: exports no _start, so it is no WASI command: link it as a command, not a reactor")
    return faults


def bin_faults(names, programs, suffix):
    """What is amiss in the names of the files in bin/: the programs, each
    with the target's suffix (.exe, .wasm or none), and nothing else."""
    wanted = [program + suffix for program in programs]
    return ([f"bin/{name}: not one of the programs ({', '.join(wanted)})" for name in names if name not in wanted]
            + [f"bin/{name}: missing: build it first" for name in wanted if name not in names])


# Reading a build folder.

def run(*command):
    """A tool's output, which it prints whether or not it succeeds."""
    if not shutil.which(command[0]):
        pytest.fail(f"{command[0]} is needed to read the programs' headers: scripts/install-toolchains installs it",
                    pytrace=False)
    return subprocess.run(command, capture_output=True, text=True).stdout


def triple_of(build):
    """The build's SPILL_CROSS_TRIPLE, "" for a build for this machine."""
    cache = build / "CMakeCache.txt"
    if not cache.is_file():
        pytest.fail(f"{build}: no CMakeCache.txt: not a build folder", pytrace=False)
    match = re.search(r"^SPILL_CROSS_TRIPLE:[A-Z]*=(.*)$", cache.read_text(), re.MULTILINE)
    return match[1] if match else ""


def wanted_headers(triple):
    """What the headers of a binary for the triple must say: a cross
    preset's "headers", or for "" those of this machine's own programs."""
    if not triple:
        header = run("readelf", "-hW", "/bin/true")
        order = re.search(r"(\w+) endian", field(header, "Data"))
        return [field(header, "Class"), order[1] if order else "", field(header, "Machine"), ""]
    presets = spill.bash('for p in "${target_presets[@]:1}"; do printf "%s\\t%s\\n" "${preset_triple[$p]}" '
                         '"${preset_headers[$p]}"; done')
    for line in presets:
        preset_triple, headers = line.split("\t")
        if preset_triple == triple and headers:
            return headers.split("|")
    pytest.fail(f"CMakePresets.json gives no \"headers\" for {triple}: give its preset some", pytrace=False)


@pytest.mark.build
def test_binaries_are_for_the_target(build):
    """Every program of a build is a binary of its target, as its preset's "headers" say, that imports only the
    system's libraries.

    An ELF program of the preset's class, byte order, machine and ABI (for a build for this machine, those of this
    machine's own programs); a Windows PE console program of its format that imports only system DLLs; a WASI
    WebAssembly command that imports only from WASI."""
    triple = triple_of(build)
    wanted = wanted_headers(triple)
    suffix = ".exe" if triple.endswith("-mingw32") else ".wasm" if triple.endswith("-wasi") else ""
    programs = spill.found(spill.array("programs"), "program in CMakeLists.txt")
    names = sorted(path.name for path in (build / "bin").glob("*"))
    faults = bin_faults(names, programs, suffix)
    for program in programs:
        binary = build / "bin" / (program + suffix)
        if not binary.is_file():
            continue
        name = f"bin/{binary.name}"
        if suffix == ".exe":
            faults += pe_faults(name, run("objdump", "-f", str(binary)), run("objdump", "-p", str(binary)), wanted)
        elif suffix == ".wasm":
            with binary.open("rb") as module:
                preamble = module.read(len(WASM_PREAMBLE))
            faults += wasm_faults(name, preamble, run("wasm-objdump", "-x", "-j", "Import", str(binary)),
                                  run("wasm-objdump", "-x", "-j", "Export", str(binary)), wanted)
        else:
            faults += elf_faults(name, run("readelf", "-hW", str(binary)), wanted)
    spill.holds(faults)


# Counterexamples.

S390X = ["ELF64", "big", "IBM S/390", ""]
ARMHF = ["ELF32", "little", "ARM", "hard-float ABI"]
ELF_S390X = """ELF Header:
  Class:                             ELF64
  Data:                              2's complement, big endian
  Type:                              DYN (Position-Independent Executable file)
  Machine:                           IBM S/390
  Flags:                             0x0
"""
ELF_ARMEL = """ELF Header:
  Class:                             ELF32
  Data:                              2's complement, little endian
  Machine:                           ARM
  Flags:                             0x5000200, Version5 EABI, soft-float ABI
"""
PE_FILE = "\nbin/bitspill.exe:     file format pei-x86-64\narchitecture: i386:x86-64, flags 0x0000013b:\n"
PE_PRIVATE = """Magic\t\t\t020b\t(PE32+)
MajorSubsystemVersion\t5
Subsystem\t\t00000003\t(Windows CUI)
\tDLL Name: KERNEL32.dll
\tDLL Name: msvcrt.dll
"""
MINGW64 = ["pei-x86-64", "PE32+"]
IMPORTS = """
bitspill.wasm:\tfile format wasm 0x1

Section Details:

Import[2]:
 - func[0] sig=2 <__imported_wasi_snapshot_preview1_fd_write> <- wasi_snapshot_preview1.fd_write
 - func[1] sig=3 <__imported_wasi_snapshot_preview1_proc_exit> <- wasi_snapshot_preview1.proc_exit
"""
EXPORTS = """
Export[2]:
 - memory[0] -> "memory"
 - func[5] <_start> -> "_start"
"""
WASI = ["wasi_snapshot_preview1"]
EXE = "bin/bitspill.exe"
WASM = "bin/bitspill.wasm"


# Each rule of a kind of binary, its arguments, and the messages it must give.
@pytest.mark.parametrize("rule, arguments, messages", [
    (elf_faults, ("bin/bitspill", ELF_S390X, S390X), []),
    (elf_faults, ("bin/bitspill", ELF_S390X.replace("IBM S/390", "AArch64").replace("big", "little"), S390X),
     [f"bin/bitspill: 2's complement, little endian, not big endian: {WRONG_TARGET}",
      f"bin/bitspill: machine AArch64, not IBM S/390: {WRONG_TARGET}"]),
    (elf_faults, ("bin/bitspill", ELF_S390X.replace("ELF64", "ELF32"), S390X),
     [f"bin/bitspill: class ELF32, not ELF64: {WRONG_TARGET}"]),
    (elf_faults, ("bin/bitspill", ELF_ARMEL.replace("soft-float", "hard-float"), ARMHF), []),
    (elf_faults, ("bin/bitspill", ELF_ARMEL, ARMHF),
     [f"bin/bitspill: flags 0x5000200, Version5 EABI, soft-float ABI, without hard-float ABI: {WRONG_TARGET}"]),
    (elf_faults, ("bin/bitspill", "readelf: Error: Not an ELF file - it has the wrong magic bytes at the start\n", S390X),
     [f"bin/bitspill: readelf -h reads no ELF header in it: {WRONG_TARGET}"]),
    (pe_faults, (EXE, PE_FILE, PE_PRIVATE, MINGW64), []),
    (pe_faults, (EXE, PE_FILE.replace("pei-x86-64", "pei-i386"), PE_PRIVATE.replace("020b\t(PE32+)", "010b\t(PE32)"),
                 MINGW64),
     [f"{EXE}: file format pei-i386, not pei-x86-64: {WRONG_TARGET}", f"{EXE}: PE32, not PE32+: {WRONG_TARGET}"]),
    (pe_faults, (EXE, PE_FILE, PE_PRIVATE.replace("00000003\t(Windows CUI)", "00000002\t(Windows GUI)"), MINGW64),
     [f"{EXE}: subsystem Windows GUI, not a console program (Windows CUI): build it as a console program,"
      " without -mwindows"]),
    (pe_faults, (EXE, PE_FILE, PE_PRIVATE + "\tDLL Name: libstdc++-6.dll\n\tDLL Name: api-ms-win-crt-stdio-l1-1-0.dll\n",
                 MINGW64),
     [f"{EXE}: imports libstdc++-6.dll, which is not a system DLL: link its runtime in statically"
      " (KERNEL32, msvcrt, ucrtbase and api-ms-win-crt-* are Windows' own)"]),
    (wasm_faults, (WASM, WASM_PREAMBLE, IMPORTS, EXPORTS, WASI), []),
    (wasm_faults, (WASM, b"\x7fELF\x02\x01\x01\x00", IMPORTS, EXPORTS, WASI),
     [f"{WASM}: not a WebAssembly module of version 1 (its first bytes: 7f454c4602010100): {WRONG_TARGET}"]),
    (wasm_faults, (WASM, WASM_PREAMBLE, IMPORTS + " - func[2] sig=0 <memcpy_big> <- env.memcpy_big\n", EXPORTS, WASI),
     [f"{WASM}: imports from outside wasi_snapshot_preview1: - func[2] sig=0 <memcpy_big> <- env.memcpy_big:"
      " link it with wasi-libc alone"]),
    (wasm_faults, (WASM, WASM_PREAMBLE, "\nbitspill.wasm:\tfile format wasm 0x1\n", EXPORTS, WASI),
     [f"{WASM}: imports nothing, so it cannot be a WASI program: {WRONG_TARGET}"]),
    (wasm_faults, (WASM, WASM_PREAMBLE, IMPORTS, EXPORTS.replace('"_start"', '"_initialize"'), WASI),
     [f"{WASM}: exports no _start, so it is no WASI command: link it as a command, not a reactor"]),
    (bin_faults, (["bitspill.exe", "bytespill.exe"], ["bitspill", "bytespill"], ".exe"), []),
    (bin_faults, (["bitspill", "bytespill", "bytespill.exe"], ["bitspill", "bytespill"], ""),
     ["bin/bytespill.exe: not one of the programs (bitspill, bytespill)"]),
    (bin_faults, (["bitspill"], ["bitspill", "bytespill"], ""), ["bin/bytespill: missing: build it first"]),
])
def test_binaries_are_for_the_target_counterexamples(rule, arguments, messages):
    assert rule(*arguments) == messages
