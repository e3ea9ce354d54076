# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""The hardening that a Linux distribution expects of the programs, held on
a build folder (`pytest-3 -m build --build FOLDER checks/test_hardening.py`):
any build of the project will do (a preset's, a plain one, the Debian
package's), made with Ninja or Makefiles, each of which writes its compile
lines to compile_commands.json.

The policy is this file's own, below. Its sources are Debian's, as
dpkg-buildflags gives it with DEB_BUILD_MAINT_OPTIONS=hardening=+all (see
man dpkg-buildflags), and the exceptions that CONTRIBUTING.md's "Hardening"
paragraph gives. Of the build it reads only which compiler and target it
is, never what it should carry.

Compile lines: -D_FORTIFY_SOURCE at level 2 or 3 with the optimisation it
needs, -fstack-protector-strong (or -all), -fstack-clash-protection and, on
x86 (i686 and x86-64), -fcf-protection=full. They are read on the compile
lines because they cannot show in programs this small: the stack protector
puts no canary in a function without arrays, stack-clash protection nothing
in a frame this small, and an IBT or SHSTK property is kept only when every
object linked carries it, which Debian's start files (Scrt1.o, crti.o,
crtn.o, rcrt1.o) do not. Exceptions: hppa's compiler takes no stack-clash
protection (its stack grows upwards), nor a stack protector before GCC
HPPA_PROTECTOR_GCC, and alpha's no stack protector; both only warn that
they ignore it.

Link lines: -z relro and -z now, as dpkg-buildflags' LDFLAGS have them.
Debian's linker makes a RELRO segment unasked, so a build that stopped
asking for one would show nothing in its programs.

The programs: position-independent executables (static-pie ones for a
static build), with a RELRO segment, immediate binding, a stack that is not
executable, and fortified printf calls (__printf_chk, ...). glibc fortifies
the printf family only for GCC, whose __builtin_va_arg_pack Clang lacks, so
a Clang build has no such property to show.

A WASI module gets the stack protector alone: its arrays lie on a stack in
its own linear memory, where an overflow can reach other data. Nothing else
applies to it. wasi-libc has no fortified functions; the runtime checks
every load, store and indirect call itself, and the call stack is out of the
module's reach. A module is no ELF program and has no ELF loader: the
runtime binds its imports when it instantiates it, its code, function table
and imports lie outside the memory that it can write, and nothing in that
memory can ever run as code.
"""
import json
import re
import shlex
import subprocess
from dataclasses import dataclass

import pytest

import spill

# The first GCC whose compiler for hppa takes a stack protector.
HPPA_PROTECTOR_GCC = 14
X86 = re.compile(r"x86_64|amd64|i[3-6]86")
GNU_LINUX = re.compile(r"x86_64|amd64|i[3-6]86|aarch64|arm.*|mips|mipsel|mips64|mips64el|powerpc|powerpc64|powerpc64le"
                       r"|ppc|ppc64|ppc64le|riscv64|m68k|sparc64|hppa|alpha|loongarch64|s390x|sh4")


@dataclass(frozen=True)
class Target:
    """What a build is for, as CMake found it."""
    compiler: str  # CMAKE_CXX_COMPILER_ID
    version: str  # CMAKE_CXX_COMPILER_VERSION
    system: str  # CMAKE_SYSTEM_NAME
    processor: str  # CMAKE_SYSTEM_PROCESSOR: the toolchain file's, the triple's first word, or this machine's

    def __str__(self):
        return (f"{self.compiler or 'an unknown compiler'} {self.version} for {self.system or 'an unknown system'}"
                f" on {self.processor or 'an unknown processor'}")


@dataclass(frozen=True)
class Flag:
    """A flag of the policy: what a verdict calls it, the pattern of its
    kind (the last of which on a line is what the compiler or linker goes
    by), the pattern of what the policy wants, and where the build adds
    it. A linker's -z option is one word here: -zrelro."""
    name: str
    kind: str
    wanted: str
    fix: str


