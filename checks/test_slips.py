# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""The slips: each patch of checks/slips/ breaks what its head says, and
its step catches it.

A slip's head, after its two SPDX lines, is comment lines: what it breaks,
then `# step: STEP` and `# message: TEXT`. Each slip is tried in a copy of
its own of the tree as it is now, uncommitted changes included, with spaces
in its path: the slip is applied and committed there (so that a step that
clones the tree sees it too), and STEP run through the copy's .ci/run, with
the steps that it needs and nothing-left after it. CTest must say that STEP
Failed, not that it was skipped, and a line of its output must hold TEXT.
Each step that a slip names must pass in a copy without a slip, run once
for all of them. The copies run side by side.
"""
import json
import os
import shutil
import signal
import subprocess
import threading
import xml.etree.ElementTree as ElementTree
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import spill

SLIPS = sorted((spill.TOP / "checks" / "slips").glob("*.patch"))
# The last lines of a step's output that a verdict shows.
SHOWN = 15


def slip_head(name, text):
    """The step and the message that a slip's head names: (step, message,
    faults)."""
    lines = text.splitlines()[2:]
    head = []
    for line in lines:
        if not line.startswith("# "):
            break
        head.append(line[2:])
    fields = {}
    for line in head:
        key, _, value = line.partition(": ")
        if key in ("step", "message") and value.strip():
            fields.setdefault(key, value)
    faults = []
    if set(fields) != {"step", "message"}:
        faults.append(f"{name}: its head names no step and message: after the lines that say what it breaks, "
                      "add \"# step: STEP\" and \"# message: TEXT\", the step that must fail and a text of a line "
                      "of its output")
    elif head[0].startswith(("step: ", "message: ")):
        faults.append(f"{name}: its head does not say what the slip breaks: say it in the lines before \"# step:\"")
    return fields.get("step"), fields.get("message"), faults


def junit_results(text):
    """CTest's JUnit report: {step: (verdict, output)}, the verdict as CTest
    says it: Passed, Failed, or why it did not run (SKIP_RETURN_CODE=77,
    Fixture dependency failed, ...)."""
    results = {}
    for case in ElementTree.fromstring(text).iter("testcase"):
        failure, skipped = case.find("failure"), case.find("skipped")
        if case.get("status") == "run":
            verdict = "Passed"
        elif failure is not None:
            verdict = failure.get("message") or "Failed"
        else:
            verdict = skipped.get("message") if skipped is not None else case.get("status")
        results[case.get("name")] = (verdict, case.findtext("system-out") or "")
    return results


def last_lines(output):
    return "; its last lines:\n" + "\n".join(output.splitlines()[-SHOWN:]) if output.strip() else ""


def slip_verdict(name, step, message, result):
    """What is amiss in a slip's step as CTest ran it (RESULT: the verdict
    and the output, or None where CTest says nothing of it)."""
    if result is None:
        return [f"{name}: CTest ran no step {step}: see that the checks configure with the slip"]
    verdict, output = result
    if verdict == "Failed" and any(message in line for line in output.splitlines()):
        return []
    if verdict == "Passed":
        return [f"{name}: {step} passes with the slip: the check misses what the slip breaks{last_lines(output)}"]
    if verdict == "Failed":
        return [f"{name}: {step} fails without a line holding \"{message}\": mend the head's message, or the check"
                f"{last_lines(output)}"]
    return [f"{name}: CTest says of {step} \"{verdict}\", not Failed{last_lines(output)}"]


def unslipped_verdict(step, result):
    """What is amiss in a step that a slip names, as CTest ran it without a slip."""
    if result is None:
        return [f"{step}: CTest ran no such step in the tree without a slip"]
    verdict, output = result
    if verdict == "Passed":
        return []
    return [f"{step}: CTest says \"{verdict}\" of it in the tree without a slip, where it must pass: a slip "
            f"proves nothing of a step that fails anyway{last_lines(output)}"]


def git(folder, *arguments):
    subprocess.run(["git", "-C", str(folder), *arguments], check=True, capture_output=True)


def commit(folder, message):
    git(folder, "add", "-A")
    git(folder, "-c", "user.name=slips", "-c", "user.email=slips@localhost", "-c", "commit.gpgsign=false",
        "commit", "-q", "--no-verify", "--allow-empty", "-m", message)


def tree_as_now(folder):
    """A repository at FOLDER of the tree as it is now: the last commit with
    the files that differ from it, or that git does not know but does not
    ignore, committed."""
    subprocess.run(["git", "clone", "-q", str(spill.TOP), str(folder)], check=True, capture_output=True)
    changed = subprocess.run(["git", "-C", str(spill.TOP), "diff", "-z", "--name-only", "--no-renames", "HEAD"],
                             check=True, capture_output=True, text=True).stdout.split("\0")
    unknown = subprocess.run(["git", "-C", str(spill.TOP), "ls-files", "-z", "--others", "--exclude-standard"],
                             check=True, capture_output=True, text=True).stdout.split("\0")
    for path in filter(None, changed + unknown):
        source, target = spill.TOP / path, folder / path
        if source.is_symlink() or source.exists():
            target.parent.mkdir(parents=True, exist_ok=True)
            if target.is_symlink() or target.exists():
                target.unlink()
            shutil.copy2(source, target, follow_symlinks=False)
        elif target.is_symlink() or target.exists():
            target.unlink()
    commit(folder, "the tree as it is now")


class Trials:
    """The runs of .ci/run in the copies, side by side; each one's process
    group ends with the session."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.pool = ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 1))
        self.running = set()
        self.lock = threading.Lock()
        self.copies = 0
        self.ended = False

    def run(self, tree, slip, steps):
        """Copies TREE, applies SLIP (a path, or None), commits, and runs
        STEPS through the copy's .ci/run: its results, or a fault."""
        with self.lock:
            copy = self.scratch / f"copy {self.copies}"
            self.copies += 1
        subprocess.run(["cp", "-a", str(tree), str(copy)], check=True)
        try:
            if slip is not None:
                applied = subprocess.run(["git", "-C", str(copy), "apply", str(slip)], capture_output=True, text=True)
                if applied.returncode != 0:
                    return f"{slip.stem}: no longer applies: {' '.join(applied.stderr.split())}: make it anew " \
                           "against the tree"
                commit(copy, f"the slip {slip.stem}")
            log = copy.with_name(copy.name + ".log")
            with open(log, "wb") as said:
                with self.lock:
                    if self.ended:
                        return "the session ended before the run"
                    process = subprocess.Popen([str(copy / ".ci" / "run"), *steps], cwd=copy,
                                               stdin=subprocess.DEVNULL, stdout=said, stderr=subprocess.STDOUT,
                                               start_new_session=True)
                    self.running.add(process)
                process.wait()
                with self.lock:
                    self.running.discard(process)
            report = copy / "build" / "checks" / "junit.xml"
            if not report.exists():
                return f"{slip.stem if slip else 'the tree without a slip'}: .ci/run {' '.join(steps)} wrote no " \
                       f"JUnit report{last_lines(log.read_text(errors='replace'))}"
            return junit_results(report.read_text(errors="replace"))
        finally:
            shutil.rmtree(copy, ignore_errors=True)

    def submit(self, *arguments):
        return self.pool.submit(self.run, *arguments)

    def end(self):
        self.pool.shutdown(wait=False, cancel_futures=True)
        with self.lock:
            self.ended = True
            running = list(self.running)
        for process in running:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for process in running:
            process.wait()
        self.pool.shutdown(wait=True)


