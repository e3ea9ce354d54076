# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""README.md's tables, read as Markdown tables row by row, each column
that states a fact held to where the fact is kept: the presets
(CMakePresets.json), the release architectures (scripts/lib/presets.bash),
the programs' texts (tests/texts) and the layout of a binary32 float.

Only a reviewer checks the names of the processors in the table of
platforms, and the words of the byte-order table's first column beyond its
byte order.
"""
import csv
import json
import re
import subprocess

import pytest

import spill

PLATFORMS = ["system", "byte order", "processors and their presets", "`bytespill`"]
PACKAGES = ["`dpkg --print-architecture`", "for"]
BYTE_ORDERS = ["the machine stores first", "output"]
FIELDS = ["characters", "bits", "field", "here"]
ORDERS = ("little-endian", "big-endian")


def tables(text):
    """{header: [(line, cells)]} of each Markdown table of TEXT: the rows
    after its header and its delimiter row."""
    found, lines = {}, text.splitlines()
    number = 0
    while number < len(lines):
        if lines[number].startswith("|") and number + 1 < len(lines) and re.fullmatch(r"\|( *:?-+:? *\|)+",
                                                                                        lines[number + 1]):
            header, rows = tuple(cells(lines[number])), []
            number += 2
            while number < len(lines) and lines[number].startswith("|"):
                rows.append((number + 1, cells(lines[number])))
                number += 1
            found[header] = rows
        number += 1
    return found


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def ticked(text):
    return re.findall(r"`([^`]*)`", text)


def table(text, header, what):
    """The rows of the table with HEADER, each of as many cells, or a
    fault."""
    rows = tables(text).get(tuple(header))
    if rows is None:
        return None, [f"README.md has no {what}, whose header is | {' | '.join(header)} |: give it back"]
    return rows, [f"README.md:{line}: a row of {len(row)} cells in the {what}, of {len(header)} columns"
                  for line, row in rows if len(row) != len(header)]


def byte_order(triple, headers):
    """The byte order of a preset's programs, from what its binaries'
    headers say: ELF's own field; PE and WebAssembly are little-endian."""
    if triple.endswith(("-mingw32", "-wasi")):
        return "little-endian"
    if len(headers) > 1 and headers[1] in ("little", "big"):
        return f"{headers[1]}-endian"
    return None


def system(triple):
    return "Windows" if triple.endswith("-mingw32") else "WASI" if triple.endswith("-wasi") else \
        "Linux" if "-linux-" in triple else None


def platforms_faults(readme, presets, needs, texts):
    """What README's table of platforms and its sentences "`A` and `B` need
    Debian N or newer." say otherwise than PRESETS, {workflow preset:
    (system, byte order)}, NEEDS, {preset: the Debian release that its
    "debian" field names}, and TEXTS, {byte order: bytespill's text}."""
    rows, faults = table(readme, PLATFORMS, "table of platforms")
    if rows is None:
        return faults
    named = dict.fromkeys(presets, 0)
    for line, row in rows:
        if len(row) != len(PLATFORMS):
            continue
        system_said, order, processors, quote = row
        if order not in ORDERS:
            faults.append(f'README.md:{line}: the table of platforms gives the byte order "{order}", '
                          f"not {' or '.join(ORDERS)}")
        elif ticked(quote) != [texts[order]]:
            faults.append(f'README.md:{line}: the {order} row quotes "{quote}", not bytespill\'s {order} text '
                          f'`{texts[order]}` (tests/texts)')
        if not ticked(processors):
            faults.append(f"README.md:{line}: a row of its table of platforms names no preset")
        for preset in ticked(processors):
            if preset not in presets:
                faults.append(f"README.md:{line}: the table of platforms names {preset}, which is no workflow preset "
                              "of CMakePresets.json")
                continue
            named[preset] += 1
            its_system, its_order = presets[preset]
            if its_order and order in ORDERS and its_order != order:
                faults.append(f"README.md:{line}: the table of platforms has {preset} {order}, but by "
                              f"CMakePresets.json its binaries are {its_order}")
            if its_system != system_said:
                faults.append(f"README.md:{line}: the table of platforms has {preset} under {system_said}, but by "
                              f"CMakePresets.json it builds for {its_system}")
    faults += [f"README.md's table of platforms names the preset {preset} {count} times, not once"
               for preset, count in named.items() if count != 1]
    said = {}
    for number, line in enumerate(readme.splitlines(), 1):
        if re.fullmatch(r"(`[a-z0-9_-]+`(, | and ))*`[a-z0-9_-]+` needs? Debian [0-9]+ or newer\.", line):
            said |= {preset: line.split()[-3] for preset in ticked(line)}
    for preset in presets:
        if preset not in said and preset in needs:
            faults.append(f'README.md does not say that {preset} needs Debian {needs[preset]}, as its "debian" field '
                          f'does: "`{preset}` needs Debian {needs[preset]} or newer."')
        elif preset in said and said[preset] != str(needs.get(preset, "")):
            faults.append(f'README.md says that {preset} needs Debian {said[preset]}, but its "debian" field says '
                          f"{needs.get(preset, 'nothing')}")
    return faults


