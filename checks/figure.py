# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""Makes README's figure, docs/output.svg, from the programs' texts in
tests/texts and the layout of IEEE 754 binary32. Every bit, character
position, field, exponent, the bias, the float, the word in hex and its
digits, and bytespill's groups and integer come from there; the rest is
layout. checks/test_figure.py checks the file against it.
  python3 checks/figure.py [--write]   (prints the figure; --write writes docs/output.svg)
"""
import re
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
FIGURE = "docs/output.svg"
TEXTS = "tests/texts"
ORDERS = ("little-endian", "big-endian")

# IEEE 754 binary32: its fields from the most significant bit down, their
# widths in bits, and the bias of the exponent.
FIELDS = ("sign", "exponent", "fraction")
WIDTH = {"sign": 1, "exponent": 8, "fraction": 23}
BIAS = 127
WORD_BITS = sum(WIDTH.values())
FIRST_BIT = {field: sum(WIDTH[f] for f in FIELDS[:i]) for i, field in enumerate(FIELDS)}  # from the most significant, from 0

# The layout: cells of 24 px for the characters, 90 px for the bytes, and
# each field's colours.
CELL, LEFT, GAP, BYTE_CELL, BYTES_LEFT, BYTE_TEXT = 24, 40, 8, 90, 300, 40  # a byte's text, 40 px into its cell
FILL = {"sign": "#d5eed5", "exponent": "#fde0c0", "fraction": "#dce7fb"}
STROKE = {"sign": "#378737", "exponent": "#c0661a", "fraction": "#3d6cc2"}
FIELD_NAME = {"sign": "sign", "exponent": "biased exponent", "fraction": "fraction"}
NUMBERS = ("no", "one", "two", "three", "four", "five", "six", "seven", "eight")  # of bytespill's groups, in words
BYTE_FIRST = {"little-endian": "least", "big-endian": "most"}
MONO = 'font-family="DejaVu Sans Mono, Courier New, monospace"'


def program_texts(texts):
    """{(program, byte order): its whole text} from the lines of
    tests/texts, PROGRAM BYTE-ORDER "TEXT"."""
    return {(program, order): text
            for program, order, text in re.findall(r'^(\w+) +([\w-]+) +"(.*)"$', texts, re.MULTILINE)}


def texts_faults(texts):
    """What keeps the texts from being drawn: the figure draws one text of
    bitspill for both byte orders, a normal number's bits, and bytespill's
    groups of two hex digits, the one order's the other's reversed."""
    faults = []
    lsb_first = texts.get(("bitspill", "little-endian"), "")
    if not re.fullmatch(f"[01]{{{WORD_BITS}}}", lsb_first):
        faults.append(f'{TEXTS}: bitspill\'s little-endian text "{lsb_first}" is not {WORD_BITS} bits')
    elif texts.get(("bitspill", "big-endian")) != lsb_first:
        faults.append(f"{TEXTS}: bitspill's texts differ between the byte orders; the figure draws one for both")
    else:
        exponent = lsb_first[::-1][FIRST_BIT["exponent"]:FIRST_BIT["exponent"] + WIDTH["exponent"]]
        if not 0 < int(exponent, 2) < 2 ** WIDTH["exponent"] - 1:
            faults.append(f"{TEXTS}: bitspill's exponent field {exponent} is not that of a normal number,"
                          " which the figure explains")
    big = texts.get(("bytespill", "big-endian"), "")
    if not re.fullmatch("([0-9a-f]{2} )+", big):
        faults.append(f'{TEXTS}: bytespill\'s big-endian text "{big}" is not groups of two hex digits')
    elif texts.get(("bytespill", "little-endian"), "").split() != big.split()[::-1]:
        faults.append(f"{TEXTS}: bytespill's little-endian groups are not its big-endian ones reversed")
    return faults


def lines_of_texts(y, per_line, pairs):
    """<text> elements at Y, PER_LINE of them to an indented line, from
    (x, text) pairs."""
    elements = [f'<text x="{x}" y="{y}">{text}</text>' for x, text in pairs]
    return "\n".join("    " + "".join(elements[i:i + per_line]) for i in range(0, len(elements), per_line))


def number(value):
    """VALUE as C's %.9g writes it."""
    return f"{value:.9g}"