HARDENING_FLAGS = "keep it in hardening_flags in CMakeLists.txt, which adds it where the compiler takes it without a warning"
LINKER_FLAGS = "keep LINKER:-z,relro,-z,now in the link options of CMakeLists.txt"
FLAGS = {
    "fortify": Flag("-D_FORTIFY_SOURCE=2 or 3", r"-[DU]_FORTIFY_SOURCE(=.*)?", r"-D_FORTIFY_SOURCE=[23]",
                    "keep CMakeLists.txt adding it to an optimised build whose flags set no _FORTIFY_SOURCE"),
    "optimisation": Flag("optimisation, which _FORTIFY_SOURCE needs", r"-O.*", r"-O([1-3gsz]|fast)?",
                         "build it as Release, RelWithDebInfo or MinSizeRel"),
    "stack-protector": Flag("-fstack-protector-strong", r"-f(no-)?stack-protector(-.*)?",
                            r"-fstack-protector-(strong|all)", HARDENING_FLAGS),
    "stack-clash": Flag("-fstack-clash-protection", r"-f(no-)?stack-clash-protection", r"-fstack-clash-protection",
                        HARDENING_FLAGS),
    "cf-protection": Flag("-fcf-protection=full", r"-fcf-protection(=.*)?", r"-fcf-protection(=full)?",
                          HARDENING_FLAGS),
    "relro": Flag("-z relro", r"-z(no)?relro", r"-zrelro", LINKER_FLAGS),
    "now": Flag("-z now", r"-z(now|lazy)", r"-znow", LINKER_FLAGS),
}


@dataclass(frozen=True)
class Property:
    """What a program must show: its name in a verdict, the patterns that
    must all match lines of readelf's output, what they are, and the fix."""
    name: str
    patterns: tuple
    evidence: str
    fix: str


PROPERTIES = {
    "pie": Property("position independence", (r"^ *Type: +DYN ", r"\(FLAGS_1\).* PIE\b"), "Type DYN and FLAGS_1 PIE",
                    "build it with POSITION_INDEPENDENT_CODE, or with -static-pie where it is static"),
    "relro": Property("a RELRO segment", (r"^ +GNU_RELRO ",), "GNU_RELRO", "link it with -z relro"),
    "now": Property("immediate binding", (r"\(FLAGS\) +.*\bBIND_NOW\b|\(FLAGS_1\).* NOW\b",), "BIND_NOW or FLAGS_1 NOW",
                    "link it with -z now"),
    "stack": Property("a non-executable stack", (r"^ +GNU_STACK +(0x[0-9a-f]+ +){5}RW +",), "GNU_STACK with flags RW",
                      "link it with -z noexecstack"),
    # A static program's calls are in its own symbol table.
    "printf": Property("fortified printf calls", (r" __[a-z]*printf_chk(@|$)",), "__printf_chk or its kin",
                       "compile it optimised with -D_FORTIFY_SOURCE=2 or 3"),
}


@dataclass(frozen=True)
class Policy:
    """What every compile line of a program must carry, what its link line
    must, and what the program must show (keys of FLAGS and PROPERTIES)."""
    compile: tuple
    link: tuple = ()
    shows: tuple = ()


def policy(target):
    """The policy for a target, or None for one that it does not know."""
    if target.system == "Linux" and target.compiler in ("GNU", "Clang") and GNU_LINUX.fullmatch(target.processor):
        major = re.match(r"\d*", target.version)[0]
        protector = not (target.processor == "alpha" or target.processor == "hppa" and target.compiler == "GNU"
                         and int(major or 0) < HPPA_PROTECTOR_GCC)
        compile_flags = ("fortify", "optimisation") + ("stack-protector",) * protector
        compile_flags += ("stack-clash",) * (target.processor != "hppa")
        compile_flags += ("cf-protection",) * bool(X86.fullmatch(target.processor))
        shows = ("pie", "relro", "now", "stack") + ("printf",) * (target.compiler == "GNU")
        return Policy(compile_flags, ("relro", "now"), shows)
    if target.system == "WASI" and target.compiler == "Clang" and target.processor == "wasm32":
        return Policy(("stack-protector",))
    return None


def last_of_kind(flag, words):
    """The last of the words that is of FLAG's kind, or "none"."""
    kind = [word for word in words if re.fullmatch(FLAGS[flag].kind, word)]
    return kind[-1] if kind else "none"


def linker_words(words):
    """The words of a link line that the compiler hands to the linker, each
    -z option and its argument as one: -zrelro."""
    handed = []
    arguments = iter(words)
    for word in arguments:
        if word.startswith("-Wl,"):
            handed += word[len("-Wl,"):].split(",")
        elif word == "-Xlinker":
            handed.append(next(arguments, ""))
        elif word == "-z":
            handed += ["-z", next(arguments, "")]
    joined = []
    for word in handed:
        if joined and joined[-1] == "-z":
            joined[-1] += word
        else:
            joined.append(word)
    return joined