def listed_steps(tree, folder):
    """The steps of TREE's checks: {name: labels}."""
    subprocess.run(["cmake", "-S", str(tree / "checks"), "-B", str(folder)], check=True, capture_output=True)
    shown = subprocess.run(["ctest", "--test-dir", str(folder), "--show-only=json-v1"], check=True,
                           capture_output=True, text=True)
    return {test["name"]: [label for prop in test.get("properties", []) if prop["name"] == "LABELS"
                           for label in prop["value"]] for test in json.loads(shown.stdout)["tests"]}


@pytest.fixture(scope="module")
def trials(tmp_path_factory):
    """Every slip's run and the unslipped run of their steps, started at once:
    {"heads": {slip: (step, message, faults)}, "steps": {step: labels},
    "slips": {slip: future}, "unslipped": future or None}."""
    scratch = tmp_path_factory.mktemp("slips") / "scratch folder"
    scratch.mkdir()
    tree = scratch / "the tree"
    tree_as_now(tree)
    steps = listed_steps(tree, scratch / "checks")
    root = os.geteuid() == 0
    heads = {slip.stem: slip_head(slip.stem, slip.read_text()) for slip in SLIPS}
    tried = {slip.stem: slip for slip in SLIPS if not heads[slip.stem][2] and heads[slip.stem][0] in steps
             and (root or "root" not in steps[heads[slip.stem][0]])}
    named = sorted({heads[name][0] for name in tried})
    found = Trials(scratch)
    try:
        unslipped = found.submit(tree, None, named) if named else None
        futures = {name: found.submit(tree, slip, [heads[name][0]]) for name, slip in tried.items()}
        yield {"heads": heads, "steps": steps, "slips": futures, "unslipped": unslipped}
    finally:
        found.end()


def outcome(future):
    """A run's results, or its fault as a list."""
    done = future.result()
    if isinstance(done, str):
        spill.holds([done])
    return done


