# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""The builds and test tables that steps of checks/CMakeLists.txt run, and
the look at what a run of .ci/run leaves behind.

Each test marked step is the whole of the step of its name and runs only
there (`pytest-3 -m step checks/test_builds.py::TEST[PARAMETER]`): a
workflow, a table under a container's seccomp rule or on busy cores, a
build of its own. A failure's first line names the step, the build folder
and the command, then comes the tool's output; a pass prints CTest's
verdict on the table.
"""
import ctypes
import os
import re
import shlex
import signal
import subprocess

import pytest

import spill


def facts():
    """The presets and the table's options, as the scripts keep them."""
    lines = spill.bash(r'''
        for p in "${workflow_presets[@]}"; do echo "workflow $p ${newer_debian[$p]-}"; done
        for p in "${target_presets[@]}"; do [[ ${preset_triple[$p]} != *-mingw32 ]] || echo "windows $p"; done
        echo "table ${table_options[*]}"
        echo "debian $this_debian"''')
    workflows = {}
    windows = []
    for line in lines:
        kind, *words = line.split()
        if kind == "workflow":
            workflows[words[0]] = words[1] if len(words) > 1 else None
        elif kind == "windows":
            windows.append(words[0])
        elif kind == "table":
            table = words
        else:
            debian = words[0]
    return workflows, windows, table, debian


WORKFLOWS, WINDOWS, TABLE_OPTIONS, THIS_DEBIAN = facts()
# The program that runs a command under a container's rule for
# personality(2), built by the step build.personality-rule beside the
# checks' own build.
PERSONALITY_RULE = spill.TOP / "build" / "checks" / "personality-rule"


def where(path):
    """A path as the messages give it: from the top where it lies below."""
    return str(path.relative_to(spill.TOP)) if path.is_relative_to(spill.TOP) else str(path)


