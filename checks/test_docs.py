# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
"""The docs: their quotes of the programs' texts, their transcripts, their
quotes of the diagnostic, and their length.

A doc is any file of its kind, wherever it lies: every Markdown file
(*.md), every man page (*.1 to *.9), debian/control and every file in
docs/. Markdown quotes bytespill's text between backticks, a man page in
its own words (roff drops a line's trailing space), any other doc between
double quotes; bitspill's bits and the values are quoted bare.

Each step of checks/CMakeLists.txt selects its tests by name: quotes
(-k "test_quotes or test_doc_kinds"), docs (-k test_words), and
doc-examples.PRESET (-k "test_examples or test_diagnostic" with
--build build/PRESET and -m "not packages", so that the counterexamples
run beside the tests marked build). A test's name keeps the others' out.
"""
import errno
import json
import os
import re
import signal
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

import pytest

import spill

MAN_PAGE = re.compile(r"\.[1-9]$")


def is_doc(path):
    """Whether a file of the tree, by its path from the top, is a doc."""
    return path.endswith(".md") or bool(MAN_PAGE.search(path)) or path == "debian/control" or path.startswith("docs/")


def kind(path):
    """How a doc quotes: "man", "markdown" or "plain"."""
    return "man" if MAN_PAGE.search(path) else "markdown" if path.endswith(".md") else "plain"


def tree_docs():
    """The tree's docs, {path: text}."""
    return {path: spill.read(path) for path in spill.found(filter(is_doc, spill.git_files()), "doc")}


DOC_KINDS = [
    (["README.md", "CONTRIBUTING.md", "docs/usage.md", "docs/output.svg", "bit-pattern/bitspill.1",
      "fold/fold.8", "debian/control", "debian/rules", "tests/texts", "lib/fold.cpp", "fold/fold.1.in"],
     ["README.md", "CONTRIBUTING.md", "docs/usage.md", "docs/output.svg", "bit-pattern/bitspill.1",
      "fold/fold.8", "debian/control"]),
]


@pytest.mark.parametrize("paths, docs", DOC_KINDS, ids=["new-docs"])
def test_doc_kinds_counterexamples(paths, docs):
    """A doc is one by its kind, wherever it lies: a new one needs no list."""
    assert [path for path in paths if is_doc(path)] == docs


# The quotes of the programs' texts and of the values they show.

def parse_texts(text):
    """tests/texts as {(PROGRAM, ORDER): TEXT}."""
    texts = {}
    for line in text.splitlines():
        match = re.fullmatch(r'(\S+) +(\S+) +"(.*)"', line)
        if match:
            texts[match[1], match[2]] = match[3]
    return texts


def quotable(texts):
    """Every way a doc may quote each program and the values: {what: set}."""
    ways = {}
    for (program, _), text in texts.items():
        ways.setdefault(program, set()).add(text)
    msb = texts["bitspill", "big-endian"][::-1]
    ways["bitspill"] |= {f"{msb[0]} {msb[1:9]} {msb[9:]}", " ".join(msb[i:i + 4] for i in range(0, 32, 4))}
    exponent, fraction = int(msb[1:9], 2), int(msb[9:], 2)
    integer = texts["bytespill", "big-endian"].replace(" ", "")
    ways["value"] = {f"0x{int(msb, 2):08x}", msb[1:9], msb[1:9][::-1], str(exponent),
                     f"{(1 + fraction / 2 ** 23) * 2.0 ** (exponent - 127):.1f}", "0x" + integer, "0x" + integer.upper()}
    return ways


# The usual order and the groups of four come first, so that a run of their
# zeros is not taken for a quote of the whole text. Hex digits of either
# case, so that a quote in the other case is found, and fails.
BITS = r"[01] [01]{8} [01]{23}|[01]{4}(?: [01]{4}){7}|[01]{16,}"
BYTES = r"[0-9a-fA-F]{2}(?: +[0-9a-fA-F]{2}){2,} *"
QUOTES = {
    "bitspill": {"markdown": BITS, "plain": BITS, "man": BITS},
    "bytespill": {"markdown": f"`({BYTES})`", "plain": f'"({BYTES})"', "man": BYTES},
    "value": dict.fromkeys(["markdown", "plain", "man"],
                           r"0x[0-9A-Fa-f]{8}\b|\b[0-9]{3,}\.[0-9]+\b|= [0-9]{3}\b|\b[0-9]{3}: the exponent|\b[01]{8}\b"),
}
# The docs that must quote the programs' texts.
MUST_QUOTE = ["README.md", "debian/control"]


