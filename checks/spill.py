# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""What the checks share: the tree, the facts that the scripts keep, and
the verdict of a rule."""
import subprocess
from pathlib import Path

import pytest

TOP = Path(__file__).resolve().parent.parent


def read(path):
    """The text of a file of the tree, by its path from the top."""
    return (TOP / path).read_text()


def git_files(*patterns):
    """The files that git knows or would add, as paths from the top, of
    the pathspecs given (every file without any)."""
    listed = subprocess.run(["git", "-C", str(TOP), "ls-files", "-z", "--cached", "--others", "--exclude-standard",
                             "--", *patterns], check=True, capture_output=True, text=True).stdout
    return sorted({path for path in listed.split("\0") if path and (TOP / path).is_file()})


def bash(script):
    """The lines that a bash script prints, run at the top with
    scripts/lib/common.bash and scripts/lib/presets.bash sourced: the facts
    that the scripts keep, as they keep them."""
    prelude = "source scripts/lib/common.bash && source scripts/lib/presets.bash\n"
    done = subprocess.run(["bash", "-c", prelude + script], cwd=TOP, check=True, capture_output=True, text=True)
    return done.stdout.splitlines()


def array(*names):
    """The words of the scripts' arrays NAMES (programs, target_presets,
    release_architectures, ...), one array after another."""
    return bash('printf "%s\\n"' + "".join(f' "${{{name}[@]}}"' for name in names))


def found(items, what):
    """ITEMS, which must not be empty: a rule that finds nothing to check
    fails."""
    items = list(items)
    if not items:
        pytest.fail(f"found no {what} to check", pytrace=False)
    return items


def holds(faults):
    """Fails with each fault on a line of its own, where there are any."""
    faults = list(faults)
    if faults:
        pytest.fail("\n".join(faults), pytrace=False)
