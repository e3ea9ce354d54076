# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""The presets of CMakePresets.json: each target's four presets, its
toolchain, its Debian architecture, its binaries' headers, its packages,
and how its tests run.

Each rule reads CMakePresets.json as a dict, and the facts that the scripts
keep (scripts/lib/common.bash, scripts/lib/presets.bash) as they keep them.
"""
import json
import subprocess

import pytest

import spill

PRESETS = json.loads(spill.read("CMakePresets.json"))
WHERE = "CMakePresets.json"
# The fields of spill's vendor field that scripts/lib/presets.bash reads.
VENDOR_FIELDS = {"headers", "debian", "static-debian"}


def listed(presets, kind):
    return presets.get(f"{kind}Presets", [])


def visible(presets, kind):
    return [preset for preset in listed(presets, kind) if not preset.get("hidden")]


def own_preset_faults(presets):
    """Each configure preset that is not hidden has a build, a test and a
    workflow preset of its name; each of those names only that one."""
    faults = []
    for kind in ("build", "test", "workflow"):
        names = {preset["name"] for preset in listed(presets, kind)}
        faults += [f'{WHERE}: no {kind} preset "{name}" for the configure preset {name}'
                   for name in (preset["name"] for preset in visible(presets, "configure")) if name not in names]
    for kind in ("build", "test"):
        faults += [f'{WHERE}: {kind} preset "{preset["name"]}": it starts from the configure preset '
                   f'"{preset.get("configurePreset")}", not from its own, "{preset["name"]}"'
                   for preset in visible(presets, kind) if preset.get("configurePreset") != preset["name"]]
    for preset in listed(presets, "workflow"):
        name = preset["name"]
        steps = [(step.get("type"), step.get("name")) for step in preset.get("steps", [])]
        if steps != [("configure", name), ("build", name), ("test", name)]:
            ran = ", ".join(f"{kind} {step}" for kind, step in steps) or "no step"
            faults.append(f'{WHERE}: workflow preset "{name}" runs {ran}: it runs exactly configure, build and '
                          f'test of its own name, in that order: "steps": [{{"type": "configure", "name": "{name}"}}, '
                          f'{{"type": "build", "name": "{name}"}}, {{"type": "test", "name": "{name}"}}]')
    return faults


def test_own_presets():
    """Each configure preset has a build, a test and a workflow preset of its name; the workflow runs exactly those
    three, in order.

    Hidden configure presets are bases; each build, test and workflow preset starts from its configure preset alone."""
    spill.found(visible(PRESETS, "configure"), "configure preset")
    spill.holds(own_preset_faults(PRESETS))


STEPS = [{"type": "configure", "name": "x"}, {"type": "build", "name": "x"}, {"type": "test", "name": "x"}]
ONE = {"configurePresets": [{"name": "base", "hidden": True}, {"name": "x"}],
       "buildPresets": [{"name": "x", "configurePreset": "x"}],
       "testPresets": [{"name": "base", "hidden": True}, {"name": "x", "configurePreset": "x"}],
       "workflowPresets": [{"name": "x", "steps": STEPS}]}
WORKFLOW_FIX = ('it runs exactly configure, build and test of its own name, in that order: "steps": '
                '[{"type": "configure", "name": "x"}, {"type": "build", "name": "x"}, {"type": "test", "name": "x"}]')


@pytest.mark.parametrize("presets, faults", [
    (ONE, []),
    (dict(ONE, workflowPresets=[{"name": "x", "steps": STEPS[:2]}]),
     [f'CMakePresets.json: workflow preset "x" runs configure x, build x: {WORKFLOW_FIX}']),
    (dict(ONE, workflowPresets=[{"name": "x", "steps": [STEPS[0], {"type": "build", "name": "y"}, STEPS[2]]}]),
     [f'CMakePresets.json: workflow preset "x" runs configure x, build y, test x: {WORKFLOW_FIX}']),
    (dict(ONE, workflowPresets=[{"name": "x", "steps": [STEPS[0], STEPS[2], STEPS[1]]}]),
     [f'CMakePresets.json: workflow preset "x" runs configure x, test x, build x: {WORKFLOW_FIX}']),
    (dict(ONE, buildPresets=[], testPresets=[{"name": "x", "configurePreset": "y"}]),
     ['CMakePresets.json: no build preset "x" for the configure preset x',
      'CMakePresets.json: test preset "x": it starts from the configure preset "y", not from its own, "x"']),
    (dict(ONE, workflowPresets=[]), ['CMakePresets.json: no workflow preset "x" for the configure preset x']),
])
def test_own_presets_counterexamples(presets, faults):
    assert own_preset_faults(presets) == faults


def inherited(presets, preset, field):
    """FIELD (a function of a preset) of PRESET or of the first preset that
    it inherits that has it."""
    if field(preset):
        return field(preset)
    parents = preset.get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else parents:
        for other in listed(presets, "configure"):
            if other["name"] == parent and inherited(presets, other, field):
                return inherited(presets, other, field)
    return None


def compiler_faults(presets):
    """The configure presets that name a C++ compiler where a toolchain
    file, their own or one they inherit, sets it."""
    return [f"{WHERE}: the configure preset {preset['name']} names a C++ compiler, which its toolchain file sets: "
            "leave the compiler to the toolchain file"
            for preset in visible(presets, "configure")
            if inherited(presets, preset, lambda p: p.get("toolchainFile"))
            and inherited(presets, preset, lambda p: p.get("cacheVariables", {}).get("CMAKE_CXX_COMPILER")
                          or p.get("environment", {}).get("CXX"))]


def test_toolchain_sets_the_compiler():
    """A configure preset with a toolchain file names no C++ compiler: the toolchain file sets it.

    The toolchain file may be the preset's own or one it inherits."""
    spill.found(visible(PRESETS, "configure"), "configure preset")
    spill.holds(compiler_faults(PRESETS))