def quote_faults(docs, texts):
    """The docs' quotes of the programs' texts and of the values they show
    that are none of them, and the docs that must quote and quote none."""
    ways = quotable(texts)
    faults = []
    for path, text in docs.items():
        count = 0
        for what, patterns in QUOTES.items():
            shown = "the values that the texts show" if what == "value" else f"{what}'s texts"
            known = ways[what] if kind(path) != "man" else {way.rstrip(" ") for way in ways[what]}
            for number, line in enumerate(text.splitlines(), 1):
                for match in re.finditer(patterns[kind(path)], line):
                    quote = match[match.lastindex or 0].removeprefix("= ").removesuffix(": the exponent")
                    quote = quote.rstrip(" ") if kind(path) == "man" else quote
                    count += 1
                    if quote not in known:
                        faults.append(f'{path}:{number}: quotes "{quote}", which is none of {shown} '
                                      f'(tests/texts): quote it as the program prints it')
        if count == 0 and (path in MUST_QUOTE or kind(path) == "man"):
            faults.append(f"{path} quotes none of the programs' texts: quote what they print, as tests/texts gives it")
    return faults


def test_quotes():
    """Every doc (*.md, man pages, debian/control, docs/) quotes the programs' texts and values as tests/texts gives
    them; README.md, debian/control and the man pages quote the texts.

    The values are 0x44800000, 0x1234ABCD, the exponent 10001001 either way round or 137, and 1024.0."""
    texts = parse_texts(spill.read("tests/texts"))
    spill.found(texts, "text in tests/texts")
    spill.holds(quote_faults(tree_docs(), texts))


TEXTS = parse_texts('bitspill little-endian "00000000000000000000000100100010"\n'
                    'bitspill big-endian "00000000000000000000000100100010"\n'
                    'bytespill little-endian "cd ab 34 12 "\nbytespill big-endian "12 34 ab cd "\n')
QUOTE_CASES = [
    # A stale quote of the big-endian text, without its trailing space.
    ({"README.md": "| big-endian | `12 34 ab cd` |\n"},
     ['README.md:1: quotes "12 34 ab cd", which is none of bytespill\'s texts (tests/texts): '
      "quote it as the program prints it"]),
    ({"debian/control": 'Description: x\n "CD AB 34 12 " and 0x44800000\n'},
     ['debian/control:2: quotes "CD AB 34 12 ", which is none of bytespill\'s texts (tests/texts): '
      "quote it as the program prints it"]),
    ({"bit-pattern/bitspill.1": ".Ql 0100 0100 1000 0000 0000 0000 0000 0001 ,\nthe word 0x44800000.\n"},
     ['bit-pattern/bitspill.1:1: quotes "0100 0100 1000 0000 0000 0000 0000 0001", which is none of bitspill\'s '
      "texts (tests/texts): quote it as the program prints it"]),
    # A new doc is checked as any other; a man page drops the trailing space.
    ({"docs/usage.md": "It stores 1024.5, whose exponent is `10010001` = 138.\n",
      "fold/fold.8": ".It Ql cd ab 34 12\n"},
     ['docs/usage.md:1: quotes "1024.5", which is none of the values that the texts show (tests/texts): '
      "quote it as the program prints it",
      'docs/usage.md:1: quotes "138", which is none of the values that the texts show (tests/texts): '
      "quote it as the program prints it"]),
    ({"README.md": "Two programs.\n", "byte-order/bytespill.1": ".Nm bytespill\n", "docs/notes.md": "None.\n"},
     ["README.md quotes none of the programs' texts: quote what they print, as tests/texts gives it",
      "byte-order/bytespill.1 quotes none of the programs' texts: quote what they print, as tests/texts gives it"]),
    ({"README.md": "`0x1234ABCD`, `cd ab 34 12 `, 0 10001001 00000000000000000000000, 137: the exponent\n",
      "debian/control": ' "12 34 ab cd " on 0x1234abcd\n'}, []),
]


@pytest.mark.parametrize("docs, messages", QUOTE_CASES, ids=["stale-readme-quote", "control-upper-case", "man-groups-of-four",
                                                      "new-doc-values", "none-quoted", "good"])
def test_quotes_counterexamples(docs, messages):
    assert quote_faults(docs, TEXTS) == messages


