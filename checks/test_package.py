# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""The package: its version, debian/changelog, its license, and README's
words for what it depends on.

The tests marked packages hold README's words to the Depends fields of the
released packages, which the debian-package steps build.
"""
import re
import subprocess
import time
from pathlib import Path

import pytest

import spill


def version_faults(project, package):
    """Whether CMakeLists.txt's project() and debian/changelog give one
    version."""
    return [] if project == package else [
        f"CMakeLists.txt says {project}, debian/changelog {package}: raise both, the project's VERSION and a new "
        "top entry of debian/changelog"]


def test_version():
    """CMakeLists.txt's project() and the top entry of debian/changelog give one version."""
    project = spill.found(spill.bash("project_version"), "version in CMakeLists.txt's project()")[0]
    package = spill.found(spill.bash("package_version"), "version in debian/changelog")[0]
    spill.holds(version_faults(project, package))


@pytest.mark.parametrize("project, package, faults", [
    ("1.0.0", "1.0.0", []),
    ("1.0.1", "1.0.0", ["CMakeLists.txt says 1.0.1, debian/changelog 1.0.0: raise both, the project's VERSION and a "
                        "new top entry of debian/changelog"]),
])
def test_version_counterexamples(project, package, faults):
    assert version_faults(project, package) == faults


def newer(version, than):
    """Whether the Debian version VERSION is newer than THAN, as dpkg says."""
    return subprocess.run(["dpkg", "--compare-versions", version, "gt", than]).returncode == 0


def changelog_faults(entries, now):
    """Of debian/changelog's entries, top first, each (version,
    distribution, time stamp), what is amiss at the time NOW."""
    faults = [f"debian/changelog: {version} follows {above}, which is not newer: the newest entry goes on top"
              for (above, _, _), (version, _, _) in zip(entries, entries[1:]) if not newer(above, version)]
    distributions = sorted({distribution for _, distribution, _ in entries})
    if len(distributions) > 1:
        faults.append(f"debian/changelog: the entries name {' '.join(distributions)}; the distribution stays "
                      f"{entries[0][1]}, the release that the packages are built for")
    if entries and entries[0][2] > now:
        faults.append("debian/changelog: the top entry is dated after now: date it now, as dch does")
    return faults


def test_changelog():
    """debian/changelog's versions fall from the top down, each entry names the release that the packages are built
    for, and none is dated after now."""
    parsed = subprocess.run(["dpkg-parsechangelog", "-l", "debian/changelog", "--all", "--format", "rfc822"],
                            cwd=spill.TOP, check=True, capture_output=True, text=True).stdout
    entries = []
    for paragraph in parsed.strip().split("\n\n"):
        fields = dict(re.findall(r"^(\w+): (.*)$", paragraph, re.MULTILINE))
        entries.append((fields["Version"], fields["Distribution"], int(fields["Timestamp"])))
    spill.holds(changelog_faults(spill.found(entries, "entry of debian/changelog"), time.time()))


@pytest.mark.parametrize("entries, faults", [
    ([("1.0.1", "bookworm", 200), ("1.0.0", "bookworm", 100)], []),
    ([("1.0.0", "bookworm", 200), ("1.0.1", "bookworm", 100), ("1.0.1~rc1", "bookworm", 50)],
     ["debian/changelog: 1.0.1 follows 1.0.0, which is not newer: the newest entry goes on top"]),
    ([("1.0.1", "bookworm", 200), ("1.0.0", "trixie", 100)],
     ["debian/changelog: the entries name bookworm trixie; the distribution stays bookworm, the release that the "
      "packages are built for"]),
    ([("1.0.0", "bookworm", 1001)], ["debian/changelog: the top entry is dated after now: date it now, as dch does"]),
])
def test_changelog_counterexamples(entries, faults):
    assert changelog_faults(entries, 1000) == faults


def licenses_faults(paths):
    """Whether LICENSES/ holds MIT's text alone, of its files given."""
    return [] if paths == ["LICENSES/MIT.txt"] else [
        f"LICENSES/ holds {' '.join(paths) or 'nothing'}, not MIT.txt alone: the project is MIT-licensed"]


def test_licenses():
    """LICENSES/ holds MIT's text, MIT.txt, alone: the project is MIT-licensed."""
    spill.holds(licenses_faults(spill.git_files("LICENSES/")))