CROSS = {"name": "cross", "hidden": True, "toolchainFile": "t.cmake"}


@pytest.mark.parametrize("presets, faults", [
    ({"configurePresets": [CROSS, {"name": "a", "inherits": "cross"}, {"name": "b", "environment": {"CXX": "g++"}}]},
     []),
    ({"configurePresets": [CROSS, {"name": "a", "inherits": ["base", "cross"], "cacheVariables": {
        "CMAKE_CXX_COMPILER": "clang++"}}]},
     ["CMakePresets.json: the configure preset a names a C++ compiler, which its toolchain file sets: "
      "leave the compiler to the toolchain file"]),
    ({"configurePresets": [{"name": "b", "hidden": True, "environment": {"CXX": "g++"}},
                           {"name": "a", "inherits": "b", "toolchainFile": "t.cmake"}]},
     ["CMakePresets.json: the configure preset a names a C++ compiler, which its toolchain file sets: "
      "leave the compiler to the toolchain file"]),
])
def test_toolchain_sets_the_compiler_counterexamples(presets, faults):
    assert compiler_faults(presets) == faults


def vendor_faults(presets):
    """The fields of spill's vendor field that no script reads."""
    return [f'{WHERE}: configure preset "{preset["name"]}": vendor.spill: unknown field "{field}": '
            f'spill\'s fields are {", ".join(sorted(VENDOR_FIELDS))}'
            for preset in listed(presets, "configure")
            for field in sorted(preset.get("vendor", {}).get("spill", {})) if field not in VENDOR_FIELDS]


def test_vendor_fields():
    """A configure preset's vendor field "spill" names only the fields that the scripts read: "headers", "debian"
    and "static-debian"."""
    spill.found(listed(PRESETS, "configure"), "configure preset")
    spill.holds(vendor_faults(PRESETS))


@pytest.mark.parametrize("presets, faults", [
    ({"configurePresets": [{"name": "a", "vendor": {"spill": {"debian": 13}, "other": {"x": 1}}}]}, []),
    ({"configurePresets": [{"name": "a", "vendor": {"spill": {"debain": 13, "headers": []}}}]},
     ['CMakePresets.json: configure preset "a": vendor.spill: unknown field "debain": '
      "spill's fields are debian, headers, static-debian"]),
])
def test_vendor_fields_counterexamples(presets, faults):
    assert vendor_faults(presets) == faults


def cross_presets(presets):
    return [preset for preset in visible(presets, "configure")
            if "SPILL_CROSS_TRIPLE" in preset.get("cacheVariables", {})]


def headers_faults(presets):
    """The cross presets that give no headers of their binaries."""
    return [f'{WHERE}: the preset {preset["name"]} gives no "headers" of its binaries: give what checks/test_binaries.py '
            'reads of them in "vendor": {"spill": {"headers": [...]}}'
            for preset in cross_presets(presets) if not preset.get("vendor", {}).get("spill", {}).get("headers")]