@pytest.mark.slips
@pytest.mark.parametrize("slip", SLIPS, ids=[slip.stem for slip in SLIPS])
def test_slip(trials, slip):
    """Each slip makes the step that its head names fail with its head's message, where that step passes without it.

    The message must be in a line of the step's output."""
    name = slip.stem
    step, message, faults = trials["heads"][name]
    spill.holds(faults)
    if step not in trials["steps"]:
        spill.holds([f"{name}: its head names the step {step}, which checks/CMakeLists.txt does not have "
                     "(.ci/run --list lists the steps): name the step that the slip breaks"])
    if name not in trials["slips"]:
        pytest.skip(f"{name}: {step} needs root, which this run has not")
    results = outcome(trials["slips"][name])
    spill.holds(slip_verdict(name, step, message, results.get(step)))
    spill.holds(unslipped_verdict(step, outcome(trials["unslipped"]).get(step)))


# REUSE-IgnoreStart (the heads of slips, not this file's)
@pytest.mark.parametrize("name, text, head", [
    ("steps.quick-root", "# SPDX-License-Identifier: MIT\n# SPDX-FileCopyrightText: 2026 The spill developers\n"
     "# Labels pre-commit root.\n# step: steps\n# message: is labelled quick and root\ndiff --git a/x b/x\n",
     ("steps", "is labelled quick and root", [])),
    ("steps.quick-root", "# SPDX-License-Identifier: MIT\n# SPDX-FileCopyrightText: 2026 The spill developers\n"
     "# Labels pre-commit root.\n# FAIL: steps: the step pre-commit is labelled quick\ndiff --git a/x b/x\n",
     (None, None, ["steps.quick-root: its head names no step and message: after the lines that say what it "
                   "breaks, add \"# step: STEP\" and \"# message: TEXT\", the step that must fail and a text of "
                   "a line of its output"])),
    # Lines after the head are the patch's, whatever they say.
    ("steps.quick-root", "# SPDX-License-Identifier: MIT\n# SPDX-FileCopyrightText: 2026 The spill developers\n"
     "# Labels pre-commit root.\n# step: steps\ndiff --git a/x b/x\n+# message: quick\n",
     ("steps", None, ["steps.quick-root: its head names no step and message: after the lines that say what it "
                      "breaks, add \"# step: STEP\" and \"# message: TEXT\", the step that must fail and a text of "
                      "a line of its output"])),
    ("steps.quick-root", "# SPDX-License-Identifier: MIT\n# SPDX-FileCopyrightText: 2026 The spill developers\n"
     "# step: steps\n# message: is labelled quick and root\ndiff --git a/x b/x\n",
     ("steps", "is labelled quick and root",
      ["steps.quick-root: its head does not say what the slip breaks: say it in the lines before \"# step:\""])),
], ids=["good", "old-head", "message-in-the-patch", "says-not-what"])
# REUSE-IgnoreEnd
def test_slip_head_counterexamples(name, text, head):
    """A slip's head says what it breaks, then names its step and message."""
    assert slip_head(name, text) == head


@pytest.mark.parametrize("result, faults", [
    (("Failed", "FAIL: steps: the step pre-commit is labelled quick and root\n"), []),
    (("Passed", "ok: steps\n"), ["s.x: steps passes with the slip: the check misses what the slip breaks; its "
                                 "last lines:\nok: steps"]),
    (("Failed", "FAIL: steps: something else\n"),
     ["s.x: steps fails without a line holding \"labelled quick and root\": mend the head's message, or the check; "
      "its last lines:\nFAIL: steps: something else"]),
    (("SKIP_RETURN_CODE=77", ""), ["s.x: CTest says of steps \"SKIP_RETURN_CODE=77\", not Failed"]),
    (("Timeout", "labelled quick and root\n"), ["s.x: CTest says of steps \"Timeout\", not Failed; its last "
                                                "lines:\nlabelled quick and root"]),
    (None, ["s.x: CTest ran no step steps: see that the checks configure with the slip"]),
], ids=["caught", "passes", "other-failure", "skipped", "timeout", "not-run"])
def test_slip_verdict_counterexamples(result, faults):
    """A slip holds where CTest says its step Failed with a line that holds its message."""
    assert slip_verdict("s.x", "steps", "labelled quick and root", result) == faults


REPORT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="4" failures="1" disabled="0" skipped="2">
	<testcase name="ok" classname="ok" time="0.1" status="run"><system-out>fine
</system-out></testcase>
	<testcase name="bad" classname="bad" time="0.1" status="fail"><failure message=""/><system-out>FAIL: x
</system-out></testcase>
	<testcase name="skip" classname="skip" time="0.1" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>skip: y
</system-out></testcase>
	<testcase name="after" classname="after" time="0" status="notrun"><skipped message="Fixture dependency failed"/>
		<system-out>Failed test dependencies: setup</system-out></testcase>
</testsuite>"""


def test_junit_results_counterexamples():
    """CTest's JUnit report gives each step's verdict, as CTest words it, and its output."""
    assert junit_results(REPORT) == {"ok": ("Passed", "fine\n"), "bad": ("Failed", "FAIL: x\n"),
                                     "skip": ("SKIP_RETURN_CODE=77", "skip: y\n"),
                                     "after": ("Fixture dependency failed", "Failed test dependencies: setup")}
