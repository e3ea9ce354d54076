# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""README's figure, docs/output.svg: what checks/figure.py makes from
tests/texts, with text that a reader can read at the size it renders."""
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
from itertools import zip_longest

import pytest

import figure
import spill

SMALLEST = 14  # px, as the figure renders
SVG = "{http://www.w3.org/2000/svg}"
WRITE = "python3 checks/figure.py --write"


def lines_of_elements(svg):
    """The root of SVG, parsed, and {element: the line where its start tag
    ends}."""
    parser = ET.XMLPullParser(["start"])
    lines = {}
    for number, line in enumerate(svg.splitlines(keepends=True), 1):
        parser.feed(line)
        lines.update((element, number) for _, element in parser.read_events())
    parser.close()
    return next(iter(lines)), lines


def length(value):
    """A length above 0 in px, or None where it is none."""
    match = re.fullmatch(r"\s*([0-9]*\.?[0-9]+)\s*(px)?\s*", value)
    return float(match[1]) if match and float(match[1]) > 0 else None


def numbers(listed):
    """The numbers of a list such as a viewBox's, or None where it holds
    something else."""
    try:
        return [float(n) for n in re.split(r"[\s,]+", listed.strip())]
    except ValueError:
        return None


def transform_scale(transform):
    """The scale that a transform attribute gives text, or None where it
    does more than move it and scale it up or down."""
    scale = 1.0
    for kind, arguments in re.findall(r"(\w+)\s*\(([^)]*)\)", transform):
        factors = numbers(arguments)
        if kind == "scale" and factors and min(map(abs, factors)) > 0:
            scale *= min(map(abs, factors))
        elif kind != "translate":
            return None
    return scale


def given_font_size(element):
    """The font-size that ELEMENT gives in its style or its attribute, the
    style first, as written; None where it gives none."""
    declarations = (part.partition(":") for part in element.get("style", "").split(";"))
    style = {name.strip(): value.strip() for name, colon, value in declarations if colon}
    return style.get("font-size", element.get("font-size"))


def font_size(given, inherited):
    """A font-size as written, in user units, relative to the INHERITED
    one; None where it is no number of px, em or %."""
    match = re.fullmatch(r"\s*([0-9]*\.?[0-9]+)(px|em|%)?\s*", given)
    if not match:
        return None
    return float(match[1]) * {None: 1, "px": 1, "em": inherited, "%": inherited / 100}[match[2]]


def small_text(svg, path=figure.FIGURE):
    """Faults of the text in SVG that renders below SMALLEST px: each
    text's font-size, as it inherits it, times the scale of the figure's
    width and height to its viewBox and of the transforms around it."""
    try:
        root, lines = lines_of_elements(svg)
    except ET.ParseError as error:
        return [f"{path}: not well-formed XML ({error}): mend it"]
    if root.tag != SVG + "svg":
        return [f"{path}: its root is {root.tag}, not an svg element of the SVG namespace: make it one"]
    width, height = root.get("width"), root.get("height")
    if width is None or height is None:
        return [f"{path}: the svg gives no width or height, so the size it renders at is unknown: give both in px"]
    if length(width) is None or length(height) is None:
        return [f'{path}: the svg\'s width "{width}" or height "{height}" is no length in px: give both in px']
    scale = 1.0
    if root.get("viewBox") is not None:
        box = numbers(root.get("viewBox"))
        if box is None or len(box) != 4 or min(box[2:]) <= 0:
            return [f'{path}: the svg\'s viewBox "{root.get("viewBox")}" is not its x, y, width and height, '
                    "the last two above 0: mend it"]
        across, down = length(width) / box[2], length(height) / box[3]
        scale = max(across, down) if "slice" in root.get("preserveAspectRatio", "") else min(across, down)
    faults = []

    def walk(element, size, scale):
        transform = element.get("transform")
        if transform is not None:
            factor = transform_scale(transform)
            if factor is None:
                faults.append(f'{path}:{lines[element]}: transform="{transform}": text under it has no size '
                              f"this check can tell: use only translate and scale")
                return
            scale *= factor
        given = given_font_size(element)
        if given is not None:
            size = font_size(given, size)
            if size is None:
                faults.append(f'{path}:{lines[element]}: font-size "{given}" is not in px, em or %: give it in px')
                return
        text = " ".join(((element.text or "") + "".join(child.tail or "" for child in element)).split())
        if element.tag in (SVG + "text", SVG + "tspan", SVG + "textPath") and text and size * scale < SMALLEST:
            faults.append(f'{path}:{lines[element]}: "{text}" renders at {size * scale:g} px (font-size {size:g} '
                          f"at a scale of {scale:g}), below {SMALLEST} px: raise its font-size to {SMALLEST / scale:g} or more")
        for child in element:
            walk(child, size, scale)

    walk(root, 16.0, scale)  # 16 px, the browsers' medium
    return faults


def differences(have, made, path=figure.FIGURE):
    """A fault at the first line where HAVE, the figure's file, differs from
    MADE, the figure that tests/texts make."""
    for number, (has, makes) in enumerate(zip_longest(have.split("\n"), made.split("\n")), 1):
        if has == makes:
            continue
        if has is None and makes == "":
            number, where = number - 1, "ends without a line end, where the figure made from tests/texts has one"
        elif has is None:
            where = "ends, where the figure made from tests/texts goes on"
        elif makes is None:
            where = "goes on past the end of the figure made from tests/texts"
        else:
            column = next((i for i, (a, b) in enumerate(zip(has, makes)) if a != b), min(len(has), len(makes)))
            start = max(0, column - 20)
            where = (f'column {column + 1}: has "{has[start:column + 20]}", '
                     f'where the figure made from tests/texts has "{makes[start:column + 20]}"')
        return [f"{path}:{number}: {where}: write it with `{WRITE}`, never by hand"]
    return []


def test_figure_is_made_from_tests_texts():
    """docs/output.svg is what `python3 checks/figure.py --write` makes from tests/texts.

    The figure follows the programs' texts and the layout of IEEE 754 binary32: change the texts, then write it."""
    have = spill.read(figure.FIGURE)
    spill.found(have.splitlines(), f"line in {figure.FIGURE}")
    spill.holds(differences(have, figure.made()))