def test_headers():
    """Every cross preset gives its binaries' headers ("headers" in its vendor field "spill").

    checks/test_binaries.py reads them."""
    spill.found(cross_presets(PRESETS), "cross preset")
    spill.holds(headers_faults(PRESETS))


@pytest.mark.parametrize("presets, faults", [
    ({"configurePresets": [{"name": "d"}, {"name": "a", "cacheVariables": {"SPILL_CROSS_TRIPLE": "a-linux-gnu"},
                                           "vendor": {"spill": {"headers": ["ELF64", "big", "A", ""]}}}]}, []),
    ({"configurePresets": [{"name": "a", "cacheVariables": {"SPILL_CROSS_TRIPLE": "a-linux-gnu"},
                            "vendor": {"spill": {"debian": 13}}}]},
     ['CMakePresets.json: the preset a gives no "headers" of its binaries: give what checks/test_binaries.py reads of them '
      'in "vendor": {"spill": {"headers": [...]}}']),
])
def test_headers_counterexamples(presets, faults):
    assert headers_faults(presets) == faults


def architecture_faults(architecture_of, released):
    """Of {cross preset: its Debian architecture}, the architectures that
    two presets build for, and the released ones that none does."""
    faults, preset_of = [], {}
    for preset, architecture in architecture_of.items():
        if architecture in preset_of:
            faults.append(f"{WHERE}: the presets {preset_of[architecture]} and {preset} both build for "
                          f"{architecture}; one preset for each Debian architecture makes its package and archive")
        preset_of.setdefault(architecture, preset)
    faults += [f"{WHERE}: no preset builds for {architecture}, a released architecture (scripts/lib/presets.bash): "
               "add its cross preset" for architecture in released if architecture not in preset_of]
    return faults


def test_one_preset_per_architecture():
    """At most one Linux cross preset builds for each Debian architecture, and each released architecture has one.

    That preset makes the architecture's package and archive."""
    lines = spill.bash('for p in "${!preset_triple[@]}"; do [[ $p == default ]] || ! is_linux_preset "$p" || '
                       'echo "$p $(debian_arch "$p")"; done')
    architecture_of = dict(line.split() for line in sorted(spill.found(lines, "Linux cross preset")))
    released = spill.array("release_architectures", "newer_architectures")
    spill.holds(architecture_faults(architecture_of, spill.found(released, "released architecture")))


@pytest.mark.parametrize("architecture_of, released, faults", [
    ({"a": "amd64", "b": "arm64"}, ["amd64", "arm64"], []),
    ({"a": "amd64", "b": "arm64", "c": "amd64"}, ["amd64"],
     ["CMakePresets.json: the presets a and c both build for amd64; one preset for each Debian architecture makes "
      "its package and archive"]),
    ({"a": "amd64"}, ["amd64", "riscv64"],
     ["CMakePresets.json: no preset builds for riscv64, a released architecture (scripts/lib/presets.bash): "
      "add its cross preset"]),
])
def test_one_preset_per_architecture_counterexamples(architecture_of, released, faults):
    assert architecture_faults(architecture_of, released) == faults


# What each option of table_options says as a field of a test preset: the
# option and the number of arguments it takes, its part and field, and
# the field's value from the option's argument.
TABLE_FIELDS = {
    "--output-on-failure": (0, "output.outputOnFailure", lambda: True),
    "--no-tests": (0, "execution.noTestsAction", None),
    "-j": (1, "execution.jobs", int),
}


def said(value):
    return json.dumps(value) if not isinstance(value, str) else value


def table_options_faults(presets, options):
    """Whether the test presets run a table as table_options says for every
    other run of one: their hidden base says it, and no other test preset
    says anything of it."""
    wanted, faults, rest = [], [], list(options)
    while rest:
        option = rest.pop(0)
        name, _, argument = option.partition("=")
        if name not in TABLE_FIELDS:
            faults.append(f"scripts/lib/common.bash: table_options: {option} is an option that no field of "
                          "CMakePresets.json's test presets is known here to say: give the field its line in "
                          "TABLE_FIELDS of checks/test_presets.py")
            continue
        count, field, value = TABLE_FIELDS[name]
        arguments = [rest.pop(0) for _ in range(count) if rest]
        wanted.append(f"base {field} {said(value(*arguments) if value else argument)}")
    said_now = [f"{preset['name']} {part}.{key} {said(value)}" for preset in listed(presets, "test")
                for part in ("output", "execution") for key, value in preset.get(part, {}).items()]
    if faults or sorted(said_now) == sorted(wanted):
        return faults
    return [f"{WHERE}: its test presets say {', '.join(sorted(said_now))}, where table_options in "
            f"scripts/lib/common.bash, which every other run of a table follows, is {' '.join(options)}: the test "
            f"preset base says it as {', '.join(sorted(wanted))}, and no other says more"]


