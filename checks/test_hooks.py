# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""Which files each hook of .pre-commit-config.yaml takes.

A hook's rule holds for every file of its kind, so its selection is what a
new file depends on: these tests run pre-commit itself, with each hook's
command replaced by one that records the files it is given, over new files
in a new folder and over the tree.
"""
import os
import shlex
import subprocess
from pathlib import Path

import pytest
import yaml

TOP = Path(__file__).resolve().parent.parent
CONFIG = yaml.safe_load((TOP / ".pre-commit-config.yaml").read_text())
HOOKS = [hook for repo in CONFIG["repos"] for hook in repo["hooks"]]
# The hooks that take files; the others (reuse) run once over the tree.
FILE_HOOKS = {hook["id"] for hook in HOOKS if hook.get("pass_filenames", True)}

BASH = "#!/bin/bash\necho\n"
# A new file of each kind, as a contributor might add it, and the hooks
# that must take it: (path, content, executable, hooks).
NEW_FILES = [
    ("lib/fold.hpp", "int fold();\n", False, {"clang-format", "clang-tidy", "cppcheck"}),
    ("lib/fold.h", "int fold();\n", False, {"clang-format", "clang-tidy", "cppcheck"}),
    ("lib/fold.cc", "int fold() { return 0; }\n", False, {"clang-format", "clang-tidy", "cppcheck"}),
    ("lib/fold.cpp", "int fold() { return 0; }\n", False, {"clang-format", "clang-tidy", "cppcheck"}),
    ("tools/fold", BASH, True, {"shellcheck"}),
    ("tools/fold-sh", "#!/bin/sh\necho\n", True, {"shellcheck"}),
    ("tools/fold-env", "#!/usr/bin/env bash\necho\n", True, {"shellcheck"}),
    ("tools/fold.sh", "echo\n", False, {"shellcheck"}),
    ("tools/lib/fold.bash", "echo\n", False, {"shellcheck"}),
    ("fold/fold.1", ".Dd January 1, 2027\n", False, {"mandoc", "man-width"}),
    ("fold/fold.8", ".Dd January 1, 2027\n", False, {"mandoc", "man-width"}),
    ("CMakeUserPresets.json", "{}\n", False, {"presets-schema"}),
    ("debian/changelog", "", False, {"changelog"}),
    # Files of no hook's kind.
    ("docs/fold.md", "# Fold\n", False, set()),
    ("tools/fold.py", "#!/usr/bin/python3\n", True, set()),
    ("data/fold.json", "{}\n", False, set()),
    ("fold/fold.1.md", "# fold\n", False, set()),
]


def git(repo, *arguments):
    subprocess.run(["git", "-C", str(repo), *arguments], check=True, capture_output=True)


def files_taken(repo, tmp_path):
    """Runs every hook over the files that git knows in REPO, each
    recording what it is given, and returns {hook id: set of paths}."""
    records = tmp_path / "records"
    records.mkdir()
    recording = {"repos": [{"repo": "local", "hooks": []}]}
    for hook in HOOKS:
        record = records / hook["id"]
        stub = dict(hook, entry="sh -c " + shlex.quote('printf "%s\\n" "$@" >>"$0"') + " " + shlex.quote(str(record)))
        recording["repos"][0]["hooks"].append(stub)
    config = tmp_path / "recording.yaml"
    config.write_text(yaml.safe_dump(recording))
    environment = dict(os.environ, PRE_COMMIT_HOME=os.environ.get("PRE_COMMIT_HOME", str(tmp_path / "home")))
    run = subprocess.run(["pre-commit", "run", "--config", str(config), "--all-files", "--color", "never"],
                         cwd=repo, env=environment, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    return {hook["id"]: set((records / hook["id"]).read_text().split()) if (records / hook["id"]).exists() else set()
            for hook in HOOKS}


@pytest.fixture(scope="module")
def new_files(tmp_path_factory):
    """A new repository that holds one new file of each case."""
    tmp_path = tmp_path_factory.mktemp("new")
    repo = tmp_path / "repo"
    for path, content, executable, _ in NEW_FILES:
        file = repo / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(content)
        file.chmod(0o755 if executable else 0o644)
    subprocess.run(["git", "init", "-q", str(repo)], check=True)
    git(repo, "add", "-A")
    return files_taken(repo, tmp_path)


@pytest.mark.parametrize("path, hooks", [(case[0], case[3]) for case in NEW_FILES], ids=[case[0] for case in NEW_FILES])
def test_a_new_file_goes_to_the_hooks_of_its_kind(new_files, path, hooks):
    """A new file in a new folder goes to every hook of its kind and to no other."""
    taken = {hook for hook, paths in new_files.items() if path in paths}
    missing, extra = sorted(hooks - taken), sorted(taken - hooks)
    assert not missing, f"{path}: not taken by {', '.join(missing)}, though of its kind: widen the hook's types or files in .pre-commit-config.yaml"
    assert not extra, f"{path}: taken by {', '.join(extra)}, though not of its kind: narrow the hook's types or files in .pre-commit-config.yaml"


def test_every_file_hook_has_a_case():
    """Every hook that takes files has a case of its kind."""
    covered = set().union(*(case[3] for case in NEW_FILES))
    assert FILE_HOOKS <= covered, f"no case in NEW_FILES of checks/test_hooks.py gives a new file to {', '.join(sorted(FILE_HOOKS - covered))}: add one"


def test_every_file_hook_finds_files_in_the_tree(tmp_path):
    """Every hook that takes files finds some in the tree.

    A hook that finds nothing checks nothing."""
    taken = files_taken(TOP, tmp_path)
    idle = sorted(hook for hook in FILE_HOOKS if not taken[hook])
    assert not idle, f".pre-commit-config.yaml: {', '.join(idle)} take no file of the tree: mend their types or files"


def test_every_hook_is_local():
    """Every hook is a local one of an installed tool: nothing is fetched."""
    remote = [repo["repo"] for repo in CONFIG["repos"] if repo["repo"] != "local"]
    assert not remote, f".pre-commit-config.yaml: {', '.join(remote)} would be fetched: use a repo: local hook"
    foreign = sorted(hook["id"] for hook in HOOKS if hook.get("language") != "system")
    assert not foreign, f".pre-commit-config.yaml: {', '.join(foreign)} need an environment that pre-commit installs: use language: system"


WIDE_PAGE = ".Dd January 1, 2027\n.Dt FOLD 1\n.Os\n.Sh NAME\n.Nm fold\n.Nd folds\n.Sh DESCRIPTION\n.Bd -literal\n" + "x" * 81 + "\n.Ed\n"
# The project's own hooks on small bad files: (hook, file name, content,
# the line that the hook must print for it, with PATH for the file's path).
BAD_FILES = [
    ("hook-man-width", "fold.1", WIDE_PAGE,
     "FAIL: hook-man-width: PATH: wider than 80 columns under man, on its shown lines 7: break the line, or shorten it"),
    ("hook-man-width", "fold.1", "",
     "FAIL: hook-man-width: PATH: man -l shows no page"),
    ("hook-presets-schema", "CMakePresets.json",
     '{"version": 6, "configurePresets": [{"name": "base", "hidden": "yes"}]}',
     "FAIL: hook-presets-schema: PATH: configure preset \"base\": hidden: 'yes' is not of type 'boolean'"),
    ("hook-presets-schema", "CMakePresets.json", '{"version": 99}',
     "FAIL: hook-presets-schema: PATH: version 99, which this CMake's schema does not know"),
]


@pytest.mark.parametrize("hook, name, content, message", BAD_FILES, ids=[f"{case[0]}-{i}" for i, case in enumerate(BAD_FILES)])
def test_a_bad_file_fails_its_hook_with_its_message(tmp_path, hook, name, content, message):
    """Each of the project's own hooks fails on a bad file with its message.

    The message names the file, the fault and the fix."""
    path = tmp_path / name
    path.write_text(content)
    run = subprocess.run([str(TOP / "checks" / hook), str(path)], capture_output=True, text=True)
    assert run.returncode == 1, run.stderr
    assert message.replace("PATH", str(path)) in run.stderr.splitlines(), run.stderr