def machine(variable):
    """A fact of this machine, as dpkg-architecture gives it."""
    return subprocess.run(["dpkg-architecture", "-q", variable], check=True, capture_output=True,
                          text=True).stdout.strip()


def bytespill_texts():
    return {order: spill.bash(f'program_text bytespill {order}')[0] for order in ORDERS}


def test_platforms():
    """README.md's table of platforms names each workflow preset once, in the row of its system and byte order, with
    bytespill's text, and says which need a newer Debian.

    The row's system is the one that the preset's triple builds for, its byte order the one that its binaries'
    headers give; the Debian release is the one that its "debian" field names."""
    presets = json.loads(spill.read("CMakePresets.json"))
    # Each target preset's triple and headers as scripts/lib/presets.bash
    # reads them; default's triple is this machine's, as is the byte order
    # of the presets that give no triple or headers (default, clang, sanitize).
    lines = spill.bash('for p in "${!preset_triple[@]}"; do printf "%s\\t%s\\t%s\\n" "$p" "${preset_triple[$p]}" '
                       '"${preset_headers[$p]-}"; done')
    targets = {name: (triple, headers.split("|") if headers else []) for name, triple, headers in
               (line.split("\t") for line in lines)}
    here = f"{machine('DEB_HOST_ARCH_ENDIAN')}-endian"
    facts = {}
    for name in (workflow["name"] for workflow in spill.found(presets.get("workflowPresets", []), "workflow preset")):
        if name == "default" or name not in targets:
            facts[name] = (system(targets["default"][0]), here)
        else:
            facts[name] = (system(targets[name][0]), byte_order(*targets[name]))
    # The release that a preset's toolchain needs, as its "debian" field
    # names it, whatever release this machine runs.
    needs = {preset["name"]: preset["vendor"]["spill"]["debian"] for preset in presets["configurePresets"]
             if "debian" in preset.get("vendor", {}).get("spill", {})}
    faults = [f"CMakePresets.json: the headers of {preset} give no byte order" for preset, (_, order) in facts.items()
              if not order]
    spill.holds(faults + platforms_faults(spill.read("README.md"), facts, needs, bytespill_texts()))


TEXTS = {"little-endian": "cd ab 34 12 ", "big-endian": "12 34 ab cd "}
FACTS = {"default": ("Linux", "little-endian"), "s390x": ("Linux", "big-endian"), "wasi": ("WASI", "little-endian")}
HEAD = "| system | byte order | processors and their presets | `bytespill` |\n|---|---|---|---|\n"
LITTLE = "| Linux | little-endian | this machine's (`default`) | `cd ab 34 12 ` |\n"
BIG = "| Linux | big-endian | IBM Z (`s390x`) | `12 34 ab cd ` |\n"
WASI = "| WASI | little-endian | WebAssembly (`wasi`) | `cd ab 34 12 ` |\n"
NEEDS = "\n`wasi` needs Debian 13 or newer.\n"


