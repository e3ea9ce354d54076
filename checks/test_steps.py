# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""How the checks are wired: each check is run, each test is selected by a
step, and the steps' labels and fixtures hold together.

The steps are read as CTest lists them (`ctest --show-only=json-v1`) from a
configure of checks/CMakeLists.txt of their own: build/checks may be of an
older one.
"""
import json
import os
import re
import subprocess
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import spill


@pytest.fixture(scope="module")
def listing(tmp_path_factory):
    """CTest's listing of the steps, parsed."""
    folder = tmp_path_factory.mktemp("checks")
    subprocess.run(["cmake", "-S", str(spill.TOP / "checks"), "-B", str(folder)], check=True, capture_output=True)
    shown = subprocess.run(["ctest", "--test-dir", str(folder), "--show-only=json-v1"], check=True,
                           capture_output=True, text=True)
    return json.loads(shown.stdout)


def steps(listing):
    """The steps of a listing: {name, line, command, labels, needs, makes, cleans} each."""
    nodes = listing.get("backtraceGraph", {}).get("nodes", [])

    def line(test):
        # The line of the step() call: the parent of the add_test() in it.
        node = nodes[test["backtrace"]] if "backtrace" in test else {}
        caller = nodes[node["parent"]] if "parent" in node else node
        return caller.get("line", node.get("line"))

    def values(test, name):
        found = [prop["value"] for prop in test.get("properties", []) if prop["name"] == name]
        return list(found[0]) if found else []

    return [{"name": test["name"], "line": line(test), "command": test.get("command", []),
             "labels": values(test, "LABELS"), "needs": values(test, "FIXTURES_REQUIRED"),
             "makes": values(test, "FIXTURES_SETUP"), "cleans": values(test, "FIXTURES_CLEANUP")}
            for test in listing.get("tests", [])]


def where(step):
    return f"checks/CMakeLists.txt:{step['line']}" if step["line"] else "checks/CMakeLists.txt"


# A check's command line, without its comment.
def uncommented(text):
    return "\n".join(re.sub(r"(^|\s)#.*$", "", line) for line in text.splitlines())


def unrun_checks(checks, commands, texts):
    """CHECKS (paths from the top), each run if it is the command of a
    step (COMMANDS, the steps' command words as paths from the top) or
    named on a command line of another of TEXTS ({path: text}: the other
    checks and .pre-commit-config.yaml)."""
    faults = []
    for check in checks:
        named = re.compile(r"(^|[^\w.-])" + re.escape(check) + r"($|[^\w.-])", re.MULTILINE)
        if check in commands or any(named.search(uncommented(text)) for path, text in texts.items() if path != check):
            continue
        faults.append(f"{check} is the command of no step of checks/CMakeLists.txt, the entry of no hook of "
                      ".pre-commit-config.yaml, and no other check runs it: add a step that runs it")
    return faults


def unselected_tests(tests, selected, run_by_checks=()):
    """TESTS (pytest's node ids, every test of checks/test_*.py), each
    selected by a step: SELECTED is {step: node ids that its command line
    collects}; a module in RUN_BY_CHECKS is run whole by a check that a step
    runs."""
    taken = set().union(*selected.values()) if selected else set()
    return [f"{test} is selected by no step's command line: add a step of checks/CMakeLists.txt that runs "
            f"pytest-3 on {test.split('::')[0]} with its markers"
            for test in tests if test not in taken and test.split("::")[0] not in run_by_checks]


def quick_root_steps(listing):
    """The steps of a listing labelled both quick and root."""
    return [f"{where(step)}: the step {step['name']} is labelled quick and root: a quick step needs no root; "
            "label it full, or take ROOT off"
            for step in steps(listing) if "quick" in step["labels"] and "root" in step["labels"]]


def unmade_needs(listing):
    """The fixtures that steps NEED and no step MAKES, but run: every step
    needs it and nothing-left cleans it up."""
    every = steps(listing)
    made = {fixture for step in every for fixture in step["makes"]}
    # A fixture that every step needs or cleans, and one cleans: run.
    cleaned = {fixture for step in every for fixture in step["cleans"]}
    run = {fixture for fixture in cleaned if all(fixture in step["needs"] + step["cleans"] for step in every)}
    return [f"{where(step)}: the step {step['name']} NEEDS the fixture {fixture}, which no step MAKES, and CTest "
            f"would run it as if it needed nothing: name in NEEDS a fixture that a step MAKES, or add MAKES "
            f"{fixture} to the step that makes it"
            for step in every for fixture in step["needs"] if fixture not in made | run]