def test_figure_text_is_at_least_14px():
    """Every text of docs/output.svg renders at 14 px or more, scaled by the figure's width, height and viewBox and by
    any transform.

    The font-size is the one a text inherits; the scale is that of the figure's width and height to its viewBox,
    times any scale() around the text."""
    svg = spill.read(figure.FIGURE)
    spill.holds(small_text(svg))
    spill.found(ET.fromstring(svg).iter(SVG + "text"), f"text in {figure.FIGURE}")


def test_tests_texts_can_be_drawn():
    """tests/texts gives bitspill one text of 32 bits for both byte orders, and bytespill's little-endian text is its
    big-endian one reversed.

    bitspill's text is the 32 bits of a normal number; bytespill's are groups of two lowercase hex digits."""
    texts = spill.found(figure.program_texts(spill.read(figure.TEXTS)).items(), f"text in {figure.TEXTS}")
    spill.holds(figure.texts_faults(dict(texts)))


# The texts of the programs as the tree gives them, for the counterexamples.
TEXTS = {("bitspill", "little-endian"): "00000000000000000000000100100010",
         ("bitspill", "big-endian"): "00000000000000000000000100100010",
         ("bytespill", "little-endian"): "cd ab 34 12 ",
         ("bytespill", "big-endian"): "12 34 ab cd "}
MADE = figure.make(TEXTS)
FIX = f"write it with `{WRITE}`, never by hand"