@pytest.mark.parametrize("paths, faults", [
    (["LICENSES/MIT.txt"], []),
    (["LICENSES/0BSD.txt", "LICENSES/MIT.txt"],
     ["LICENSES/ holds LICENSES/0BSD.txt LICENSES/MIT.txt, not MIT.txt alone: the project is MIT-licensed"]),
    ([], ["LICENSES/ holds nothing, not MIT.txt alone: the project is MIT-licensed"]),
])
def test_licenses_counterexamples(paths, faults):
    assert licenses_faults(paths) == faults


# README's list of what the package depends on lies between these, in one
# paragraph: what every package needs, then what some need besides, each
# between backticks: "`libc6 (>= 2.34)`, and on armel and armhf also
# `libgcc-s1 (>= 3.5)`".
LEAD, TAIL = "what it depends on: ", " (`dpkg-deb "


def readme_lists(readme):
    """[(line, list)] of each paragraph of README that has the list, LINE
    being where the paragraph starts."""
    found, start, text = [], 0, []
    for number, line in enumerate(readme.splitlines() + [""], 1):
        if line.strip():
            start, text = (start or number), text + [line]
            continue
        paragraph = " ".join(text)
        if LEAD in paragraph and TAIL in paragraph.split(LEAD, 1)[1]:
            found.append((start, paragraph.split(LEAD, 1)[1].split(TAIL, 1)[0]))
        start, text = 0, []
    return found


def items(field):
    """The packages of a Depends field."""
    return field.split(", ") if field else []


def ticked(text):
    return re.findall(r"`([^`]*)`", text)


def joined(words):
    """"a", "a and b", "a, b and c"."""
    return " and ".join([", ".join(words[:-1]), words[-1]]) if len(words) > 1 else "".join(words)


def read_list(text):
    """What a list says: (what it gives every package, {architecture: what
    it gives that one's besides}), the architectures in the order named."""
    text = ", " + text if text.startswith("on ") else text
    clauses = re.split(r", (?:and )?on ", text)
    extra = {}
    for clause in clauses[1:]:
        names = clause.split("`")[0].strip().removesuffix(" also")
        for architecture in names.replace(",", " ").replace(" and ", " ").split():
            extra.setdefault(architecture, []).extend(ticked(clause))
    return ticked(clauses[0]), extra


def worded(fields):
    """The list that this check words from {architecture: Depends}: what
    every field names, then, in the order of the architectures, each set of
    the rest with the architectures whose fields add it."""
    architectures = sorted(fields)
    everyone = [item for item in items(fields[architectures[0]])
                if all(item in items(fields[architecture]) for architecture in architectures)]
    sets = {}
    for architecture in architectures:
        rest = tuple(item for item in items(fields[architecture]) if item not in everyone)
        if rest:
            sets.setdefault(rest, []).append(architecture)
    parts = [joined([f"`{item}`" for item in everyone])] if everyone else []
    parts += [f"on {joined(names)}{' also' if everyone else ''} {joined([f'`{item}`' for item in rest])}"
              for rest, names in sets.items()]
    if len(parts) > 1:
        parts[-1] = "and " + parts[-1]
    return ", ".join(parts)


def quoted(items_said):
    return f'"{", ".join(items_said)}"' if items_said else "nothing"


def depends_faults(readme, fields, name="README.md"):
    """What README (its text; NAME in the messages) says otherwise than the
    Depends fields given as {architecture: field}: a fault for each package
    whose field it does not say, for each architecture it names of which
    no package is given, and, where it says them all, for other words than
    this check's."""
    want = worded(fields) if fields else ""
    lists = readme_lists(readme)
    if not lists:
        fix = f'write there "{want}"' if want else \
            "pytest-3 -m packages checks/test_package.py says what to write there"
        return [f'{name} has no list of what the package depends on between "{LEAD}" and "{TAIL.strip()}": {fix}']
    if len(lists) > 1:
        return [f"{name} has the list of what the package depends on in the paragraphs of lines "
                f"{' '.join(str(line) for line, _ in lists)}: keep one"]
    (line, text), = lists
    where = f"{name}:{line}"
    common, extra = read_list(text)
    faults = [f'{where} names {architecture}, of which no package is released: write there "{want}"'
              for architecture in extra if architecture not in fields]
    for architecture in sorted(fields):
        says = common + extra.get(architecture, [])
        if sorted(says) != sorted(items(fields[architecture])):
            faults.append(f"spill:{architecture} depends on {quoted(items(fields[architecture]))}, and {where} says "
                          f'{quoted(says)}: write there "{want}"')
    if not faults and text != want:
        faults.append(f'{where} says what each package depends on, in other words than this check\'s: write there '
                      f'"{want}"')
    return faults