def policy_faults(target):
    """The fault of a build for a target that the policy does not know."""
    if policy(target):
        return []
    return [f"no hardening policy for {target}: it has one for GCC and Clang on Linux and for Clang on WASI;"
            " give one to a new target in checks/test_hardening.py"]


def compile_faults(target, program, lines):
    """The flags of the policy missing from a program's compile lines,
    each (source file, command line)."""
    wanted = policy(target)
    if not wanted:
        return []
    if not lines:
        return [f"{program}: compile_commands.json has no compile line of it"]
    faults = []
    for flag in wanted.compile:
        for file, command in lines:
            last = last_of_kind(flag, shlex.split(command))
            if not re.fullmatch(FLAGS[flag].wanted, last):
                faults.append(f"{program}: {file} is compiled without {FLAGS[flag].name}"
                              f" (the last of its kind on its line: {last}): {FLAGS[flag].fix}")
    return faults


def link_faults(target, program, line):
    """The flags of the policy missing from a program's link line."""
    wanted = policy(target)
    if not wanted:
        return []
    words = linker_words(shlex.split(line))
    faults = []
    for flag in wanted.link:
        last = last_of_kind(flag, words)
        if not re.fullmatch(FLAGS[flag].wanted, last):
            faults.append(f"{program}: bin/{program} is linked without {FLAGS[flag].name}"
                          f" (the last of its kind on its line: {last}): {FLAGS[flag].fix}")
    return faults


def binary_faults(target, program, readelf):
    """The properties of the policy that a program does not show, by
    readelf's output of it (readelf -W -h -l -d --syms)."""
    wanted = policy(target)
    if not wanted:
        return []
    faults = []
    for each in wanted.shows:
        shown = PROPERTIES[each]
        if not all(re.search(pattern, readelf, re.MULTILINE) for pattern in shown.patterns):
            faults.append(f"{program}: bin/{program} lacks {shown.name} (readelf shows no {shown.evidence}): {shown.fix}")
    return faults


def guide_faults(guide):
    """The fault of CONTRIBUTING.md's text where it does not give hppa's
    exception as the policy has it."""
    words = f"nor, before GCC {HPPA_PROTECTOR_GCC}, a stack protector"
    if words in " ".join(guide.split()):
        return []
    return [f"CONTRIBUTING.md: its \"Hardening\" paragraph does not say \"{words}\" of hppa's compiler, as the"
            " hardening policy has it (HPPA_PROTECTOR_GCC in checks/test_hardening.py): say so in the guide,"
            " or mend the policy"]


# Reading a build folder.

def cached(build):
    """The variables of a build's CMakeCache.txt, NAME: value."""
    cache = build / "CMakeCache.txt"
    if not cache.is_file():
        pytest.fail(f"{shown(build)}: no CMakeCache.txt: not a build folder", pytrace=False)
    found = (re.match(r"([^#/][^:]*):[A-Z]*=(.*)", line) for line in cache.read_text().splitlines())
    return {match[1]: match[2] for match in found if match}


def target_of(build):
    """The build's target, from what CMake wrote of its platform."""
    cache = cached(build)
    platform = build / "CMakeFiles" / ".".join(cache.get(f"CMAKE_CACHE_{part}_VERSION", "")
                                              for part in ("MAJOR", "MINOR", "PATCH"))

    def set_in(file, variable):
        path = platform / file
        text = path.read_text() if path.is_file() else ""
        match = re.search(rf'^set\({variable} "(.*)"\)$', text, re.MULTILINE)
        return match[1] if match else ""

    return Target(set_in("CMakeCXXCompiler.cmake", "CMAKE_CXX_COMPILER_ID"),
                  set_in("CMakeCXXCompiler.cmake", "CMAKE_CXX_COMPILER_VERSION"),
                  set_in("CMakeSystem.cmake", "CMAKE_SYSTEM_NAME"), set_in("CMakeSystem.cmake", "CMAKE_SYSTEM_PROCESSOR"))


def compile_lines(build, program):
    """Each compile line of a program's objects: (source file from the top,
    command line)."""
    database = build / "compile_commands.json"
    if not database.is_file():
        pytest.fail(f"{shown(build)}: no compile_commands.json: a build configured with CMAKE_EXPORT_COMPILE_COMMANDS=OFF?",
                    pytrace=False)
    lines = []
    for entry in json.loads(database.read_text()):
        command = entry.get("command") or shlex.join(entry.get("arguments", []))
        if f"CMakeFiles/{program}.dir/" in command:
            file = entry["file"]
            lines.append((file[len(f"{spill.TOP}/"):] if file.startswith(f"{spill.TOP}/") else file, command))
    return lines