# The docs' length.

WORDS = {"README.md": (1400, "README"), "CONTRIBUTING.md": (2200, "this guide|CONTRIBUTING")}


def word_faults(docs):
    """The docs of WORDS that exceed their words, or whose limit the guide
    (CONTRIBUTING.md, given) does not say: in a sentence that names the
    doc, "at most" and the figure, with a thousands comma."""
    guide = " ".join(docs["CONTRIBUTING.md"].split())
    faults = []
    for path, (limit, names) in WORDS.items():
        words = len(docs[path].split())
        if words > limit:
            faults.append(f"{path} has {words} words, more than {limit}: shorten it")
        # A sentence ends at a full stop before a space, not in README.md.
        if not re.search(rf"(?:{names})(?:[^.]|\.(?! ))*? at most {limit:,}(?![0-9]|,[0-9])", guide):
            faults.append(f'CONTRIBUTING.md does not say that {path} has "at most {limit:,}" words, '
                          f"its limit in checks/test_docs.py: say it in the sentence that names it")
    return faults


def test_words():
    """README.md has at most 1,400 words and CONTRIBUTING.md at most 2,200, as this guide says in those figures."""
    spill.holds(word_faults({path: spill.read(path) for path in WORDS}))


GUIDE = "README stays a page for users, of at most 1,400 words, this guide at most 2,200 (`docs`).\n"
WORD_CASES = [
    ({"README.md": "word " * 1401, "CONTRIBUTING.md": GUIDE}, ["README.md has 1401 words, more than 1400: shorten it"]),
    ({"README.md": "word", "CONTRIBUTING.md": GUIDE.replace("2,200", "2,400")},
     ['CONTRIBUTING.md does not say that CONTRIBUTING.md has "at most 2,200" words, its limit in '
      "checks/test_docs.py: say it in the sentence that names it"]),
    ({"README.md": "word", "CONTRIBUTING.md": "README is short. It has at most 1,400 words; this guide at most 2,200."},
     ['CONTRIBUTING.md does not say that README.md has "at most 1,400" words, its limit in '
      "checks/test_docs.py: say it in the sentence that names it"]),
    ({"README.md": "word " * 1400, "CONTRIBUTING.md": GUIDE}, []),
    ({"README.md": "word", "CONTRIBUTING.md": "README.md has at most 1,400 words and CONTRIBUTING.md at most 2,200."},
     []),
]


@pytest.mark.parametrize("docs, messages", WORD_CASES, ids=["readme-too-long", "guide-limit", "figure-apart", "at-the-limit",
                                                     "guide-names-files"])
def test_words_counterexamples(docs, messages):
    assert word_faults(docs) == messages


# The transcripts.

@dataclass
class Command:
    line: int
    command: str
    shown: list = field(default_factory=list)


@dataclass
class Example:
    path: str
    preset: str
    commands: list = field(default_factory=list)


def unescape(path, number, line, faults):
    """A man page's literal line as it shows: the escapes \\e, \\& and \\-."""
    def escape(match):
        if match[1] not in "e&-":
            faults.append(f"{path}:{number}: the roff escape \\{match[1]} in an example, which this check does not "
                          f"read: write it with \\e, \\& and \\- alone")
        return {"e": "\\", "&": "", "-": "-"}.get(match[1], "")
    return re.sub(r"\\(.?)", escape, line)