def test_depends():
    """README.md says in one paragraph what the Debian package depends on: what every package needs, then "on ARCH and
    ARCH also" what some add.

    The paragraph follows "what it depends on: "; each set that some add is one clause, naming released
    architectures only."""
    readme = spill.read("README.md")
    lists = readme_lists(readme)
    if len(lists) != 1:
        spill.holds(depends_faults(readme, {}))
    common, extra = read_list(lists[0][1])
    released = spill.array("release_architectures", "newer_architectures")
    fields = {architecture: ", ".join(common + extra.get(architecture, []))
              for architecture in spill.found(released, "released architecture")}
    spill.holds(depends_faults(readme, fields))


@pytest.mark.packages
def test_depends_of_the_packages():
    """README.md's Depends are those of each released package (dpkg-deb -f FILE Depends).

    It reads each package's field, architecture by architecture."""
    debs = spill.bash('while read -r target; do debian_deb "$debian_builds_dir" "$target"; '
                      'done < <(release_targets)')
    fields = {}
    for deb in spill.found(debs, "released package"):
        if not Path(deb).is_file():
            pytest.fail(f"no {deb}: .ci/run's debian-package steps make it", pytrace=False)
        field = subprocess.run(["dpkg-deb", "-f", deb, "Architecture", "Depends"], check=True,
                               capture_output=True, text=True).stdout
        found = dict(re.findall(r"^(\w+): (.*)$", field, re.MULTILINE))
        fields[found["Architecture"]] = found.get("Depends", "")
    spill.holds(depends_faults(spill.read("README.md"), fields))


LIBC, GCC = "libc6 (>= 2.34)", "libgcc-s1 (>= 3.5)"
ARM = {"amd64": LIBC, "armel": f"{LIBC}, {GCC}", "armhf": f"{LIBC}, {GCC}"}
WRITE = f'write there "`{LIBC}`, and on armel and armhf also `{GCC}`"'


def readme(text):
    """A README whose list is TEXT, in a paragraph over three lines."""
    return f"# spill\n\nAny release\nthat has what it depends on: {text.replace(', ', ',' + chr(10), 1)}\n" \
           "(`dpkg-deb -f FILE Depends` shows a package's).\n\nMore.\n"


@pytest.mark.parametrize("text, fields, faults", [
    (readme(f"`{LIBC}`, and on armel and armhf also `{GCC}`"), ARM, []),
    (readme(f"`{LIBC}`, and on armhf also `{GCC}`"), ARM,
     [f'spill:armel depends on "{LIBC}, {GCC}", and README.md:3 says "{LIBC}": {WRITE}']),
    (readme(f"`libc6 (>= 2.36)`, and on armel and armhf also `{GCC}`"), ARM,
     [f'spill:amd64 depends on "{LIBC}", and README.md:3 says "libc6 (>= 2.36)": {WRITE}',
      f'spill:armel depends on "{LIBC}, {GCC}", and README.md:3 says "libc6 (>= 2.36), {GCC}": {WRITE}',
      f'spill:armhf depends on "{LIBC}, {GCC}", and README.md:3 says "libc6 (>= 2.36), {GCC}": {WRITE}']),
    (readme(f"`{LIBC}`, on armel and armhf also `{GCC}`, and on armv7 also `{GCC}`"), ARM,
     [f"README.md:3 names armv7, of which no package is released: {WRITE}"]),
    (readme(f"`{LIBC}`, on armhf also `{GCC}`, and on armel also `{GCC}`"), ARM,
     [f"README.md:3 says what each package depends on, in other words than this check's: {WRITE}"]),
    (readme("on amd64 `a`, and on i386 `b` and `c`"), {"amd64": "a", "i386": "b, c", "s390x": ""}, []),
    (readme("on amd64 `a`"), {"amd64": "a", "i386": "b"},
     ['spill:i386 depends on "b", and README.md:3 says nothing: write there "on amd64 `a`, and on i386 `b`"']),
    ("# spill\n\nNo list here.\n", ARM,
     [f'README.md has no list of what the package depends on between "{LEAD}" and "(`dpkg-deb": {WRITE}']),
    (readme(f"`{LIBC}`") + "\n" + readme(f"`{LIBC}`"), ARM,
     ["README.md has the list of what the package depends on in the paragraphs of lines 3 11: keep one"]),
])
def test_depends_counterexamples(text, fields, faults):
    assert depends_faults(text, fields) == faults


