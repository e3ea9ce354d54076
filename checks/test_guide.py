# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""CONTRIBUTING.md's rules: each is a test's docstring or a hook's name,
word for word, and nothing else is stated as a rule.

A rule is a test of checks/test_*.py, a function whose name does not end
in _counterexamples (those are its bad inputs), and its docstring's first
paragraph; or a hook of .pre-commit-config.yaml and its name.
"""
import ast
import re

import pytest
import yaml

import spill

SECTION = "## The rules"


def words(text):
    return " ".join(text.split())


def rules_of_tests(modules):
    """{"FILE::TEST": the rule} of the test modules given as {file name:
    source}."""
    rules = {}
    for name, source in modules.items():
        for node in ast.parse(source).body:
            if isinstance(node, ast.FunctionDef) and node.name.startswith("test_") \
                    and not node.name.endswith("_counterexamples"):
                rules[f"{name}::{node.name}"] = words((ast.get_docstring(node) or "").split("\n\n")[0])
    return rules


def hook_rules(config):
    """{"hook ID": the hook's name} of a pre-commit configuration."""
    return {f"hook {hook['id']}": words(hook.get("name", ""))
            for repo in config["repos"] for hook in repo["hooks"]}


def guide_rules(guide):
    """{"WHERE": the rule} of the bullets of the guide's section of rules,
    each "- RULE (`WHERE`)", and the faults of its form."""
    lines = guide.splitlines()
    if SECTION not in lines:
        return {}, [f'CONTRIBUTING.md has no section "{SECTION}": give it one, with a bullet for each rule']
    bullets, faults = [], []
    # The list ends at a paragraph or a heading after it.
    after_blank = False
    for number, line in enumerate(lines[lines.index(SECTION) + 1:], lines.index(SECTION) + 2):
        if line.startswith("#") or bullets and after_blank and line and not line.startswith(("- ", "  ")):
            break
        if line.startswith("- "):
            bullets.append([number, line[2:]])
        elif line.startswith("  ") and bullets and bullets[-1][1] is not None:
            bullets[-1][1] += " " + line.strip()
        elif bullets and line.strip():
            bullets.append([number, None])
        after_blank = not line.strip()
    stated = {}
    for number, bullet in bullets:
        match = re.fullmatch(r"(.*) \(`([^`]+)`\)", words(bullet or ""))
        if not match:
            faults.append(f"CONTRIBUTING.md:{number}: a bullet of \"{SECTION}\" that is not \"- RULE (`WHERE`)\", "
                          "WHERE a test (FILE::TEST) or a hook (hook ID)")
            continue
        stated[match[2]] = match[1]
    return stated, faults


def guide_faults(guide, rules):
    """What the guide states otherwise than the rules, given as {WHERE:
    rule}: each rule must be a bullet, word for word, and each bullet a
    rule."""
    stated, faults = guide_rules(guide)
    for where, rule in rules.items():
        if not rule:
            faults.append(f"{where}: states no rule: give it a docstring that does")
        elif where not in stated:
            faults.append(f"CONTRIBUTING.md does not state the rule of {where}: add under \"{SECTION}\" "
                          f"the bullet \"- {rule} (`{where}`)\"")
        elif stated[where] != rule:
            faults.append(f"CONTRIBUTING.md states the rule of {where} as \"{stated[where]}\", "
                          f"where it says \"{rule}\": quote it word for word")
    faults += [f"CONTRIBUTING.md states a rule of {where}, which is no test or hook: "
               "remove the bullet, or write the test that checks it" for where in stated if where not in rules]
    return faults


def test_the_guide_states_each_rule_word_for_word():
    """CONTRIBUTING.md states each rule, a test's docstring or a hook's name, word for word, and no other rule."""
    modules = {path.split("/")[-1]: spill.read(path) for path in spill.git_files("checks/test_*.py")}
    rules = rules_of_tests(spill.found(modules, "test module") and modules)
    rules |= hook_rules(yaml.safe_load(spill.read(".pre-commit-config.yaml")))
    spill.holds(guide_faults(spill.read("CONTRIBUTING.md"), spill.found(rules, "rule") and rules))


GUIDE = f"# Guide\n\n{SECTION}\n\n- One rule (`test_a.py::test_one`)\n- A rule over\n  two lines (`hook two`)\n\n" \
        "A paragraph after the list.\n\n## After\n"


@pytest.mark.parametrize("guide, rules, faults", [
    (GUIDE, {"test_a.py::test_one": "One rule", "hook two": "A rule over two lines"}, []),
    (GUIDE, {"test_a.py::test_one": "One rule", "hook two": "A rule over two lines", "test_b.py::test_new": "New"},
     ['CONTRIBUTING.md does not state the rule of test_b.py::test_new: add under "## The rules" the bullet '
      '"- New (`test_b.py::test_new`)"']),
    (GUIDE, {"test_a.py::test_one": "One rule, changed", "hook two": "A rule over two lines"},
     ['CONTRIBUTING.md states the rule of test_a.py::test_one as "One rule", where it says "One rule, changed": '
      "quote it word for word"]),
    (GUIDE, {"hook two": "A rule over two lines"},
     ["CONTRIBUTING.md states a rule of test_a.py::test_one, which is no test or hook: remove the bullet, "
      "or write the test that checks it"]),
    (GUIDE, {"test_a.py::test_one": "", "hook two": "A rule over two lines"},
     ["test_a.py::test_one: states no rule: give it a docstring that does"]),
    (GUIDE.replace("- One rule (`test_a.py::test_one`)", "- One rule, unplaced"), {},
     ['CONTRIBUTING.md:5: a bullet of "## The rules" that is not "- RULE (`WHERE`)", WHERE a test (FILE::TEST) '
      "or a hook (hook ID)",
      "CONTRIBUTING.md states a rule of hook two, which is no test or hook: remove the bullet, "
      "or write the test that checks it"]),
    (GUIDE.replace("two lines (`hook two`)", "two lines (`hook two`)\nunindented"), {"test_a.py::test_one": "One rule"},
     ['CONTRIBUTING.md:8: a bullet of "## The rules" that is not "- RULE (`WHERE`)", WHERE a test (FILE::TEST) '
      "or a hook (hook ID)",
      "CONTRIBUTING.md states a rule of hook two, which is no test or hook: remove the bullet, "
      "or write the test that checks it"]),
    ("# Guide\n", {}, ['CONTRIBUTING.md has no section "## The rules": give it one, with a bullet for each rule']),
])
def test_the_guide_states_each_rule_counterexamples(guide, rules, faults):
    assert guide_faults(guide, rules) == faults


def test_rules_of_tests_counterexamples():
    source = 'def test_rule():\n    """The rule,\n    on two lines.\n\n    More."""\n\n' \
             "def test_rule_counterexamples():\n    pass\n\ndef helper():\n    pass\n"
    assert rules_of_tests({"test_x.py": source}) == {"test_x.py::test_rule": "The rule, on two lines."}