def test_table_options():
    """The test presets run a table with table_options (scripts/lib/common.bash), said once in their hidden base.

    table_options is what every other run of a table follows; no other test preset says anything of it."""
    options = spill.found(spill.array("table_options"), "option of table_options")
    spill.found(listed(PRESETS, "test"), "test preset")
    spill.holds(table_options_faults(PRESETS, options))


BASE = {"name": "base", "hidden": True, "output": {"outputOnFailure": True},
        "execution": {"jobs": 4, "noTestsAction": "error"}}
OPTIONS = ["--output-on-failure", "--no-tests=error", "-j", "4"]


@pytest.mark.parametrize("tests, options, faults", [
    ([BASE, {"name": "x", "inherits": "base"}], OPTIONS, []),
    ([dict(BASE, execution={"jobs": 8, "noTestsAction": "error"})], OPTIONS,
     ["CMakePresets.json: its test presets say base execution.jobs 8, base execution.noTestsAction error, "
      "base output.outputOnFailure true, where table_options in scripts/lib/common.bash, which every other run of a "
      "table follows, is --output-on-failure --no-tests=error -j 4: the test preset base says it as "
      "base execution.jobs 4, base execution.noTestsAction error, base output.outputOnFailure true, "
      "and no other says more"]),
    ([BASE, {"name": "x", "inherits": "base", "output": {"verbosity": "verbose"}}], OPTIONS[:2],
     ["CMakePresets.json: its test presets say base execution.jobs 4, base execution.noTestsAction error, "
      "base output.outputOnFailure true, x output.verbosity verbose, where table_options in scripts/lib/common.bash, "
      "which every other run of a table follows, is --output-on-failure --no-tests=error: the test preset base says "
      "it as base execution.noTestsAction error, base output.outputOnFailure true, and no other says more"]),
    ([BASE], OPTIONS + ["--timeout=60"],
     ["scripts/lib/common.bash: table_options: --timeout=60 is an option that no field of CMakePresets.json's test "
      "presets is known here to say: give the field its line in TABLE_FIELDS of checks/test_presets.py"]),
])
def test_table_options_counterexamples(tests, options, faults):
    assert table_options_faults({"testPresets": tests}, options) == faults


def package_faults(listing):
    """Of scripts/install-toolchains --list's lines (PACKAGE STATE for
    WHAT), the packages that apt does not know."""
    unknown = [line.split()[0] for line in listing.splitlines() if line.split()[1:2] == ["unknown"]]
    return [f"scripts/install-toolchains names packages that apt does not know: {' '.join(unknown)}: "
            "name the package of that tool in this machine's release"] if unknown else []


def test_toolchain_packages():
    """Every package that scripts/install-toolchains names is one that apt knows, whatever this machine has installed.

    The packages are those of each preset, of debian and of checks; apt's lists are read from this machine's
    sources."""
    run = subprocess.run([str(spill.TOP / "scripts/install-toolchains"), "--list"], cwd=spill.TOP,
                         capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        pytest.fail(f"scripts/install-toolchains --list failed with status {run.returncode}:\n{run.stdout}{run.stderr}",
                    pytrace=False)
    spill.found(run.stdout.splitlines(), "package of scripts/install-toolchains --list")
    spill.holds(package_faults(run.stdout))


@pytest.mark.parametrize("listing, faults", [
    ("cmake                        installed for all\nwine32:i386                  missing   for mingw32\n", []),
    ("cmake      installed for all\ng++-x       unknown   for x\nqemu-user  unknown   for x y\n",
     ["scripts/install-toolchains names packages that apt does not know: g++-x qemu-user: "
      "name the package of that tool in this machine's release"]),
])
def test_toolchain_packages_counterexamples(listing, faults):
    assert package_faults(listing) == faults
