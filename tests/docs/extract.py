#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Take the code examples out of one document and write each as a source
file that the suite builds and runs, so that no document can show code that
does not compile or that breaks under the sanitizers.

  extract.py --document FILE --name NAME --fixtures DIR --output-dir DIR
             --manifest FILE

NAME is how the document is named in test names and diagnostics (its path
in the source tree); MANIFEST gets one line per example, "TEST_NAME
LANGUAGE", which tests/docs/CMakeLists.txt turns into tests. It runs this
script on README.md, HACKING.md, docs/*.md, src/headers/*.h and *.hpp, and
man/*.3 and *.3.in, so a new document, header or man page needs no
registration.

Where examples are found, and what each test is called:
  *.md              every ```c and ```cpp fence: docs.FILE.SECTION, FILE
                    being the document's file name less ".md" and SECTION
                    the heading above the fence, in lower case with "_" for
                    anything but letters and digits;
  *.h, *.hpp        every "Example:" paragraph of a /** */ block, its lines
                    indented by a tab after " *": docs.FILE.NAME, NAME being
                    the block's "NAME() - summary" line; and the
                    tab-indented lines of the comment that opens the file
                    (after its licence line, if any): docs.FILE.top;
  *.3, *.3.in       every .EX/.EE block of the EXAMPLES section, roff
                    escapes (\\e, \\-, \\(aq, ...) undone: docs.FILE.examples,
                    C++ when the SYNOPSIS includes a .hpp header, else C.
A second example at the same place gets ".2", a third ".3", and so on.
What an example prints, when the document shows it, is checked exactly: in
Markdown a ```text fence that comes next in the same section, in a man page
an .EX block marked '.\\" output' that follows the example. An "Example:"
paragraph or an EXAMPLES section with no code is an error.

A whole program (it defines "int main(") is built as it stands. Any other
example is a fragment, and a fixture supplies what it leaves out: a header
in tests/docs/fixtures/ that is included first and defines
  QV_DOC_SETUP   statements that open main(), declaring what the fragment
                 uses;
  QV_DOC_CHECK   statements run after the fragment, in the same scope, that
                 check what the example states, release what the fixture
                 made and "return EXIT_FAILURE" on a fault.
The headers the document names come first (a header's own file, the
#include lines of a man page's SYNOPSIS), then the fixture. The fragment's
leading preprocessor lines and type and function definitions go to file
scope, after them; the rest runs in main(), so a fragment that only defines
functions needs a fixture whose QV_DOC_CHECK calls them (an uncalled static
function fails the build).
The fixture is chosen by, in this order:
  - a marker on the last line before the code: "<!-- fixture: NAME -->"
    before a Markdown fence, '.\\" fixture: NAME' before .EX;
  - a fixture named after the place, e.g. fixtures/QV.hpp.top.h;
  - fixtures/picture.h, which draws lists from the fragment's comments.
A picture is a comment made of element letters, "/* a, b, c */", or of two
such shapes around an arrow, "// a, b, c  ->  a, b, x, c"; a shape may be
"nothing", and a ";", ":" or "(" may follow it. Every letter of every
picture names an element the fixture allocates (QV_DOC_ELEMENTS and
QV_DOC_LETTERS). The first picture's left shape is linked before the
fragment runs (QV_DOC_BEFORE) and the last picture's right shape is what
the list must be afterwards (QV_DOC_AFTER).

tests/docs/extract_test.py holds this behaviour, case by case.
"""
import argparse
import os
import re
import sys


class DocumentError(Exception):
    """A document the suite cannot take examples from: the build stops."""


BLANK = re.compile(r"^[ \t]*$")

# ---- Fragments: pictures, and what goes to file scope ----

SHAPE = r"([a-z](, [a-z])*|nothing)"
PICTURE = re.compile(
    r"(//|/\*)[ \t]*" + SHAPE + r"([ \t]+->[ \t]+" + SHAPE + r")?"
    r"[ \t]*(\*/|;|:|\(|$)")


def read_pictures(body):
    """(letters, before, after) from the pictures in the comments."""
    letters = ""
    before = after = None
    for line in body:
        match = PICTURE.search(line)
        if not match:
            continue
        left = match.group(2)
        right = match.group(5) if match.group(4) else left
        left = left.replace(", ", "").replace("nothing", "")
        right = right.replace(", ", "").replace("nothing", "")
        letters += left + right
        if before is None:
            before = left
        after = right
    # Each letter once, in order of first appearance.
    unique = "".join(dict.fromkeys(letters))
    return unique, before or "", after or ""


KEYWORD = re.compile(r"^(if|for|while|do|switch|return|else|case)[^A-Za-z0-9_]")
FUNCTION_HEAD = re.compile(
    r"^[A-Za-z_][A-Za-z0-9_:<>]*([ \t]+[A-Za-z_][A-Za-z0-9_:<>]*)*[ \t*&]+"
    r"[A-Za-z_][A-Za-z0-9_]*\(.*\)[ \t]*(const)?[ \t]*\{?[ \t]*$")
TYPE_HEAD = re.compile(r"^(struct|union|enum|class)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*(\{|$)")
DECLARATION = re.compile(r"^(static|extern|typedef|template|namespace)[^A-Za-z0-9_]")
ENDS_WITH_SEMICOLON = re.compile(r";[ \t]*(//.*|/\*.*)?$")
COMMENT = re.compile(r"^[ \t]*(//|/\*)")


def split_fragment(body):
    """The index of the fragment's first statement line: the lines before
    it are preprocessor lines, definitions of types and functions, blank
    lines and comments."""
    in_definition = False
    for index, line in enumerate(body):
        if in_definition:
            if line.startswith("}"):
                in_definition = False
        elif BLANK.search(line) or COMMENT.search(line):
            pass  # blank or comment: belongs to whichever part it sits in
        elif line.startswith("#"):
            pass
        elif (DECLARATION.search(line) or TYPE_HEAD.search(line)
              or (FUNCTION_HEAD.search(line) and not KEYWORD.search(line)
                  and "=" not in line)):
            if not ENDS_WITH_SEMICOLON.search(line):
                in_definition = True
        else:
            return index
    return len(body)


def write_if_changed(path, text):
    """Rewritten only when it changes, so that an edit elsewhere in the
    document rebuilds nothing."""
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


class Extraction:
    def __init__(self, name, fixtures, output_dir, includes):
        self.name = name
        self.fixtures = fixtures
        self.output_dir = output_dir
        self.includes = includes
        key = os.path.basename(name)
        key = re.sub(r"\.md$", "", key)
        self.key = re.sub(r"\.in$", "", key)
        self.manifest = []      # [test, extension, optional "output"]
        self.seen = {}          # place -> examples seen there
        self.last_test = None   # the example an output block would belong to

    # ---- Writing one example ----
    def emit(self, place, language, first_line, marker, body):
        place = re.sub(r"[^A-Za-z0-9_]+", "_", place).strip("_") or "top"
        count = self.seen.get(place, 0) + 1
        self.seen[place] = count
        test = f"docs.{self.key}.{place}"
        if count > 1:
            test += f".{count}"
        extension = "cpp" if language == "cpp" else "c"

        body = list(body)
        while body and BLANK.search(body[-1]):  # trailing blank lines say nothing
            body.pop()
        if not body:
            raise DocumentError(f"{self.name}:{first_line}: an example with no code")

        source = f"/* {test}: generated from {self.name} by tests/docs/extract.py. */\n"
        if any(line.startswith("int main(") for line in body):
            source += f'#line {first_line} "{self.name}"\n'
            source += "".join(line + "\n" for line in body)
        else:
            fixture = marker
            if not fixture and os.path.exists(
                    os.path.join(self.fixtures, f"{self.key}.{place}.h")):
                fixture = f"{self.key}.{place}"
            if not fixture:
                fixture = "picture"
            if not os.path.exists(os.path.join(self.fixtures, f"{fixture}.h")):
                raise DocumentError(
                    f"{self.name}:{first_line}: no fixture tests/docs/fixtures/{fixture}.h")
            letters, before, after = read_pictures(body)
            split_at = split_fragment(body)
            elements = "".join(f" X({letter})" for letter in letters)
            source += (
                f'#define QV_DOC_PLACE "{test}"\n'
                f'#define QV_DOC_LETTERS "{letters}"\n'
                f"#define QV_DOC_ELEMENTS(X){elements}\n"
                f'#define QV_DOC_BEFORE "{before}"\n'
                f'#define QV_DOC_AFTER "{after}"\n'
                f"{self.includes}"
                f'#include "{fixture}.h"\n'
                f'#line {first_line} "{self.name}"\n')
            for index, line in enumerate(body):
                if index == split_at:
                    source += ("int main(void)\n{\n\tQV_DOC_SETUP\n"
                               f'#line {first_line + index} "{self.name}"\n')
                source += line + "\n"
            if split_at == len(body):
                source += "int main(void)\n{\n\tQV_DOC_SETUP\n"
            source += "\tQV_DOC_CHECK\n\treturn EXIT_SUCCESS;\n}\n"

        write_if_changed(os.path.join(self.output_dir, f"{test}.{extension}"), source)
        self.manifest.append([test, extension])
        self.last_test = test

    def expect_output(self, where, body):
        """The output an example states: written beside it, and its manifest
        line gets a third field so that the test compares what it prints."""
        if not self.last_test:
            raise DocumentError(f"{where}: an output block with no example before it")
        write_if_changed(os.path.join(self.output_dir, f"{self.last_test}.out"),
                         "".join(line + "\n" for line in body))
        self.manifest[-1].append("output")
        self.last_test = None

    def manifest_text(self):
        return "".join(" ".join(entry) + "\n" for entry in self.manifest)


# ---- Markdown ----
FENCE_CLOSE = re.compile(r"^```[ \t]*$")
FENCE_CODE = re.compile(r"^```(c|cpp|c\+\+|cxx)[ \t]*$")
FENCE_TEXT = re.compile(r"^```text[ \t]*$")
FIXTURE_MARKER = re.compile(r"^<!-- fixture: ([A-Za-z0-9_.]+) -->[ \t]*$")
HEADING = re.compile(r"^#+[ \t]+(.*)$")


def ascii_lower(text):
    """Lower case for the ASCII letters alone: the place is made of those."""
    return re.sub(r"[A-Z]", lambda m: m.group(0).lower(), text)


def read_markdown(x, lines):
    section = ""
    fence = None    # c, cpp, output, other, or None outside a fence
    marker = ""
    previous = ""
    start = 0
    body = []
    for number, line in enumerate(lines, 1):
        if fence is not None:
            if not FENCE_CLOSE.search(line):
                if fence != "other":
                    body.append(line)
                continue
            if fence == "output":
                x.expect_output(f"{x.name}:{start}", body)
            elif fence != "other":
                x.emit(ascii_lower(section), fence, start, marker, body)
            fence = None
            continue
        match = FENCE_CODE.search(line)
        if match:
            fence = "c" if match.group(1) == "c" else "cpp"
            start = number + 1
            found = FIXTURE_MARKER.search(previous)
            marker = found.group(1) if found else ""
            body = []
        elif FENCE_TEXT.search(line) and x.last_test:
            fence = "output"
            start = number + 1
            body = []
        elif line.startswith("```"):
            fence = "other"
            x.last_test = None
        else:
            match = HEADING.search(line)
            if match:
                section = match.group(1)
                x.last_test = None
        if not BLANK.search(line):
            previous = line
    if fence is not None:
        raise DocumentError(f"{x.name}: a code fence that never closes")


# ---- Man pages ----
ROFF = [("-", "-"), ("(ha", "^"), ("(ti", "~"), ("(aq", "'"), ("(dq", '"'),
        ("(at", "@"), ("&", ""), ("|", ""), ("(lB", "["), ("(rB", "]"),
        ("(em", "--"), ("(en", "-")]
ESCAPE = "\0"   # stands for a backslash while the others are undone


def unroff(line, where):
    """Roff to plain text, for the lines between .EX and .EE."""
    text = line.replace("\\e", ESCAPE).replace("\\(rs", ESCAPE)
    for escape, plain in ROFF:
        text = text.replace("\\" + escape, plain)
    if "\\" in text:
        raise DocumentError(f"{where}: a roff escape this script does not know: {line}")
    return text.replace(ESCAPE, "\\")


ROFF_COMMENT = re.compile(r'^\.\\"')
ROFF_REQUEST = re.compile(r"^[.']")
EXAMPLES_SECTION = re.compile(r'^\.SH[ \t]+"?EXAMPLES?"?[ \t]*$')
ROFF_FIXTURE = re.compile(r'^\.\\"[ \t]*fixture: ([A-Za-z0-9_.]+)[ \t]*$')
ROFF_OUTPUT = re.compile(r'^\.\\"[ \t]*output[ \t]*$')


def read_man_page(x, lines, language):
    in_examples = in_code = found = had_section = False
    marker = ""
    start = 0
    body = []
    for number, line in enumerate(lines, 1):
        if in_code:
            if line.startswith(".EE"):
                if marker == "output":
                    x.expect_output(f"{x.name}:{start}", body)
                else:
                    x.emit("examples", language, start, marker, body)
                in_code = False
                marker = ""
            elif ROFF_COMMENT.search(line):
                body.append("")   # a roff comment: keep the line numbers
            elif ROFF_REQUEST.search(line):
                raise DocumentError(f"{x.name}:{number}: a roff request inside .EX")
            else:
                body.append(unroff(line, f"{x.name}:{number}"))
        elif line.startswith(".SH"):
            in_examples = bool(EXAMPLES_SECTION.search(line))
            had_section = had_section or in_examples
        elif in_examples and line.startswith(".EX"):
            in_code = found = True
            start = number + 1
            body = []
        elif ROFF_FIXTURE.search(line):
            marker = ROFF_FIXTURE.search(line).group(1)
        elif ROFF_OUTPUT.search(line):
            marker = "output"
    if had_section and not found:
        raise DocumentError(f"{x.name}: an EXAMPLES section with no .EX block")


# ---- Headers ----
TOP_CODE = re.compile(r"^(//| \*)\t")
TOP_BLANK = re.compile(r"^(//| \*)[ \t]*$")
BLOCK_OPEN = re.compile(r"^[ \t]*/\*\*[ \t]*$")
BLOCK_CODE = re.compile(r"^[ \t]*\*\t")
BLOCK_BLANK = re.compile(r"^[ \t]*\*[ \t]*$")
BLOCK_NAME = re.compile(r"^[ \t]*\*[ \t]+([A-Za-z_][A-Za-z0-9_:]*)(\(\))?[ \t]+-[ \t]")
BLOCK_EXAMPLE = re.compile(r"^[ \t]*\*[ \t]+Example:[ \t]*$")


def read_header(x, lines, language):
    number = 0
    # The licence line comes before the comment that opens the file.
    if lines and "SPDX-License-Identifier" in lines[0]:
        lines = lines[1:]
        number = 1
    opening = lines[0] if lines else ""
    state = "code"      # top, code, block, example
    top_style = None
    if opening.startswith("//"):
        state, top_style = "top", "//"
    elif opening.startswith("/*") and not BLOCK_OPEN.search(opening):
        state, top_style = "top", "/*"
    place = ""
    named = False
    start = 0
    body = []
    for line in lines:
        number += 1
        # The comment that opens the file: its tab-indented runs.
        if state == "top":
            if TOP_CODE.search(line):
                if not body:
                    start = number
                body.append(TOP_CODE.sub("", line, count=1))
                continue
            if body and TOP_BLANK.search(line):
                body.append("")
                continue
            if body:
                x.emit("top", language, start, "", body)
                body = []
            if top_style == "/*" and "*/" in line:
                state = "code"
                continue
            if top_style == "/*" or line.startswith("//"):
                continue
            state = "code"   # the line after a // comment: read it as code
        if state == "code":
            if BLOCK_OPEN.search(line):
                state = "block"
                place = "block"
                named = False
            continue
        if state == "example":
            if BLOCK_CODE.search(line):
                body.append(BLOCK_CODE.sub("", line, count=1))
                continue
            if BLOCK_BLANK.search(line):
                body.append("")
                continue
            x.emit(place, language, start, "", body)
            body = []
            state = "block"
        # Inside a /** */ block.
        match = BLOCK_NAME.search(line)
        if "*/" in line:
            state = "code"
        elif not named and match:
            place = match.group(1)
            named = True
        elif BLOCK_EXAMPLE.search(line):
            state = "example"
            start = number + 1
            body = []
    if body and state == "top":
        x.emit("top", language, start, "", body)


SYNOPSIS_INCLUDE = re.compile(r'^\.B[ \t]+"?#include[ \t]+<([A-Za-z0-9_./]+)>')


def extract(document, name, fixtures, output_dir):
    """The manifest's text for DOCUMENT; writes the sources into OUTPUT_DIR."""
    with open(document, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    base = os.path.basename(name)
    # The headers a fragment of this document may take as given: a header's
    # own file, the #include lines of a man page's SYNOPSIS.
    includes = ""
    if re.search(r"\.(h|hpp)$", name):
        includes = f'#include "{base}"\n'
    elif re.search(r"\.3(\.in)?$", name):
        for line in lines:
            match = SYNOPSIS_INCLUDE.search(line)
            if match:
                includes += f"#include <{match.group(1)}>\n"
    os.makedirs(output_dir, exist_ok=True)
    x = Extraction(name, fixtures, output_dir, includes)
    if name.endswith(".md"):
        read_markdown(x, lines)
    elif re.search(r"\.3(\.in)?$", name):
        # A page whose SYNOPSIS includes a C++ header shows C++.
        read_man_page(x, lines, "cpp" if re.search(r"\.hpp>", includes) else "c")
    elif re.search(r"\.(h|hpp)$", name):
        read_header(x, lines, "cpp" if name.endswith(".hpp") else "c")
    else:
        raise DocumentError(f"extract.py: no rule for {name}")
    return x.manifest_text()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--document", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--output-dir", required=True)
    parser.add_argument("--manifest", required=True)
    args = parser.parse_args()
    try:
        manifest = extract(args.document, args.name, args.fixtures, args.output_dir)
    except DocumentError as error:
        sys.exit(f"extract.py: {error}")
    with open(args.manifest, "w", encoding="utf-8") as f:
        f.write(manifest)


if __name__ == "__main__":
    main()
