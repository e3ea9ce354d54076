# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""How the project's scripts answer their options: the usage on --help and
-h, and a refusal of what their check_options call does not take."""
import re
import stat
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pytest

import spill

# The line that calls check_options MIN MAX "$@": the first one.
CALL = re.compile(r'^check_options\s+(\S+)\s+(\S+)', re.MULTILINE)
# What a script may do before check_options: source its libraries and name
# the options it knows.
BEFORE = re.compile(r'^\s*(#.*)?$|^source |^known_options=')
# An operand that may repeat, as a usage writes it: OPERAND... or [OPERAND...].
REPEATS = re.compile(r'[]A-Za-z_]\.\.\.')


def answer(script, *arguments):
    """What SCRIPT does with the arguments given: (status, stdout, stderr)."""
    done = subprocess.run([str(script), *arguments], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def help_faults(script, name):
    """What is amiss in how the script at SCRIPT (a Path; NAME in the
    messages) answers --help, -h, an unknown option, and one operand too few
    and one too many for its check_options call."""
    faults = []
    text = script.read_text()
    status, usage, _ = answer(script, "--help")
    if status != 0 or not usage.strip():
        return [f"{name} --help prints no usage on stdout with status 0: call check_options before anything else"]
    if answer(script, "-h")[:2] != (0, usage):
        faults.append(f"{name} -h does not print its usage as --help does: call check_options before anything else")

    def refuses(what, *arguments):
        status, out, err = answer(script, *arguments)
        if status != 2 or out or err.splitlines()[1:] != usage.splitlines():
            faults.append(f"{name} takes {what} without a line saying why, its usage on stderr, status 2 and "
                          f"nothing on stdout (status {status}): let check_options refuse it")

    refuses("an unknown option", "--no-such-option")
    shell = text.startswith("#!/bin/bash") or text.startswith("#!/usr/bin/env bash")
    call = CALL.search(text)
    if not shell:
        return faults
    if not call:
        return faults + [f"{name} calls no check_options: call check_options MIN MAX \"$@\" after sourcing "
                         "scripts/lib/common.bash"]
    for number, line in enumerate(text[:call.start()].splitlines(), 1):
        if not BEFORE.match(line):
            faults.append(f"{name}:{number}: works before check_options: {line.strip()}: move it after the "
                          "check_options call")
    low, high = call.group(1), call.group(2).strip('"')
    if not low.isdigit() or not (high.isdigit() or high == ""):
        return faults + [f"{name}: {call.group(0)}: MIN and MAX are not numbers"]
    if high == "" and not REPEATS.search(usage):
        faults.append(f"{name}: check_options takes any number of operands, yet its usage repeats none "
                      f"(OPERAND...): {call.group(0)}")
    elif high and REPEATS.search(usage):
        faults.append(f"{name}: its usage repeats an operand, yet check_options takes at most {high}: "
                      f"{call.group(0)}")
    for count in (int(low) - 1, int(high) + 1 if high else -1):
        if count >= 0:
            refuses(f"{count} operands", *["no-such-operand"] * count)
    return faults


def entry_points():
    """The executable files of scripts/, checks/, bench/ and .ci/."""
    return [path for path in spill.git_files("scripts", "checks", "bench", ".ci")
            if (spill.TOP / path).stat().st_mode & stat.S_IXUSR]


def test_scripts_answer_help():
    """Every executable script answers --help and -h with its usage, and a wrong option or operand count with its usage
    on stderr and status 2, doing nothing else.

    The scripts are those of scripts/, checks/, bench/ and .ci/; the wrong counts are one operand too few and one
    too many for its check_options call, and nothing is on stdout; before check_options it only sources its
    libraries."""
    scripts = spill.found(entry_points(), "executable scripts")
    # Each script's answers at once: they take seconds one by one.
    with ThreadPoolExecutor(max_workers=len(scripts)) as pool:
        faults = pool.map(lambda path: help_faults(spill.TOP / path, path), scripts)
    spill.holds(fault for found in faults for fault in found)


COMMON = spill.TOP / "scripts/lib/common.bash"
# REUSE-IgnoreStart (a script's head, not this file's)
HEAD = "#!/bin/bash\n# SPDX-License-Identifier: MIT\n# Counts the files.\n#   count FOLDER\n"
# REUSE-IgnoreEnd


@pytest.mark.parametrize("body, faults", [
    # As a check that takes any number of operands, though its usage names one.
    (f'source "{COMMON}"\ncheck_options 1 "" "$@"\n',
     ['count: check_options takes any number of operands, yet its usage repeats none (OPERAND...): '
      'check_options 1 ""']),
    # A default operand of its own, given to check_options.
    (f'source "{COMMON}"\ncheck_options 1 1 "$@" .\n',
     ["count takes 0 operands without a line saying why, its usage on stderr, status 2 and nothing on stdout "
      "(status 0): let check_options refuse it"]),
    (f'source "{COMMON}"\ncd /\ncheck_options 1 1 "$@"\n',
     ["count:6: works before check_options: cd /: move it after the check_options call"]),
    (f'source "{COMMON}"\n[ "$1" != --no-such-option ] || exit 1\ncheck_options 1 1 "$@"\n',
     ["count takes an unknown option without a line saying why, its usage on stderr, status 2 and nothing on "
      "stdout (status 1): let check_options refuse it",
      "count:6: works before check_options: [ \"$1\" != --no-such-option ] || exit 1: move it after the "
      "check_options call",
      "count takes 0 operands without a line saying why, its usage on stderr, status 2 and nothing on stdout "
      "(status 1): let check_options refuse it"]),
    ('true\n', ["count --help prints no usage on stdout with status 0: call check_options before anything "
                     "else"]),
    (f'source "{COMMON}"\ncheck_options 1 1 "$@"\n', []),
], ids=["any-number", "default-operand", "work-first", "option-taken", "no-usage", "good"])
def test_scripts_answer_help_counterexamples(tmp_path, body, faults):
    script = tmp_path / "count"
    script.write_text(HEAD + body)
    script.chmod(0o755)
    assert help_faults(script, "count") == faults