@pytest.mark.parametrize("readme, faults", [
    (HEAD + LITTLE + BIG + WASI + NEEDS, []),
    (HEAD + LITTLE + BIG + NEEDS,
     ["README.md's table of platforms names the preset wasi 0 times, not once"]),
    (HEAD + LITTLE.replace("(`default`)", "(`default`, `s390x`)") + BIG + WASI + NEEDS,
     ["README.md:3: the table of platforms has s390x little-endian, but by CMakePresets.json its binaries are "
      "big-endian", "README.md's table of platforms names the preset s390x 2 times, not once"]),
    (HEAD + LITTLE + BIG + WASI.replace("WASI |", "Linux |") + NEEDS,
     ["README.md:5: the table of platforms has wasi under Linux, but by CMakePresets.json it builds for WASI"]),
    (HEAD + LITTLE + BIG.replace("`12 34 ab cd `", "`12 34 ab cd`") + WASI + NEEDS,
     ['README.md:4: the big-endian row quotes "`12 34 ab cd`", not bytespill\'s big-endian text `12 34 ab cd ` '
      "(tests/texts)"]),
    (HEAD + LITTLE + BIG.replace("big-endian", "middle-endian") + WASI + NEEDS,
     ['README.md:4: the table of platforms gives the byte order "middle-endian", not little-endian or big-endian']),
    (HEAD + LITTLE + BIG + WASI + "| Linux | little-endian | ARM (`arm`) |\n" + NEEDS,
     ["README.md:6: a row of 3 cells in the table of platforms, of 4 columns"]),
    (HEAD + LITTLE + BIG + WASI + "| Linux | little-endian | ARM (`arm`) | `cd ab 34 12 ` |\n" + NEEDS,
     ["README.md:6: the table of platforms names arm, which is no workflow preset of CMakePresets.json"]),
    (HEAD + LITTLE + BIG + WASI,
     ['README.md does not say that wasi needs Debian 13, as its "debian" field does: '
      '"`wasi` needs Debian 13 or newer."']),
    (HEAD + LITTLE + BIG + WASI + "\n`s390x` and `wasi` need Debian 14 or newer.\n",
     ['README.md says that s390x needs Debian 14, but its "debian" field says nothing',
      'README.md says that wasi needs Debian 14, but its "debian" field says 13']),
    (LITTLE + BIG, ["README.md has no table of platforms, whose header is | system | byte order | processors and "
                    "their presets | `bytespill` |: give it back"]),
])
def test_platforms_counterexamples(readme, faults):
    assert platforms_faults(readme, FACTS, {"wasi": 13}, TEXTS) == faults


def packages_faults(readme, released):
    """What README's table of packages says otherwise than RELEASED,
    {Debian release number: its release architectures}."""
    rows, faults = table(readme, PACKAGES, "table of packages")
    if rows is None:
        return faults
    given = {}
    for line, row in rows:
        match = re.fullmatch(r"Debian ([0-9]+) or newer", row[-1])
        if len(row) == len(PACKAGES) and not (match and int(match[1]) in released):
            faults.append(f'README.md:{line}: the table of packages gives a row for "{row[-1]}", not for '
                          f"\"Debian N or newer\" of a release that packages are built for: "
                          f"{', '.join(str(number) for number in sorted(released))}")
        elif len(row) == len(PACKAGES):
            given.setdefault(int(match[1]), []).extend(ticked(row[0]))
    for number, architectures in sorted(released.items()):
        if sorted(given.get(number, [])) != sorted(architectures):
            said = " ".join(sorted(given.get(number, [])))
            faults.append(f"README.md's table of packages gives Debian {number} \"{said}\", not the release "
                          f"architectures \"{' '.join(sorted(architectures))}\" (scripts/lib/presets.bash)")
    return faults


def release_number(suite):
    """A Debian release's number, as distro-info-data numbers its code name."""
    with open("/usr/share/distro-info/debian.csv", newline="") as releases:
        numbers = [row["version"] for row in csv.DictReader(releases) if row["series"] == suite]
    if not numbers:
        pytest.fail(f"/usr/share/distro-info/debian.csv (distro-info-data) numbers no release {suite}", pytrace=False)
    return int(numbers[0])


def test_packages():
    """README.md's table of packages gives each Debian release's release architectures (scripts/lib/presets.bash)."""
    release, newer = spill.bash('release_suite && echo "$newer_suite"')
    released = {release_number(release): spill.array("release_architectures"),
                release_number(newer): spill.array("newer_architectures")}
    spill.found([architecture for architectures in released.values() for architecture in architectures],
                "released architecture")
    spill.holds(packages_faults(spill.read("README.md"), released))


PACKAGE_TABLE = "| `dpkg --print-architecture` | for |\n|---|---|\n| `amd64`, `i386` | Debian 12 or newer |\n" \
                "| `riscv64` | Debian 13 or newer |\n"