@pytest.mark.parametrize("have, faults", [
    pytest.param(MADE, [], id="as-made"),
    pytest.param(MADE.replace("= 137 =", "= 138 ="), [
        'docs/output.svg:42: column 129: has "0001001</tspan> = 138 = 10 + 127</text>", '
        'where the figure made from tests/texts has "0001001</tspan> = 137 = 10 + 127</text>": ' + FIX],
        id="wrong-exponent"),
    pytest.param(MADE.replace('<text x="580" y="62">23</text>', '<text x="580" y="62">22</text>'), [
        'docs/output.svg:18: column 55: has "ext x="580" y="62">22</text><text x="604", '
        'where the figure made from tests/texts has "ext x="580" y="62">23</text><text x="604": ' + FIX],
        id="wrong-position"),
    pytest.param(MADE.rstrip("\n"), [
        "docs/output.svg:95: ends without a line end, where the figure made from tests/texts has one: " + FIX],
        id="no-line-end"),
    pytest.param(MADE.replace("</svg>\n", ""), [
        'docs/output.svg:95: column 1: has "", where the figure made from tests/texts has "</svg>": ' + FIX],
        id="cut-short"),
])
def test_figure_is_made_from_tests_texts_counterexamples(have, faults):
    assert differences(have, MADE) == faults


def svg(body, size='width="100" height="50" viewBox="0 0 100 50"'):
    return f'<svg xmlns="http://www.w3.org/2000/svg" {size}>\n{body}\n</svg>\n'


@pytest.mark.parametrize("figure_svg, faults", [
    pytest.param(svg('<text font-size="14">a</text>'), [], id="14px"),
    pytest.param(svg('<text font-size="12">a</text>'), [
        'docs/output.svg:2: "a" renders at 12 px (font-size 12 at a scale of 1), below 14 px: '
        "raise its font-size to 14 or more"], id="small-font"),
    pytest.param(svg('<text>a <tspan font-size="14">b</tspan></text>', 'width="480" height="345" viewBox="0 0 960 690"'), [
        'docs/output.svg:2: "a" renders at 8 px (font-size 16 at a scale of 0.5), below 14 px: '
        "raise its font-size to 28 or more",
        'docs/output.svg:2: "b" renders at 7 px (font-size 14 at a scale of 0.5), below 14 px: '
        "raise its font-size to 28 or more"], id="viewbox-scales-down"),
    pytest.param(svg('<text font-size="8">a</text>', 'width="200px" height="100px" viewBox="0 0 100 50"'), [],
                 id="viewbox-scales-up"),
    pytest.param(svg('<g font-size="20">\n<text style="fill: red; font-size: 60%">a</text><text font-size="0.5em">b</text>\n</g>'), [
        'docs/output.svg:3: "a" renders at 12 px (font-size 12 at a scale of 1), below 14 px: '
        "raise its font-size to 14 or more",
        'docs/output.svg:3: "b" renders at 10 px (font-size 10 at a scale of 1), below 14 px: '
        "raise its font-size to 14 or more"], id="inherited"),
    pytest.param(svg('<g transform="translate(0 40) scale(0.5)"><text font-size="20">a</text></g>'), [
        'docs/output.svg:2: "a" renders at 10 px (font-size 20 at a scale of 0.5), below 14 px: '
        "raise its font-size to 28 or more"], id="scaled-group"),
    pytest.param(svg('<g transform="rotate(90)"><text>a</text></g>'), [
        'docs/output.svg:2: transform="rotate(90)": text under it has no size this check can tell: '
        "use only translate and scale"], id="rotated"),
    pytest.param(svg('<text font-size="small">a</text>'), [
        'docs/output.svg:2: font-size "small" is not in px, em or %: give it in px'], id="keyword-size"),
    pytest.param(svg("<text>a</text>", 'viewBox="0 0 100 50"'), [
        "docs/output.svg: the svg gives no width or height, so the size it renders at is unknown: give both in px"],
        id="no-width"),
    pytest.param(svg("<text>a</text>", 'width="10cm" height="5cm" viewBox="0 0 100 50"'), [
        'docs/output.svg: the svg\'s width "10cm" or height "5cm" is no length in px: give both in px'], id="width-in-cm"),
    pytest.param(svg("<text>a</text>", 'width="100" height="50" viewBox="0 0 100"'), [
        'docs/output.svg: the svg\'s viewBox "0 0 100" is not its x, y, width and height, the last two above 0: '
        "mend it"], id="viewbox-of-three"),
    pytest.param(svg("<text>a</g>"), [
        "docs/output.svg: not well-formed XML (mismatched tag: line 2, column 9): mend it"], id="not-xml"),
])
def test_figure_text_is_at_least_14px_counterexamples(figure_svg, faults):
    assert small_text(figure_svg) == faults


