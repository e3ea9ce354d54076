# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""The options of the checks' pytest suite: the build folder that the
tests marked build check."""
from pathlib import Path

import pytest

import spill


def pytest_addoption(parser):
    parser.addoption("--build", metavar="FOLDER", help="the build folder that the tests marked build check")


@pytest.fixture(scope="session")
def build(request):
    """The build folder given with --build, as a path from the tree's top."""
    folder = request.config.getoption("--build")
    if folder is None:
        pytest.fail("no build folder: the tests marked build need --build FOLDER", pytrace=False)
    path = Path(folder) if Path(folder).is_absolute() else spill.TOP / folder
    if not path.is_dir():
        pytest.fail(f"{folder}: no such build folder: build it first (cmake --workflow --preset PRESET)", pytrace=False)
    return path


def pytest_sessionfinish(session, exitstatus):
    """A run whose every test skipped exits 77, which CTest counts as a
    skipped step."""
    stats = session.config.pluginmanager.get_plugin("terminalreporter").stats
    ran = ("passed", "failed", "error", "xfailed", "xpassed")
    if exitstatus == 0 and stats.get("skipped") and not any(stats.get(outcome) for outcome in ran):
        session.exitstatus = 77