def make(texts):
    """The figure that TEXTS, {(program, byte order): text}, make, as the
    file holds it."""
    faults = texts_faults(texts)
    if faults:
        raise ValueError("\n".join(faults))
    lsb_first = texts["bitspill", "little-endian"]
    msb_first = lsb_first[::-1]
    field_bits = {field: msb_first[FIRST_BIT[field]:FIRST_BIT[field] + WIDTH[field]] for field in FIELDS}
    value_of = {field: int(bits, 2) for field, bits in field_bits.items()}
    exponent = value_of["exponent"]
    power = exponent - BIAS
    significand = number(1 + value_of["fraction"] / 2 ** WIDTH["fraction"])
    if "." not in significand:
        significand += ".0"
    value = number((-1 if value_of["sign"] else 1) * float(significand) * 2.0 ** power)
    floating = value if re.search("[.e]", value) else value + ".0"
    sign_is = "-" if value_of["sign"] else "+"
    word = f"0x{int(msb_first, 2):0{WORD_BITS // 4}x}"
    groups = {order: texts["bytespill", order].split() for order in ORDERS}
    little, big = groups["little-endian"], groups["big-endian"]
    integer = "0x" + "".join(big).upper()
    in_words = NUMBERS[len(big)]

    # bitspill's row: character c (from 1) is the bit c - 1 from the least
    # significant, from x = LEFT + CELL * (c - 1). Each field runs from its
    # first character to its last.
    last_char = {field: WORD_BITS - FIRST_BIT[field] for field in FIELDS}
    first_char = {field: last_char[field] - WIDTH[field] + 1 for field in FIELDS}
    from_x = {field: LEFT + CELL * (first_char[field] - 1) for field in FIELDS}
    to_x = {field: LEFT + CELL * last_char[field] for field in FIELDS}

    def middle(field):
        return (from_x[field] + to_x[field]) // 2

    def char_x(c):
        return LEFT + CELL * (c - 1) + CELL // 2

    positions, rects, braces = [], "", ""
    for field in reversed(FIELDS):
        positions.append((char_x(first_char[field]), first_char[field]))
        if first_char[field] != last_char[field]:
            positions.append((char_x(last_char[field]), last_char[field]))
        rects += f'  <rect x="{from_x[field]}" y="70" width="{to_x[field] - from_x[field]}" height="34" fill="{FILL[field]}"/>\n'
        braces += (f'  <path d="M {from_x[field] + 2} 110 V 118 H {to_x[field] - 2} V 110" fill="none"'
                   f' stroke="{STROKE[field]}" stroke-width="2"/>\n')
    grid = f"M {LEFT} 70 h {CELL * WORD_BITS} v 34 h -{CELL * WORD_BITS} z"
    grid += "".join(f" M {LEFT + CELL * (c - 1)} 70 v 34" for c in range(2, WORD_BITS + 1))
    printed = [(char_x(c), lsb_first[c - 1]) for c in range(1, WORD_BITS + 1)]
    sign_x, arrow_from, arrow_to = from_x["sign"] + 2, to_x["exponent"] - 4, from_x["exponent"] + 4
    fraction_is = "not all 0" if "1" in field_bits["fraction"] else "all 0"

    # The usual row: the fields apart by a gap, most significant first; the
    # bit i (from 0) lies from usual_x[i].
    usual_x, usual_rects, usual_grid, usual_names = [], "", "", []
    x = LEFT
    for field in FIELDS:
        usual_names.append((x + CELL * WIDTH[field] // 2, FIELD_NAME[field]))
        usual_rects += f'  <rect x="{x}" y="286" width="{CELL * WIDTH[field]}" height="34" fill="{FILL[field]}"/>\n'
        usual_grid += f" M {x} 286 h {CELL * WIDTH[field]} v 34 h -{CELL * WIDTH[field]} z"
        usual_x += [x + CELL * i for i in range(WIDTH[field])]
        x += CELL * WIDTH[field] + GAP
    for field in FIELDS:
        usual_grid += "".join(f" M {usual_x[i]} 286 v 34"
                              for i in range(FIRST_BIT[field] + 1, FIRST_BIT[field] + WIDTH[field]))
    usual_bits = [(usual_x[i] + CELL // 2, msb_first[i]) for i in range(WORD_BITS)]
    # Each hex digit under the brace of its four bits.
    nibbles, digits = "", []
    for i in range(0, WORD_BITS, 4):
        start, end = usual_x[i] + 2, usual_x[i + 3] + CELL - 2
        nibbles += f" M {start} 326 V 334 H {end} V 326"
        digits.append(((start + end) // 2, f"{int(msb_first[i:i + 4], 2):x}"))

    # bytespill's rows, one under the other for the byte orders, a cell a byte.
    addresses = [(BYTES_LEFT + BYTE_CELL * i + BYTE_TEXT, f"a + {i}") for i in range(len(big))]
    addresses[0] = (addresses[0][0], "address a")
    row_width = BYTE_CELL * len(big)
    byte_grids, byte_rows = [], ""
    for row, order in enumerate(ORDERS):
        y = 476 + 60 * row
        byte_grids.append(f"M {BYTES_LEFT} {y} h {row_width} v 40 h -{row_width} z"
                          + "".join(f" M {BYTES_LEFT + BYTE_CELL * i} {y} v 40" for i in range(1, len(big))))
        bold = [' font-weight="bold"'] + [""] * (len(big) - 1)  # the first byte
        cells = "".join(f'<text x="{BYTES_LEFT + BYTE_CELL * i + BYTE_TEXT}" y="{y + 27}"{bold[i]}>{group}</text>'
                        for i, group in enumerate(groups[order]))
        byte_rows += f'  <g id="{order}" {MONO} font-size="20" text-anchor="middle">\n    {cells}\n  </g>\n'
    byte_grid = "\n           ".join(byte_grids)

    return f"""<!-- SPDX-License-Identifier: MIT -->
<!-- SPDX-FileCopyrightText: 2026 The spill developers -->
<svg xmlns="http://www.w3.org/2000/svg" width="960" height="690" viewBox="0 0 960 690"
     font-family="DejaVu Sans, Helvetica, Arial, sans-serif" font-size="16" fill="#222">
  <title>How to read the output of bitspill and bytespill</title>
  <desc>bitspill's {WORD_BITS} characters with the fraction, the biased exponent and the sign marked, an arrow that reads the exponent from right to left, the same bits in the usual order with their hexadecimal digits, and bytespill's {in_words} groups on a little-endian and a big-endian machine. checks/figure.py makes this file from the programs' texts in tests/texts and the layout of IEEE 754 binary32.</desc>
  <defs>
    <marker id="arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="8" markerHeight="8"
            orient="auto-start-reverse">
      <path d="M 0 0 L 10 5 L 0 10 z" fill="#333"/>
    </marker>
  </defs>
  <rect width="960" height="690" fill="#fff"/>

  <!-- bitspill, as it prints: fraction, biased exponent, sign -->
  <text x="40" y="32" font-size="20" font-weight="bold">bitspill prints the {WORD_BITS} bits of {floating}f, least significant first</text>
  <g font-size="14" fill="#555" text-anchor="middle">
{lines_of_texts(62, len(positions), positions)}
  </g>
{rects}  <path d="{grid}" fill="none" stroke="#888"/>
  <g id="bitspill-output" {MONO} font-size="18" text-anchor="middle">
{lines_of_texts(94, 8, printed)}
  </g>
{braces}  <text x="{middle("fraction")}" y="140" text-anchor="middle">fraction: characters {first_char["fraction"]} to {last_char["fraction"]}, {fraction_is}</text>
  <text x="{middle("fraction")}" y="160" text-anchor="middle" fill="#444">the leading 1 is implicit, not stored</text>
  <text x="{middle("exponent")}" y="140" text-anchor="middle">biased exponent</text>
  <text x="{middle("exponent")}" y="160" text-anchor="middle" fill="#444">characters {first_char["exponent"]} to {last_char["exponent"]}</text>
  <text x="{sign_x}" y="140">sign</text>
  <text x="{sign_x}" y="160" fill="#444">{value_of["sign"]}: {sign_is}</text>

  <path d="M {arrow_from} 180 H {arrow_to}" fill="none" stroke="#333" stroke-width="2" marker-end="url(#arrow)"/>
  <text x="{middle("exponent")}" y="202" text-anchor="middle" font-weight="bold">read the exponent this way:</text>
  <text x="{middle("exponent")}" y="222" text-anchor="middle"><tspan {MONO}>{field_bits["exponent"]}</tspan> = {exponent} = {power} + {BIAS}</text>
  <text x="40" y="202">{value} = {significand} × 2<tspan dy="-6" font-size="14">{power}</tspan></text>
  <text x="40" y="222">the exponent field holds {power} plus the bias, {BIAS}</text>

  <!-- the same word in the usual order: sign, biased exponent, fraction -->
  <text x="40" y="256" font-size="20" font-weight="bold">The same bits in the usual order, most significant first</text>
  <g font-size="14" fill="#555" text-anchor="middle">
{lines_of_texts(280, len(usual_names), usual_names)}
  </g>
{usual_rects}  <path d="{usual_grid[1:]}" fill="none" stroke="#888"/>
  <g id="usual-order" {MONO} font-size="18" text-anchor="middle">
{lines_of_texts(310, 8, usual_bits)}
  </g>
  <path d="{nibbles}" fill="none" stroke="#333"/>
  <g id="hexadecimal" {MONO} font-size="18" text-anchor="middle" font-weight="bold">
{lines_of_texts(356, 8, digits)}
  </g>
  <text x="40" y="386">four bits to a hexadecimal digit: <tspan {MONO} font-weight="bold">{word}</tspan></text>
  <text x="40" y="412" fill="#444">Both rows write one word. Its bits have no addresses, so the order of printing is</text>
  <text x="40" y="432" fill="#444">the program's choice, not the machine's: machines of either byte order print the same.</text>

  <!-- bytespill: the bytes in memory order on the two byte orders -->
  <g transform="translate(0 40)">
  <text x="40" y="440" font-size="20" font-weight="bold">bytespill prints the {in_words} bytes of {integer} in memory order</text>
  <g font-size="14" fill="#555" text-anchor="middle">
{lines_of_texts(470, 2, addresses)}
  </g>
  <path d="{byte_grid}" fill="#f2f2f2" stroke="#444"/>
{byte_rows}  <text x="40" y="494" font-weight="bold">little-endian</text>
  <text x="40" y="512" font-size="14" fill="#555">x86, ARM, RISC-V</text>
  <text x="40" y="554" font-weight="bold">big-endian</text>
  <text x="40" y="572" font-size="14" fill="#555">s390x, PowerPC</text>
  <text x="676" y="494">{little[0]} first: the {BYTE_FIRST["little-endian"]}</text>
  <text x="676" y="512">significant byte first</text>
  <text x="676" y="554">{big[0]} first: the {BYTE_FIRST["big-endian"]}</text>
  <text x="676" y="572">significant byte first</text>
  <path d="M {BYTES_LEFT} 600 H {BYTES_LEFT + row_width}" fill="none" stroke="#333" stroke-width="2" marker-end="url(#arrow)"/>
  <text x="{BYTES_LEFT + row_width // 2}" y="624" text-anchor="middle" font-size="14" fill="#555">addresses rise from left to right</text>
  </g>
</svg>
"""


def made():
    """The figure that the tree's tests/texts make."""
    return make(program_texts((TOP / TEXTS).read_text()))


def main(arguments):
    name = Path(sys.argv[0]).name
    usage = __doc__.rstrip("\n").split("\n")
    if any(argument in ("-h", "--help") for argument in arguments):
        print("\n".join(usage))
        return 0
    options = [argument for argument in arguments if argument.startswith("-")]
    operands = [argument for argument in arguments if not argument.startswith("-")]
    unknown = [option for option in options if option != "--write"]
    if unknown or operands:
        refusal = f"unknown option {unknown[0]}" if unknown else f"wrong number of operands: {len(operands)}"
        print(f"{name}: {refusal}", *usage, sep="\n", file=sys.stderr)
        return 2
    try:
        figure = made()
    except ValueError as fault:
        print(fault, file=sys.stderr)
        return 1
    if "--write" not in arguments:
        sys.stdout.write(figure)
        return 0
    (TOP / FIGURE).write_text(figure)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