def texts(changes):
    """TEXTS with the texts of CHANGES, {(program, byte order): text}."""
    return {**TEXTS, **changes}


INFINITY = "0" * 23 + "1" * 8 + "0"


@pytest.mark.parametrize("given, faults", [
    pytest.param(TEXTS, [], id="as-given"),
    pytest.param(texts({("bitspill", "little-endian"): "0" * 31}), [
        'tests/texts: bitspill\'s little-endian text "' + "0" * 31 + '" is not 32 bits'], id="31-bits"),
    pytest.param(texts({("bitspill", "big-endian"): "0" * 32}), [
        "tests/texts: bitspill's texts differ between the byte orders; the figure draws one for both"], id="orders-differ"),
    pytest.param(texts({("bitspill", "little-endian"): INFINITY, ("bitspill", "big-endian"): INFINITY}), [
        "tests/texts: bitspill's exponent field 11111111 is not that of a normal number, which the figure explains"],
        id="infinity"),
    pytest.param(texts({("bytespill", "big-endian"): "12 34 AB CD "}), [
        'tests/texts: bytespill\'s big-endian text "12 34 AB CD " is not groups of two hex digits'], id="upper-case"),
    pytest.param(texts({("bytespill", "little-endian"): "12 34 ab cd "}), [
        "tests/texts: bytespill's little-endian groups are not its big-endian ones reversed"], id="not-reversed"),
])
def test_tests_texts_can_be_drawn_counterexamples(given, faults):
    assert figure.texts_faults(given) == faults


USAGE = figure.__doc__.rstrip("\n") + "\n"


@pytest.mark.parametrize("arguments, status, stdout, stderr", [
    (["--help"], 0, USAGE, ""),
    (["-h"], 0, USAGE, ""),
    (["--no-such-option"], 2, "", "figure.py: unknown option --no-such-option\n" + USAGE),
    (["no-such-operand"], 2, "", "figure.py: wrong number of operands: 1\n" + USAGE),
], ids=["help", "h", "unknown-option", "operand"])
def test_figure_py_answers_as_a_script(arguments, status, stdout, stderr):
    """checks/figure.py answers --help, -h and a wrong argument as every script does.

    An unknown option or any operand gets its usage on stderr and status 2."""
    run = subprocess.run([sys.executable, str(spill.TOP / "checks/figure.py"), *arguments], capture_output=True, text=True)
    assert (run.returncode, run.stdout, run.stderr) == (status, stdout, stderr)


def test_figure_py_writes_the_figure(tmp_path):
    """`python3 checks/figure.py --write` writes docs/output.svg."""
    (tmp_path / "checks").mkdir()
    (tmp_path / "tests").mkdir()
    (tmp_path / "docs").mkdir()
    shutil.copy(spill.TOP / "checks/figure.py", tmp_path / "checks")
    (tmp_path / "tests/texts").write_text("".join(f'{p} {o} "{t}"\n' for (p, o), t in TEXTS.items()))
    run = subprocess.run([sys.executable, str(tmp_path / "checks/figure.py"), "--write"], capture_output=True, text=True)
    assert (run.returncode, run.stdout, run.stderr) == (0, "", "")
    assert (tmp_path / "docs/output.svg").read_text() == MADE