def transcripts(path, text):
    """The transcripts of a doc, and its faults of form: (examples, faults).
    A transcript is a Markdown block fenced as console, or a man page's
    .Bd -literal block whose first line is a command; default's, unless the
    line before it marks it for another preset."""
    man = kind(path) == "man"
    if kind(path) == "plain":
        return [], []
    marker = re.compile(r'\.\\" example: ([a-z0-9_-]+)' if man else r"<!-- example: ([a-z0-9_-]+) -->")
    lines = text.splitlines()

    def opens(number):
        """Whether the line NUMBER opens a transcript."""
        line, following = lines[number - 1], lines[number] if number < len(lines) else ""
        return bool(re.fullmatch(r"\.Bd -literal\b.*", line) and following.startswith("$ ") if man
                    else line == "```console")

    examples, faults = [], []
    example = marked = fenced = None
    for number, line in enumerate(lines, 1):
        if example is None:
            if marked and marked[1] == number - 1 and not opens(number):
                faults.append(f'{path}:{marked[1]}: the marker "example: {marked[0]}" stands before no example: '
                              f"put it on the line before the example's block")
            if fenced:
                fenced = not line.startswith("```")
            elif opens(number):
                example = Example(path, marked[0] if marked and marked[1] == number - 1 else "default")
                examples.append(example)
                start = number
            elif not man and line.startswith("```"):
                fenced = True
                if number < len(lines) and lines[number].startswith("$ "):
                    faults.append(f"{path}:{number}: a block that shows a command, fenced otherwise than as "
                                  f"console, and so never run: fence it as console")
            elif marker.fullmatch(line):
                marked = (marker.fullmatch(line)[1], number)
            continue
        if line == (".Ed" if man else "```"):
            example = None
        elif man and line.startswith("."):
            faults.append(f"{path}:{number}: a request within an example: end the example before it")
        else:
            shown = unescape(path, number, line, faults) if man else line
            if shown.startswith("$ "):
                example.commands.append(Command(number, shown[2:]))
            elif example.commands and not example.commands[-1].shown and shown.startswith("> "):
                example.commands[-1].command += "\n" + shown[2:]
            elif example.commands:
                example.commands[-1].shown.append(shown)
            elif number == start + 1:
                faults.append(f"{path}:{number}: an example that starts with no command: "
                              "start it with a line $ COMMAND")
    if example is not None:
        faults.append(f"{path}:{start}: an example that does not end: end its block")
    return examples, faults


def trimmed(lines):
    """Lines with their trailing blanks dropped, as roff drops them."""
    return [line.rstrip(" \t") for line in lines]


def example_faults(docs, preset, presets, run):
    """The faults of form of the docs' transcripts, and each command of
    PRESET's that prints other than its doc shows when RUN (a command's
    text to what it prints, stdout and stderr together, or None where it
    did not end) runs it."""
    faults = []
    for path, text in docs.items():
        examples, form = transcripts(path, text)
        faults += form
        for example in examples:
            first = example.commands[0].line if example.commands else 0
            if example.preset not in presets:
                faults.append(f"{path}:{first}: an example marked for {example.preset}, which is no target preset: "
                              f"mark it for one of {', '.join(presets)}")
            if example.preset != preset:
                continue
            for command in example.commands:
                said = command.command.replace("\n", "\\n")
                printed = run(command.command)
                if printed is None:
                    faults.append(f"{path}:{command.line}: $ {said}: did not end within 120 seconds: "
                                  "show a command that ends")
                    continue
                lines = printed.split("\n")
                lines = lines[:-1] if printed.endswith("\n") else lines
                if trimmed(lines) != trimmed(command.shown):
                    printed, shown = ("\\n".join(trimmed(text)) for text in (lines, command.shown))
                    faults.append(f'{path}:{command.line}: $ {said}: printed "{printed}" where the doc shows '
                                  f'"{shown}": show what it prints')
    return faults


def bash_runner(folder, path=None, build=None, preset=None):
    """RUN for example_faults: each command in bash, stdin empty, LC_ALL=C,
    in a folder of its own under FOLDER where build/bin is BUILD's bin/
    and build/PRESET is BUILD, with the folder PATH first in PATH."""
    ran = []

    def run(command):
        here = folder / f"run{len(ran)}"
        (here / "build").mkdir(parents=True)
        ran.append(here)
        if build is not None:
            (here / "build" / "bin").symlink_to(build / "bin")
            if not (here / "build" / preset).exists():
                (here / "build" / preset).symlink_to(build)
        environment = dict(os.environ, LC_ALL="C")
        if path is not None:
            environment["PATH"] = f"{path}:{environment['PATH']}"
        with open(here / "printed", "wb") as printed:
            process = subprocess.Popen(["bash", "-c", command], cwd=here, env=environment, stdin=subprocess.DEVNULL,
                                       stdout=printed, stderr=subprocess.STDOUT, start_new_session=True)
            try:
                process.wait(timeout=120)
                ended = True
            except subprocess.TimeoutExpired:
                ended = False
            finally:
                # Whatever the command left running goes with it.
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        return (here / "printed").read_text(errors="replace") if ended else None
    return run


def target_presets():
    return spill.array("target_presets")