def from_top(word):
    path = Path(word)
    if path.is_absolute() and path.is_relative_to(spill.TOP):
        return str(path.relative_to(spill.TOP))
    return word


def pytest_part(command):
    """Where a command line runs pytest: the words up to pytest itself
    (after `cmake -E env VAR=VALUE`, say), and its arguments; None where it
    runs no pytest."""
    for at, word in enumerate(command):
        name = Path(word).name
        if re.fullmatch(r"pytest(-3)?", name):
            return command[:at + 1], command[at + 1:]
        if re.fullmatch(r"python3?", name) and command[at + 1:at + 3] == ["-m", "pytest"]:
            return command[:at + 3], command[at + 3:]
    return None


# pytest's options that take the next word as their value.
VALUED = {"-m", "-k", "-p", "-c", "-o", "--build", "--rootdir", "--deselect", "--ignore"}


def split_arguments(arguments):
    """A pytest command line's arguments as (its options, a tuple, and the
    paths and node ids that it names)."""
    options, paths, taking = [], [], False
    for word in arguments:
        if taking or word.startswith("-"):
            options.append(word)
            taking = not taking and word in VALUED
        else:
            paths.append(word)
    return tuple(options), paths


def narrowed(tests, paths):
    """Of TESTS (node ids), those under PATHS, each a folder, a module or a
    node id; all of them where no path is given."""
    def under(test, path):
        path = path.rstrip("/")
        return test == path or test.startswith((path + "/", path + "::", path + "["))
    return {test for test in tests if not paths or any(under(test, path) for path in paths)}