def link_line(build, program):
    """A program's link line, as its build tool would run it."""
    generator = cached(build).get("CMAKE_GENERATOR")
    if generator == "Ninja":
        return subprocess.run(["ninja", "-C", str(build), "-t", "commands", "-s", f"bin/{program}"],
                              check=True, capture_output=True, text=True).stdout
    if generator == "Unix Makefiles":
        return (build / "CMakeFiles" / f"{program}.dir" / "link.txt").read_text()
    pytest.fail(f"{shown(build)}: no way to read a {generator} build's link lines", pytrace=False)


def shown(build):
    """A build folder as a verdict names it: from the top, where it lies in the tree."""
    return build.relative_to(spill.TOP) if build.is_relative_to(spill.TOP) else build


@pytest.fixture(scope="module")
def programs():
    """The programs, as CMakeLists.txt lists them."""
    return spill.found(spill.array("programs"), "program in CMakeLists.txt")


@pytest.fixture(scope="module")
def target(build):
    return target_of(build)


@pytest.fixture(scope="module")
def wanted(target):
    wanted = policy(target)
    if not wanted:
        pytest.skip(f"no hardening policy for {target}, as test_the_policy_knows_the_target says")
    return wanted


# The rules on a build.

@pytest.mark.build
def test_the_policy_knows_the_target(target):
    """The hardening policy knows the build's target: GCC or Clang on Linux, or Clang on WASI."""
    spill.holds(policy_faults(target))


@pytest.mark.build
def test_compile_lines_are_hardened(build, target, wanted, programs):
    """Every object of a program is compiled optimised, with the flags that "Hardening" gives for its target; the last
    flag of each kind counts.

    On Linux: -D_FORTIFY_SOURCE=2 or 3, -fstack-protector-strong, -fstack-clash-protection and, on x86,
    -fcf-protection=full (hppa's without stack-clash protection, alpha's and, before GCC 14, hppa's without a stack
    protector); on WASI -fstack-protector-strong alone."""
    spill.holds(fault for program in programs for fault in compile_faults(target, program, compile_lines(build, program)))


@pytest.mark.build
def test_link_lines_are_hardened(build, target, wanted, programs):
    """On Linux every program is linked with -z relro and -z now, the last of each kind counting."""
    if not wanted.link:
        pytest.skip(f"the policy asks nothing of the link lines of {target}")
    spill.holds(fault for program in programs for fault in link_faults(target, program, link_line(build, program)))


@pytest.mark.build
def test_programs_show_their_hardening(build, target, wanted, programs):
    """On Linux readelf shows every program position-independent, with RELRO, immediate binding, a non-executable stack
    and, from GCC, fortified printf calls.

    The fortified calls are __printf_chk and its kin."""
    if not wanted.shows:
        pytest.skip(f"the policy asks nothing of the programs of {target}")
    faults = []
    for program in programs:
        binary = build / "bin" / program
        if not binary.is_file():
            faults.append(f"{program}: no bin/{program} in {shown(build)}: build it first")
            continue
        readelf = subprocess.run(["readelf", "-W", "-h", "-l", "-d", "--syms", str(binary)],
                                 check=True, capture_output=True, text=True).stdout
        faults += binary_faults(target, program, readelf)
    spill.holds(faults)


def test_the_guide_gives_the_hppa_exception():
    """CONTRIBUTING.md's "Hardening" paragraph gives the first GCC whose compiler for hppa takes a stack
    protector, as the hardening policy has it."""
    spill.holds(guide_faults(spill.read("CONTRIBUTING.md")))


# Counterexamples.

GCC_X86 = Target("GNU", "12.2.0", "Linux", "x86_64")
CLANG_X86 = Target("Clang", "14.0.6", "Linux", "x86_64")
GCC_ARM = Target("GNU", "12.2.0", "Linux", "aarch64")
HPPA_13 = Target("GNU", "13.3.0", "Linux", "hppa")
HPPA_14 = Target("GNU", "14.2.0", "Linux", "hppa")
ALPHA = Target("GNU", "14.2.0", "Linux", "alpha")
WASI = Target("Clang", "19.1.7", "WASI", "wasm32")
FULL = "c++ -O2 -D_FORTIFY_SOURCE=3 -fstack-protector-strong -fstack-clash-protection -fcf-protection=full -c a.cpp"
NO_CLASH = "c++ -O2 -D_FORTIFY_SOURCE=3 -fstack-protector-strong -c a.cpp"