@pytest.fixture(scope="module")
def programs(build, tmp_path_factory):
    """A folder of commands of the programs' names, each starting its
    program as the build's test table does (its case PROGRAM.to-file),
    under the build's emulator where it has one."""
    folder = tmp_path_factory.mktemp("programs")
    listed = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"], capture_output=True, text=True)
    if listed.returncode != 0:
        pytest.fail(f"no test table in {build}: build the preset first (cmake --workflow --preset PRESET)",
                    pytrace=False)
    tests = {test["name"]: test["command"] for test in json.loads(listed.stdout)["tests"]}
    for program in spill.array("programs"):
        started = tests.get(f"{program}.to-file", [])[6:]
        if not started or not Path(started[-1]).is_file():
            pytest.fail(f"{build}: its test table starts no {program} (the case {program}.to-file): "
                        "build the preset first (cmake --workflow --preset PRESET)", pytrace=False)
        (folder / f"{program}.command").write_text("".join(f"{word}\0" for word in started))
        command = folder / program
        command.write_text('#!/bin/bash\nmapfile -d "" -t started <"$0.command"\nexec "${started[@]}" "$@"\n')
        command.chmod(0o755)
    return folder


def preset_of(build):
    """The preset whose build BUILD is: build/PRESET."""
    presets = target_presets()
    if build.name not in presets:
        pytest.fail(f"{build}: no target preset's build, build/PRESET for one of {', '.join(presets)}", pytrace=False)
    return build.name


@pytest.mark.build
def test_examples(build, programs, tmp_path):
    r"""Every transcript in a doc, a console block or a man page's .Bd -literal block starting with "$ ", prints what it
    shows, on default or the preset that a comment `example: PRESET` on the line before names.

    A transcript is "$ COMMAND" lines, each followed by what it prints; it runs on its preset's build. The comment is
    `<!-- example: PRESET -->` in Markdown, `.\" example: PRESET` in a man page."""
    docs, preset, presets = tree_docs(), preset_of(build), target_presets()
    spill.found([example for path, text in docs.items() for example in transcripts(path, text)[0]
                 if example.preset == preset], f"example for {preset} in the docs")
    spill.holds(example_faults(docs, preset, presets, bash_runner(tmp_path, programs, build, preset)))


EXAMPLE_CASES = [
    # README shows the big-endian text where this build prints the other.
    ({"README.md": "```console\n$ printf 'cd ab 34 12 '; echo\n12 34 ab cd\n```\n"}, "default",
     ["README.md:2: $ printf 'cd ab 34 12 '; echo: printed \"cd ab 34 12\" where the doc shows \"12 34 ab cd\": "
      "show what it prints"]),
    # A new doc's transcript runs too, and only its preset's.
    ({"docs/usage.md": "<!-- example: s390x -->\n```console\n$ echo 12\n12\n```\n\n```console\n$ echo a\n> echo b\nb\n```\n"},
     "default", ['docs/usage.md:8: $ echo a\\necho b: printed "a\\nb" where the doc shows "b": show what it prints']),
    ({"fold/fold.8": '.\\" example: default\n.Bd -literal -offset indent\n$ printf \'\\e061\'; echo; echo x\\-y\n1\nx-y\n.Ed\n'
                     ".Bd -literal\n$ echo 1\n.Pp\n1\n.Ed\n.Bd -literal\n$ echo 10010001 | rev\n10010001\n.Ed\n"},
     "default", ["fold/fold.8:9: a request within an example: end the example before it",
                 'fold/fold.8:13: $ echo 10010001 | rev: printed "10001001" where the doc shows "10010001": '
                 "show what it prints"]),
    ({"README.md": "<!-- example: vax -->\n```console\n$ true\n```\n<!-- example: s390x -->\n\n```sh\n$ true\n```\n"
                   "```console\n1\n$ echo 1\n1\n"},
     "s390x", ["README.md:5: the marker \"example: s390x\" stands before no example: put it on the line before "
               "the example's block",
               "README.md:7: a block that shows a command, fenced otherwise than as console, and so never run: "
               "fence it as console",
               "README.md:11: an example that starts with no command: start it with a line $ COMMAND",
               "README.md:10: an example that does not end: end its block",
               "README.md:3: an example marked for vax, which is no target preset: mark it for one of default, s390x"]),
]


@pytest.mark.parametrize("docs, preset, messages", EXAMPLE_CASES, ids=["readme-sample", "new-doc", "man-page", "form"])
def test_examples_counterexamples(tmp_path, docs, preset, messages):
    assert example_faults(docs, preset, ["default", "s390x"], bash_runner(tmp_path)) == messages


# The quotes of the diagnostic.