def run(step, what, folder, command):
    """Runs COMMAND at the top; fails, naming the step, what it was doing,
    the build folder and the command, then giving the output, unless it
    succeeds. Returns its output, stderr and stdout as they came."""
    done = subprocess.run(command, cwd=spill.TOP, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    if done.returncode != 0:
        pytest.fail(f"{step}: {what} in {where(folder)} failed with status {done.returncode}: "
                    f"{shlex.join(str(word) for word in command)}; its output:\n{done.stdout}", pytrace=False)
    return done.stdout


def verdict(output):
    """CTest's verdict on a table, from its output."""
    found = re.findall(r"^\d+% tests passed.*$", output, re.MULTILINE)
    return found[-1] if found else "no verdict of CTest"


def build_and_test(folder, *options):
    """ctest --build-and-test of the tree into FOLDER."""
    return ["ctest", "--build-and-test", str(spill.TOP), str(folder), *options]


@pytest.mark.step
@pytest.mark.parametrize("preset", WORKFLOWS)
def test_workflow(preset):
    """Each workflow preset's workflow passes its whole test table, and its binaries are for its target.

    It runs `cmake --workflow --preset PRESET` in build/PRESET. A preset whose toolchain only a newer Debian release
    has is skipped."""
    if WORKFLOWS[preset]:
        pytest.skip(f"{preset}: its toolchain needs Debian {WORKFLOWS[preset]}, and this is Debian {THIS_DEBIAN}")
    step, folder = f"workflow.{preset}", spill.TOP / "build" / preset
    output = run(step, f"the {preset} workflow", folder, ["cmake", "--workflow", "--preset", preset])
    run(step, "the binaries' headers", folder,
        ["pytest-3", "-m", "build", "--build", where(folder), "checks/test_binaries.py"])
    print(f"{step}: the {preset} workflow: {verdict(output)}; its binaries are for its target")


@pytest.mark.step
def test_build_personality_rule():
    """tests/personality-rule.cpp compiles.

    It runs a command under the personality(2) rule of Docker's or Podman's default seccomp profile."""
    PERSONALITY_RULE.parent.mkdir(parents=True, exist_ok=True)
    run("build.personality-rule", "compiling tests/personality-rule.cpp", PERSONALITY_RULE.parent,
        ["c++", "-std=c++20", "-O2", "-o", str(PERSONALITY_RULE), "tests/personality-rule.cpp"])
    print(f"build.personality-rule: {where(PERSONALITY_RULE)}, compiled")


@pytest.mark.step
@pytest.mark.parametrize("preset, profile", [pytest.param(preset, profile, id=f"{preset}.{profile}")
                                             for preset in WINDOWS for profile in ("docker", "podman")])
def test_container(preset, profile):
    """Each Windows test table passes under the personality(2) rule of Docker's and of Podman's seccomp profile."""
    step, folder = f"container.{preset}.{profile}", spill.TOP / "build" / preset
    if not PERSONALITY_RULE.is_file():
        pytest.fail(f"{step}: no {where(PERSONALITY_RULE)}: the step build.personality-rule builds it", pytrace=False)
    output = run(step, f"the table under {profile}'s personality rule", folder,
                 [str(PERSONALITY_RULE), profile, "ctest", "--test-dir", where(folder), *TABLE_OPTIONS])
    print(f"{step}: the {preset} table under {profile}'s personality(2) rule: {verdict(output)}")


@pytest.mark.step
def test_plain_build():
    """README's plain build, with Makefiles and no preset, configures and builds."""
    folder = spill.TOP / "build" / "plain"
    run("build.plain", "the plain build", folder, build_and_test(folder, "--build-generator", "Unix Makefiles"))
    print(f"build.plain: configured and built with Makefiles in {where(folder)}")


@pytest.mark.step
@pytest.mark.parametrize("build_type", ["Debug", "RelWithDebInfo"])
def test_clang_warnings(build_type):
    """Clang compiles the programs without a warning at Debug and RelWithDebInfo.

    These are the build types at which no preset builds with Clang."""
    folder = spill.TOP / "build" / f"clang-{build_type}"
    run(f"clang-warnings.{build_type}", f"the {build_type} build with Clang, warnings as errors", folder,
        build_and_test(folder, "--build-generator", "Ninja", "--build-options", "-DCMAKE_CXX_COMPILER=clang++",
                       f"-DCMAKE_BUILD_TYPE={build_type}", "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON",
                       "-DBUILD_TESTING=OFF"))
    print(f"clang-warnings.{build_type}: no warning")


@pytest.mark.step
def test_valgrind():
    """The test table passes under valgrind's memcheck, with no error and no leak."""
    folder = spill.TOP / "build" / "valgrind"
    output = run("valgrind", "the table under valgrind", folder, build_and_test(
        folder, "--build-generator", "Ninja", "--build-options", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
        "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON",
        "-DSPILL_TEST_LAUNCHER=valgrind;-q;--error-exitcode=99;--leak-check=full;--log-fd=9",
        "--test-command", "ctest", *TABLE_OPTIONS))
    print(f"valgrind: the table under valgrind: {verdict(output)}")


def die_with_parent():
    """In a child before it runs its program: the kernel kills it when the
    process that started it ends, however that ends."""
    if ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL) != 0:  # PR_SET_PDEATHSIG
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_PDEATHSIG)")


@pytest.fixture
def busy_cores():
    """A busy loop on each core this process may run on, stopped however
    the test ends; the number of cores."""
    loops = []
    try:
        for _ in os.sched_getaffinity(0):
            loops.append(subprocess.Popen(["sh", "-c", "while :; do :; done"], stdin=subprocess.DEVNULL,
                                          preexec_fn=die_with_parent))
        yield len(loops)
    finally:
        for loop in loops:
            loop.kill()
        for loop in loops:
            loop.wait()


@pytest.mark.step
def test_stress_tests(build, busy_cores):
    """The test table passes over and over, with every core kept busy.

    Twice as many cases run at once as there are cores: each broken-pipe case, whose pipe a slow shell could still
    hold open, 150 times, every other case 15 times."""
    jobs = 2 * busy_cores
    for repeats, selection in ((150, ["-R", "broken-pipe"]), (15, [])):
        cases = " ".join(selection) or "the whole table"
        what = f"{cases}, each case {repeats} times at -j {jobs} on {busy_cores} busy cores"
        output = run("stress-tests", what, build, ["ctest", "--test-dir", str(build), *TABLE_OPTIONS, "-j", str(jobs),
                                                   "--repeat", f"until-fail:{repeats}", *selection])
        print(f"stress-tests: {what}: {verdict(output)}")