def without(flag):
    return f"bitspill: a.cpp is compiled without {flag}"


@pytest.mark.parametrize("target, command, messages", [
    (GCC_X86, None, ["bitspill: compile_commands.json has no compile line of it"]),
    (GCC_X86, FULL, []),
    (CLANG_X86, FULL, []),
    (GCC_X86, FULL.replace("-fstack-protector-strong ", ""),
     [f"{without('-fstack-protector-strong')} (the last of its kind on its line: none): {HARDENING_FLAGS}"]),
    (GCC_X86, FULL + " -fno-stack-protector",
     [f"{without('-fstack-protector-strong')} (the last of its kind on its line: -fno-stack-protector): {HARDENING_FLAGS}"]),
    (GCC_X86, FULL.replace("-fcf-protection=full", "-fcf-protection=return"),
     [f"{without('-fcf-protection=full')} (the last of its kind on its line: -fcf-protection=return): {HARDENING_FLAGS}"]),
    (GCC_ARM, NO_CLASH.replace(" -c", " -fstack-clash-protection -c"), []),
    (GCC_ARM, NO_CLASH,
     [f"{without('-fstack-clash-protection')} (the last of its kind on its line: none): {HARDENING_FLAGS}"]),
    (GCC_X86, FULL.replace("-O2", "-O0"),
     [f"{without('optimisation, which _FORTIFY_SOURCE needs')} (the last of its kind on its line: -O0):"
      " build it as Release, RelWithDebInfo or MinSizeRel"]),
    (GCC_X86, FULL + " -U_FORTIFY_SOURCE",
     [f"{without('-D_FORTIFY_SOURCE=2 or 3')} (the last of its kind on its line: -U_FORTIFY_SOURCE):"
      " keep CMakeLists.txt adding it to an optimised build whose flags set no _FORTIFY_SOURCE"]),
    # hppa takes no stack-clash protection, and a stack protector only from GCC 14 on; alpha takes none.
    (HPPA_13, "c++ -O2 -D_FORTIFY_SOURCE=3 -c a.cpp", []),
    (HPPA_14, "c++ -O2 -D_FORTIFY_SOURCE=3 -c a.cpp",
     [f"{without('-fstack-protector-strong')} (the last of its kind on its line: none): {HARDENING_FLAGS}"]),
    (ALPHA, "c++ -O2 -D_FORTIFY_SOURCE=3 -fstack-clash-protection -c a.cpp", []),
    (WASI, "clang++ -O2 -fstack-protector-strong -c a.cpp", []),
    (WASI, "clang++ -O2 -c a.cpp",
     [f"{without('-fstack-protector-strong')} (the last of its kind on its line: none): {HARDENING_FLAGS}"]),
    # A path with a space stays one word.
    (GCC_ARM, "c++ -O2 -D_FORTIFY_SOURCE=3 -fstack-protector-strong -fstack-clash-protection -c '/a b/-fno-stack-protector'",
     []),
])
def test_compile_lines_are_hardened_counterexamples(target, command, messages):
    assert compile_faults(target, "bitspill", [("a.cpp", command)] if command else []) == messages


LINKED = "bitspill: bin/bitspill is linked without"


@pytest.mark.parametrize("target, command, messages", [
    (GCC_X86, ": && c++ -O2 -Wl,-z,relro,-z,now -Wl,--as-needed a.o -o bin/bitspill && :", []),
    (GCC_X86, "c++ -Xlinker -z -Xlinker relro -z now a.o -o bin/bitspill", []),
    (GCC_X86, "c++ -Wl,-zrelro -Wl,-znow a.o -o bin/bitspill", []),
    (GCC_X86, "c++ -Wl,-z,relro a.o -o bin/bitspill",
     [f"{LINKED} -z now (the last of its kind on its line: none): {LINKER_FLAGS}"]),
    (GCC_X86, "c++ -Wl,-z,relro,-z,now -Wl,-z,lazy,-z,norelro a.o -o bin/bitspill",
     [f"{LINKED} -z relro (the last of its kind on its line: -znorelro): {LINKER_FLAGS}",
      f"{LINKED} -z now (the last of its kind on its line: -zlazy): {LINKER_FLAGS}"]),
    # Not handed to the linker.
    (GCC_X86, "c++ -DZ=-znow -Wl,-z,relro a.o -o bin/bitspill",
     [f"{LINKED} -z now (the last of its kind on its line: none): {LINKER_FLAGS}"]),
    (WASI, "clang++ a.o -o bin/bitspill.wasm", []),
])
def test_link_lines_are_hardened_counterexamples(target, command, messages):
    assert link_faults(target, "bitspill", command) == messages