MESSAGE = os.strerror(errno.ENOSPC)


def diagnostic_faults(docs, written):
    """The docs' quotes of the diagnostic that differ from what each
    program writes to a full disk, WRITTEN ({program: (status, stderr)}),
    and README.md and the man pages where they quote none. A quote runs from
    the program's name to the end of its line, backtick or double quote, or
    is a man page's quote macro."""
    faults, prefix = [], {}
    for program, (status, stderr) in written.items():
        if status == 0 or not stderr.endswith(f": {MESSAGE}\n"):
            faults.append(f'{program}, its stdout a full disk, exits {status} and writes "{stderr}" to stderr, '
                          f'not a line that ends in "{MESSAGE}": mend the program')
        else:
            prefix[program] = stderr.removesuffix(f"{MESSAGE}\n")
    names = "|".join(map(re.escape, written))
    quotes = re.compile(rf"^\.(?:Dq|Qq|Sq|Ql|Dl) (?:{names}):.*|`(?:{names}): [^`]*`|(?:{names}): write[^`\"]*")
    for path, text in docs.items():
        count = 0
        for number, line in enumerate(text.splitlines(), 1):
            for match in quotes.finditer(line):
                count += 1
                quote = re.sub(r"^\.[A-Z][a-z] ", "", match[0]).replace("\\&", "")
                quote = re.sub(r" [.,;)]$", "", quote).replace("`", "").replace('"', "").rstrip(" \t")
                program = quote.split(":")[0]
                if program in prefix and quote not in (prefix[program].rstrip(" "), prefix[program] + MESSAGE):
                    faults.append(f'{path}:{number}: quotes the diagnostic as "{quote}", but {program} writes '
                                  f'"{prefix[program]}" before the system\'s message: quote what it writes')
        if count == 0 and (path == "README.md" or kind(path) == "man"):
            faults.append(f"{path} quotes no diagnostic: quote what a program writes to a full disk")
    return faults


@pytest.mark.build
def test_diagnostic(programs):
    """Each quote of the diagnostic (PROGRAM: write error:) in a doc is what the program writes to a full disk.

    The diagnostic goes to stderr, before the system's message or with it; README.md and every man page quote it."""
    written = {}
    for program in spill.found(spill.array("programs"), "program"):
        with open("/dev/full", "wb") as full:
            done = subprocess.run([str(programs / program)], stdin=subprocess.DEVNULL, stdout=full,
                                  stderr=subprocess.PIPE, text=True)
        written[program] = (done.returncode, done.stderr)
    spill.holds(diagnostic_faults(tree_docs(), written))


WRITES = {"bitspill": (1, f"bitspill: write error: {MESSAGE}\n"), "bytespill": (1, f"bytespill: write error: {MESSAGE}\n")}
DIAGNOSTIC_CASES = [
    ({"byte-order/bytespill.1": "it writes one line to standard error,\n.Dq bytespill: write failed:\nfollowed by\n"},
     WRITES, ['byte-order/bytespill.1:2: quotes the diagnostic as "bytespill: write failed:", but bytespill writes '
              '"bytespill: write error: " before the system\'s message: quote what it writes']),
    ({"docs/usage.md": "```console\n$ bitspill > /dev/full\nbitspill: write error: Disk full\n```\n",
      "README.md": "It writes a line.\n"},
     WRITES, ['docs/usage.md:3: quotes the diagnostic as "bitspill: write error: Disk full", but bitspill writes '
              '"bitspill: write error: " before the system\'s message: quote what it writes',
              "README.md quotes no diagnostic: quote what a program writes to a full disk"]),
    ({"README.md": "`bitspill: write error:`\n"}, {"bitspill": (0, "")},
     [f'bitspill, its stdout a full disk, exits 0 and writes "" to stderr, not a line that ends in "{MESSAGE}": '
      "mend the program"]),
    ({"README.md": f"```console\nbitspill: write error: {MESSAGE}\n```\n", "fold/fold.8": ".Dq bytespill: write error: ,\n",
      "CONTRIBUTING.md": "Each quote of the diagnostic (`PROGRAM: write error:`)\n"}, WRITES, []),
]


@pytest.mark.parametrize("docs, written, messages", DIAGNOSTIC_CASES,
                         ids=["man-quote", "new-doc", "program-writes-none", "good"])
def test_diagnostic_counterexamples(docs, written, messages):
    assert diagnostic_faults(docs, written) == messages