@pytest.mark.parametrize("readme, faults", [
    (PACKAGE_TABLE, []),
    (PACKAGE_TABLE.replace("`amd64`, `i386`", "`amd64`"),
     ['README.md\'s table of packages gives Debian 12 "amd64", not the release architectures "amd64 i386" '
      "(scripts/lib/presets.bash)"]),
    (PACKAGE_TABLE.replace("Debian 13", "Debian 14"),
     ['README.md:4: the table of packages gives a row for "Debian 14 or newer", not for "Debian N or newer" of a '
      "release that packages are built for: 12, 13",
      'README.md\'s table of packages gives Debian 13 "", not the release architectures "riscv64" '
      "(scripts/lib/presets.bash)"]),
])
def test_packages_counterexamples(readme, faults):
    assert packages_faults(readme, {12: ["i386", "amd64"], 13: ["riscv64"]}) == faults


def byte_order_faults(readme, texts):
    """What README's table of byte orders says otherwise than TEXTS, {byte
    order: bytespill's text}: a row for each order, which stores its least
    (little-endian) or most (big-endian) significant byte first, with
    bytespill's text for it."""
    rows, faults = table(readme, BYTE_ORDERS, "table of byte orders")
    if rows is None:
        return faults
    given = dict.fromkeys(ORDERS, 0)
    first = {"little-endian": "the least significant byte", "big-endian": "the most significant byte"}
    for line, (stores, output) in [(line, row) for line, row in rows if len(row) == len(BYTE_ORDERS)]:
        order = re.fullmatch(r".*\((little-endian|big-endian)\)", stores)
        if not order:
            faults.append(f'README.md:{line}: the table of byte orders says "{stores}", which names no byte order: '
                          "end it with (little-endian) or (big-endian)")
            continue
        order = order[1]
        given[order] += 1
        if not stores.startswith(first[order]):
            faults.append(f'README.md:{line}: the table of byte orders says "{stores}", where a {order} machine '
                          f"stores {first[order]} first")
        if ticked(output) != [texts[order]]:
            faults.append(f'README.md:{line}: the table of byte orders gives {order} "{output}", not bytespill\'s '
                          f"{order} text `{texts[order]}` (tests/texts)")
    return faults + [f"README.md's table of byte orders gives {order} {count} times, not once"
                     for order, count in given.items() if count != 1]


def test_byte_orders():
    """README.md's table of byte orders gives each byte order once, with the byte stored first and bytespill's text."""
    spill.holds(byte_order_faults(spill.read("README.md"), bytespill_texts()))


ORDER_TABLE = "| the machine stores first | output |\n|---|---|\n" \
              "| the least significant byte (little-endian) | `cd ab 34 12 ` |\n" \
              "| the most significant byte (big-endian) | `12 34 ab cd ` |\n"


@pytest.mark.parametrize("readme, faults", [
    (ORDER_TABLE, []),
    (ORDER_TABLE.replace("`12 34 ab cd `", "`cd ab 34 12 `"),
     ['README.md:4: the table of byte orders gives big-endian "`cd ab 34 12 `", not bytespill\'s big-endian text '
      "`12 34 ab cd ` (tests/texts)"]),
    (ORDER_TABLE.replace("most significant byte (big", "least significant byte (big"),
     ['README.md:4: the table of byte orders says "the least significant byte (big-endian)", where a big-endian '
      "machine stores the most significant byte first"]),
    (ORDER_TABLE.replace("(big-endian)", "(big)"),
     ['README.md:4: the table of byte orders says "the most significant byte (big)", which names no byte order: end '
      "it with (little-endian) or (big-endian)",
      "README.md's table of byte orders gives big-endian 0 times, not once"]),
])
def test_byte_orders_counterexamples(readme, faults):
    assert byte_order_faults(readme, TEXTS) == faults


# The fields of an IEEE 754 binary32 float: their bits, least significant 0.
BINARY32 = {"fraction": (0, 22), "biased exponent": (23, 30), "sign": (31, 31)}


def span(text):
    """(first, last) of "N" or "N to M"."""
    match = re.fullmatch(r"([0-9]+)(?: to ([0-9]+))?", text)
    return (int(match[1]), int(match[2] or match[1])) if match else None


def spanned(first, last):
    return f"{first} to {last}" if first != last else f"{first}"