# Lines of readelf -W -h -l -d --syms of a hardened dynamic program.
HEADER = "  Type:                              DYN (Position-Independent Executable file)\n"
STACK = "  GNU_STACK      0x000000 0x0000000000000000 0x0000000000000000 0x000000 0x000000 RW  0x10\n"
RELRO = "  GNU_RELRO      0x002d88 0x0000000000003d88 0x0000000000003d88 0x000278 0x000278 R   0x1\n"
BIND_NOW = " 0x000000000000001e (FLAGS)              BIND_NOW\n"
FLAGS_1 = " 0x000000006ffffffb (FLAGS_1)            Flags: NOW PIE\n"
PRINTF = "     8: 0000000000000000     0 FUNC    GLOBAL DEFAULT  UND __printf_chk@GLIBC_2.3.4 (4)\n"
HARDENED = HEADER + STACK + RELRO + BIND_NOW + FLAGS_1 + PRINTF
LACKS = "bitspill: bin/bitspill lacks"


@pytest.mark.parametrize("target, readelf, messages", [
    (GCC_X86, HARDENED, []),
    # A static program defines its own fortified calls.
    (GCC_X86, HARDENED.replace(PRINTF, "    40: 0000000000401a20   178 FUNC    GLOBAL DEFAULT    7 __snprintf_chk\n"), []),
    (GCC_X86, HARDENED.replace(BIND_NOW, "").replace("NOW PIE", "PIE"),
     [f"{LACKS} immediate binding (readelf shows no BIND_NOW or FLAGS_1 NOW): link it with -z now"]),
    (GCC_X86, HARDENED.replace(BIND_NOW, ""), []),
    (GCC_X86, HARDENED.replace("DYN (Position-Independent Executable file)", "EXEC (Executable file)"),
     [f"{LACKS} position independence (readelf shows no Type DYN and FLAGS_1 PIE):"
      " build it with POSITION_INDEPENDENT_CODE, or with -static-pie where it is static"]),
    (GCC_X86, HARDENED.replace(RELRO, ""),
     [f"{LACKS} a RELRO segment (readelf shows no GNU_RELRO): link it with -z relro"]),
    (GCC_X86, HARDENED.replace(" RW  0x10", " RWE 0x10"),
     [f"{LACKS} a non-executable stack (readelf shows no GNU_STACK with flags RW): link it with -z noexecstack"]),
    (GCC_X86, HARDENED.replace("__printf_chk", "printf"),
     [f"{LACKS} fortified printf calls (readelf shows no __printf_chk or its kin):"
      " compile it optimised with -D_FORTIFY_SOURCE=2 or 3"]),
    # glibc fortifies no printf call for Clang.
    (CLANG_X86, HARDENED.replace("__printf_chk", "printf"), []),
])
def test_programs_show_their_hardening_counterexamples(target, readelf, messages):
    assert binary_faults(target, "bitspill", readelf) == messages


@pytest.mark.parametrize("target, messages", [
    (GCC_X86, []),
    (WASI, []),
    (Target("GNU", "12.2.0", "Windows", "x86_64"),
     ["no hardening policy for GNU 12.2.0 for Windows on x86_64: it has one for GCC and Clang on Linux and for Clang"
      " on WASI; give one to a new target in checks/test_hardening.py"]),
    (Target("", "", "Linux", "vax"),
     ["no hardening policy for an unknown compiler  for Linux on vax: it has one for GCC and Clang on Linux and for"
      " Clang on WASI; give one to a new target in checks/test_hardening.py"]),
])
def test_the_policy_knows_the_target_counterexamples(target, messages):
    assert policy_faults(target) == messages


@pytest.mark.parametrize("guide, messages", [
    ("hppa's takes no stack-clash protection, nor, before GCC 14, a stack\nprotector; alpha's no stack protector", []),
    ("hppa's takes no stack-clash protection, nor, before GCC 13, a stack\nprotector; alpha's no stack protector",
     ["CONTRIBUTING.md: its \"Hardening\" paragraph does not say \"nor, before GCC 14, a stack protector\" of hppa's"
      " compiler, as the hardening policy has it (HPPA_PROTECTOR_GCC in checks/test_hardening.py): say so in the"
      " guide, or mend the policy"]),
])
def test_the_guide_gives_the_hppa_exception_counterexamples(guide, messages):
    assert guide_faults(guide) == messages