def processes_left(processes, self):
    """Of PROCESSES, (pid, parent's pid, ps's state, command line), those
    alive but SELF, those that lead to it and those that it started."""
    parent = {pid: ppid for pid, ppid, _, _ in processes}
    ours = set()
    pid = self
    while pid and pid not in ours:
        ours.add(pid)
        pid = parent.get(pid, 0)

    def started_by_self(pid):
        seen = set()
        while pid and pid != self and pid not in seen:
            seen.add(pid)
            pid = parent.get(pid, 0)
        return pid == self

    return [f"the processes of the run: still running: {args}: the step that started it must stop it and wait for it"
            for pid, _, state, args in processes
            if pid not in ours and not started_by_self(pid) and not state.startswith("Z")]


def mounts_left(mounts, at_start):
    """Of the MOUNTS now, those that were not mounted AT_START."""
    return [f"the mounts of the run: still mounted: {mount}: the step that mounted it must unmount it"
            for mount in sorted(set(mounts) - set(at_start))]


@pytest.mark.step
def test_nothing_left():
    """Whatever a step of .ci/run starts or mounts ends with it.

    After the last step no process of the run is left but the run itself, and no mount that the run made."""
    if os.environ.get("SPILL_RUN_UNCONTAINED"):
        pytest.skip(f"the processes and mounts of a run: {os.environ['SPILL_RUN_UNCONTAINED']}")
    if not os.environ.get("SPILL_RUN_MOUNTS"):
        pytest.skip("the processes and mounts of a run: not in a run of .ci/run")
    listing = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,stat=,args="], check=True, capture_output=True, text=True)
    processes = []
    for line in spill.found(listing.stdout.splitlines(), "process"):
        pid, ppid, state, args = (line.split(None, 3) + [""])[:4]
        processes.append((int(pid), int(ppid), state, args))
    mounts = subprocess.run(["findmnt", "-rn", "-o", "TARGET"], check=True, capture_output=True, text=True)
    spill.holds(processes_left(processes, os.getpid())
                + mounts_left(mounts.stdout.splitlines(), os.environ["SPILL_RUN_MOUNTS"].splitlines()))


# A run as ps shows it: the namespaces' init, CTest, this check and the ps
# that it started.
RUN = [(1, 0, "Ss", "bash .ci/run"), (10, 1, "S", "ctest --test-dir build/checks"),
       (20, 10, "S", "python3 /usr/bin/pytest-3"), (30, 20, "R", "ps -e -o pid=,ppid=,stat=,args=")]


@pytest.mark.parametrize("processes, faults", [
    (RUN, []),
    (RUN + [(31, 30, "S", "sh -c true")], []),
    (RUN + [(40, 1, "Z", "[sh] <defunct>")], []),
    (RUN + [(40, 1, "S", "sleep 600"), (41, 40, "S", "sleep 5")],
     ["the processes of the run: still running: sleep 600: the step that started it must stop it and wait for it",
      "the processes of the run: still running: sleep 5: the step that started it must stop it and wait for it"]),
], ids=["the run", "started by the check", "exited", "left to init"])
def test_nothing_left_processes_counterexamples(processes, faults):
    assert processes_left(processes, 20) == faults


@pytest.mark.parametrize("mounts, faults", [
    (["/", "/proc"], []),
    (["/", "/proc", "/srv/root/sys"],
     ["the mounts of the run: still mounted: /srv/root/sys: the step that mounted it must unmount it"]),
], ids=["the run's own", "left mounted"])
def test_nothing_left_mounts_counterexamples(mounts, faults):
    assert mounts_left(mounts, ["/", "/proc", "/dev"]) == faults