def collected(command, directory):
    """The node ids that a pytest command line selects, run in DIRECTORY."""
    runner, arguments = pytest_part(command)
    listed = subprocess.run([*runner, "--collect-only", "-q", *arguments], cwd=directory,
                            env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"), capture_output=True, text=True)
    # pytest exits 5 where it selects nothing.
    assert listed.returncode in (0, 5), f"{' '.join(command)} --collect-only fails:\n{listed.stdout}{listed.stderr}"
    return {line for line in listed.stdout.splitlines() if "::" in line}


def check_files():
    """The checks: the files of checks/ but checks/CMakeLists.txt, the slips,
    the Python modules (imported or collected by pytest, not run) and
    checks/quick, which runs the quick steps and is no step itself."""
    return [path for path in spill.git_files("checks")
            if not path.startswith("checks/slips/") and path not in ("checks/CMakeLists.txt", "checks/quick")
            and not path.endswith(".py")]


def test_every_check_is_run(listing):
    """Every check in checks/ is a step's command, a hook's entry, or run by another check.

    The steps are those of checks/CMakeLists.txt, the hooks those of .pre-commit-config.yaml."""
    commands = {from_top(word) for step in steps(listing) for word in step["command"]}
    texts = {path: spill.read(path) for path in [*check_files(), ".pre-commit-config.yaml"]}
    spill.holds(unrun_checks(spill.found(check_files(), "checks"), commands, texts))


@pytest.mark.parametrize("checks, commands, texts, faults", [
    (["checks/orphan"], {"checks/workflow"}, {"checks/workflow": "# checks/orphan, once it holds its own\n"},
     ["checks/orphan is the command of no step of checks/CMakeLists.txt, the entry of no hook of "
      ".pre-commit-config.yaml, and no other check runs it: add a step that runs it"]),
    (["checks/orphan"], set(), {"checks/orphan": "checks/orphan\n", "checks/orphans": "checks/orphans-too\n"},
     ["checks/orphan is the command of no step of checks/CMakeLists.txt, the entry of no hook of "
      ".pre-commit-config.yaml, and no other check runs it: add a step that runs it"]),
    (["checks/orphan"], {"checks/orphan"}, {}, []),
    (["checks/orphan"], set(), {".pre-commit-config.yaml": "        entry: checks/orphan\n"}, []),
    (["checks/orphan"], set(), {"checks/pre-commit": 'quietly "trying" "$top/checks/orphan" --all\n'}, []),
], ids=["named-in-a-comment", "named-by-itself-or-a-longer-name", "a-step", "a-hook", "run-by-a-check"])
def test_every_check_is_run_counterexamples(checks, commands, texts, faults):
    assert unrun_checks(checks, commands, texts) == faults


def test_every_test_is_selected_by_a_step(listing):
    """Every test of checks/test_*.py is selected by some step.

    A test is selected by the pytest command line of some step, or its module is run by a check that a step runs;
    conftest.py and helper modules such as spill.py are imported, not run."""
    tests = spill.found(collected(["pytest-3", "-m", "", "checks"], spill.TOP), "pytest tests")
    pytest_steps = {step["name"]: pytest_part(step["command"]) for step in steps(listing) if pytest_part(step["command"])}
    # The steps' options select among the whole suite, each set of them
    # collected once; a step's paths and node ids then narrow that down.
    parts = {name: split_arguments(arguments) for name, (runner, arguments) in pytest_steps.items()}
    runs = {(tuple(runner), options) for (runner, _), (options, _) in zip(pytest_steps.values(), parts.values())}
    with ThreadPoolExecutor(max_workers=max(1, len(runs))) as pool:
        among = dict(zip(runs, pool.map(lambda run: collected([*run[0], *run[1], "checks"], spill.TOP), runs)))
    selected = {name: narrowed(among[tuple(pytest_steps[name][0]), options], paths)
                for name, (options, paths) in parts.items()}
    # A check that runs pytest on a module by name runs it whole.
    by_checks = {module for check in check_files() for line in uncommented(spill.read(check)).splitlines()
                 if re.search(r"\bpytest", line) for module in re.findall(r"checks/test_\w+\.py", line)}
    spill.holds(unselected_tests(sorted(tests), selected, by_checks))


@pytest.mark.parametrize("tests, selected, by_checks, faults", [
    (["checks/test_a.py::test_x", "checks/test_a.py::test_y[1]"], {"a": {"checks/test_a.py::test_x"}}, set(),
     ["checks/test_a.py::test_y[1] is selected by no step's command line: add a step of checks/CMakeLists.txt "
      "that runs pytest-3 on checks/test_a.py with its markers"]),
    (["checks/test_b.py::test_x"], {}, {"checks/test_a.py"},
     ["checks/test_b.py::test_x is selected by no step's command line: add a step of checks/CMakeLists.txt "
      "that runs pytest-3 on checks/test_b.py with its markers"]),
    (["checks/test_a.py::test_x", "checks/test_b.py::test_x"],
     {"a": {"checks/test_a.py::test_x"}}, {"checks/test_b.py"}, []),
], ids=["a-test-deselected", "no-step", "a-step-and-a-check"])
def test_every_test_is_selected_by_a_step_counterexamples(tests, selected, by_checks, faults):
    assert unselected_tests(tests, selected, by_checks) == faults


@pytest.mark.parametrize("arguments, options, paths", [
    (["-rA", "checks", "-m", "build", "--build", "build/default"], ("-rA", "-m", "build", "--build", "build/default"),
     ["checks"]),
    (["-m", "step", "checks/test_builds.py::test_workflow[default]"], ("-m", "step"),
     ["checks/test_builds.py::test_workflow[default]"]),
    (["-k", "test_quotes or test_doc_kinds", "checks/test_docs.py"], ("-k", "test_quotes or test_doc_kinds"),
     ["checks/test_docs.py"]),
], ids=["marker-and-build", "node-id", "keyword"])
def test_split_arguments_counterexamples(arguments, options, paths):
    assert split_arguments(arguments) == (options, paths)


TESTS = {"checks/test_a.py::test_x", "checks/test_a.py::test_y[1]", "checks/test_ab.py::test_x"}


@pytest.mark.parametrize("paths, tests", [
    (["checks"], TESTS),
    ([], TESTS),
    (["checks/test_a.py"], {"checks/test_a.py::test_x", "checks/test_a.py::test_y[1]"}),
    (["checks/test_a.py::test_y"], {"checks/test_a.py::test_y[1]"}),
    (["checks/test_a.py::test_y[1]", "checks/test_ab.py"], {"checks/test_a.py::test_y[1]", "checks/test_ab.py::test_x"}),
], ids=["folder", "none", "module-not-its-prefix", "test-and-its-cases", "node-id-and-module"])
def test_narrowed_counterexamples(paths, tests):
    assert narrowed(TESTS, paths) == tests


def listed(*tests):
    """A listing of CTest's of steps given as (name, line, labels, needs, makes, cleans)."""
    nodes = [{"file": 0}]
    shown = []
    for name, line, labels, needs, makes, cleans in tests:
        nodes += [{"command": 1, "file": 0, "line": line, "parent": 0},
                  {"command": 0, "file": 0, "line": 72, "parent": len(nodes)}]
        properties = [{"name": "LABELS", "value": labels}, {"name": "FIXTURES_REQUIRED", "value": needs}]
        properties += [{"name": "FIXTURES_SETUP", "value": makes}] if makes else []
        properties += [{"name": "FIXTURES_CLEANUP", "value": cleans}] if cleans else []
        shown.append({"name": name, "backtrace": len(nodes) - 1, "command": ["true"], "properties": properties})
    return {"kind": "ctestInfo", "backtraceGraph": {"commands": ["add_test", "step"], "files": ["CMakeLists.txt"],
                                                   "nodes": nodes}, "tests": shown}


def test_no_quick_step_needs_root(listing):
    """No step labelled quick is labelled root: checks/quick runs the quick steps without root."""
    spill.holds(quick_root_steps(listing))


@pytest.mark.parametrize("shown, faults", [
    (listed(("pre-commit", 55, ["quick", "root"], ["run"], [], [])),
     ["checks/CMakeLists.txt:55: the step pre-commit is labelled quick and root: a quick step needs no root; "
      "label it full, or take ROOT off"]),
    (listed(("pre-commit", 55, ["quick"], ["run"], [], []), ("roots", 56, ["full", "root"], ["run"], [], [])), []),
], ids=["quick-and-root", "quick-or-root"])
def test_no_quick_step_needs_root_counterexamples(shown, faults):
    assert quick_root_steps(shown) == faults


def test_every_needed_fixture_is_made(listing):
    """Every fixture that a step NEEDS is one that a step MAKES, but run.

    run is the fixture that every step needs and nothing-left cleans up. CTest runs a step whose fixture no step
    makes as if it needed nothing."""
    spill.found({fixture for step in steps(listing) for fixture in step["needs"]} - {"run"}, "fixtures that steps need")
    spill.holds(unmade_needs(listing))


ENDS = ("nothing-left", 180, ["quick"], [], [], ["run"])


@pytest.mark.parametrize("shown, faults", [
    (listed(("build.plain", 99, ["full"], ["run"], ["build-plain"], []),
            ("hardening.plain", 101, ["full"], ["run", "plain-build"], [], []), ENDS),
     ["checks/CMakeLists.txt:101: the step hardening.plain NEEDS the fixture plain-build, which no step MAKES, "
      "and CTest would run it as if it needed nothing: name in NEEDS a fixture that a step MAKES, or add MAKES "
      "plain-build to the step that makes it"]),
    # A fixture that one step cleans but not every step needs is no run.
    (listed(("root", 10, ["full"], ["run"], [], []), ("work", 11, ["full"], ["run", "on-debian"], [], []),
            ("remove", 12, ["full"], ["run"], [], ["on-debian"]), ENDS),
     ["checks/CMakeLists.txt:11: the step work NEEDS the fixture on-debian, which no step MAKES, and CTest would "
      "run it as if it needed nothing: name in NEEDS a fixture that a step MAKES, or add MAKES on-debian to the "
      "step that makes it"]),
    (listed(("build.plain", 99, ["full"], ["run"], ["build-plain"], []),
            ("hardening.plain", 101, ["full"], ["run", "build-plain"], [], []), ENDS), []),
], ids=["needs-unmade", "cleaned-but-not-made", "needs-made"])
def test_every_needed_fixture_is_made_counterexamples(shown, faults):
    assert unmade_needs(shown) == faults


@pytest.mark.parametrize("command, part", [
    (["/usr/bin/cmake", "-E", "env", "PYTHONDONTWRITEBYTECODE=1", "/usr/bin/pytest-3", "checks/test_a.py"],
     (["/usr/bin/cmake", "-E", "env", "PYTHONDONTWRITEBYTECODE=1", "/usr/bin/pytest-3"], ["checks/test_a.py"])),
    (["python3", "-m", "pytest", "-m", "build"], (["python3", "-m", "pytest"], ["-m", "build"])),
    # A path that holds the word is no pytest.
    (["/usr/bin/ctest", "--build-and-test", "/src/pytest-tree", "/src/pytest-tree/build/plain"], None),
], ids=["through-cmake-env", "python-m", "a-path-of-that-name"])
def test_pytest_command_lines_counterexamples(command, part):
    """A step's command runs pytest where one of its words is pytest itself."""
    assert pytest_part(command) == part