def field_faults(readme, bits):
    """What README's table of bitspill's fields says otherwise than BITS,
    bitspill's text, least significant bit first: each field of binary32
    once, at its bits, at the characters that show them (bit N is character
    N + 1), and what those characters are ("all `0`", or the characters
    between backticks, then maybe "read backwards `...`" and "= N", or
    ": positive" of a sign 0)."""
    rows, faults = table(readme, FIELDS, "table of bitspill's fields")
    if rows is None:
        return faults
    given = dict.fromkeys(BINARY32, 0)
    for line, row in [(line, row) for line, row in rows if len(row) == len(FIELDS)]:
        characters, its_bits, field, here = row
        if field not in BINARY32:
            faults.append(f'README.md:{line}: the table of bitspill\'s fields gives the field "{field}", '
                          f"which binary32 has not: {', '.join(BINARY32)}")
            continue
        given[field] += 1
        first, last = BINARY32[field]
        if span(its_bits) != (first, last):
            faults.append(f'README.md:{line}: the table of bitspill\'s fields gives the {field} the bits "{its_bits}", '
                          f'where binary32 has it at "{spanned(first, last)}"')
        if span(characters) != (first + 1, last + 1):
            faults.append(f'README.md:{line}: the table of bitspill\'s fields shows the {field} at the characters '
                          f'"{characters}", where bitspill, least significant bit first, writes its bits '
                          f'{spanned(first, last)} as characters {spanned(first + 1, last + 1)}')
        shown = bits[first:last + 1]
        quoted = ticked(here)
        value = re.search(r"= ([0-9]+)", here)
        if here.startswith("all "):
            right = len(quoted) == 1 and set(shown) == set(quoted[0])
        else:
            right = quoted[:1] == [shown] and quoted[1:] in ([], [shown[::-1]]) \
                and (value is None or int(value[1]) == int(shown[::-1], 2)) \
                and (": positive" not in here or shown == "0") and (": negative" not in here or shown == "1")
        if not right:
            faults.append(f'README.md:{line}: the table of bitspill\'s fields says the {field} is "{here}", where '
                          f"bitspill's {'characters' if first != last else 'character'} {spanned(first + 1, last + 1)} "
                          f"{'are' if first != last else 'is'} `{shown}`")
    return faults + [f"README.md's table of bitspill's fields gives the {field} {count} times, not once"
                     for field, count in given.items() if count != 1]


def test_fields():
    """README.md's table of bitspill's fields gives each binary32 field once, with its bits, its characters in
    bitspill's text and what they are.

    The characters show the bits least significant first, as tests/texts gives them."""
    texts = {spill.bash(f"program_text bitspill {order}")[0] for order in ORDERS}
    readme = spill.read("README.md")
    spill.holds(fault for bits in sorted(spill.found(texts, "text of bitspill"))
                for fault in field_faults(readme, bits))


BITS = "00000000000000000000000100100010"
FIELD_TABLE = "| characters | bits | field | here |\n|---|---|---|---|\n| 1 to 23 | 0 to 22 | fraction | all `0` |\n" \
              "| 24 to 31 | 23 to 30 | biased exponent | `10010001`, read backwards `10001001` = 137 |\n" \
              "| 32 | 31 | sign | `0`: positive |\n"


@pytest.mark.parametrize("readme, faults", [
    (FIELD_TABLE, []),
    (FIELD_TABLE.replace("| 24 to 31 |", "| 23 to 30 |"),
     ['README.md:4: the table of bitspill\'s fields shows the biased exponent at the characters "23 to 30", where '
      "bitspill, least significant bit first, writes its bits 23 to 30 as characters 24 to 31"]),
    (FIELD_TABLE.replace("| 31 | sign", "| 32 | sign"),
     ['README.md:5: the table of bitspill\'s fields gives the sign the bits "32", where binary32 has it at "31"']),
    (FIELD_TABLE.replace("= 137", "= 138"),
     ['README.md:4: the table of bitspill\'s fields says the biased exponent is "`10010001`, read backwards '
      '`10001001` = 138", where bitspill\'s characters 24 to 31 are `10010001`']),
    (FIELD_TABLE.replace("`0`: positive", "`1`: negative"),
     ['README.md:5: the table of bitspill\'s fields says the sign is "`1`: negative", where bitspill\'s character '
      "32 is `0`"]),
    (FIELD_TABLE.replace("| 32 | 31 | sign | `0`: positive |\n", ""),
     ["README.md's table of bitspill's fields gives the sign 0 times, not once"]),
])
def test_fields_counterexamples(readme, faults):
    assert field_faults(readme, BITS) == faults
