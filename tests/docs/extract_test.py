#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks extract.py itself on small documents of each kind. A fault there
would not always fail an example: a picture read as empty, say, leaves the
default fixture nothing to check, and the example passes.

  extract_test.py EXTRACT FIXTURES WORK_DIR

Each case is a document, the manifest it must give, text each generated
source must contain as is, and what each output file must hold exactly;
then the documents that must stop the build.
"""
import os
import shutil
import subprocess
import sys
import unittest
from dataclasses import dataclass, field

EXTRACT = FIXTURES = WORK_DIR = ""


@dataclass
class Case:
    name: str                # the document's name, as the build gives it
    text: str
    manifest: str
    sources: dict = field(default_factory=dict)  # file -> [text it contains]
    outputs: dict = field(default_factory=dict)  # file -> its whole text


CASES = [
    # ---- Markdown: places, markers, pictures, output, file scope ----
    Case("guide.md", """\
# Guide

## Linking things

<!-- fixture: items -->
```c
QV_insert_right(item[0], extra);
```

```c
QV_insert_right(b, x);  // a, b, c  ->  a, b, x, c
QV_drop(c);             /* a, b, x, c  ->  a, b, x; c still names x */
free(c);
```

```sh
# not a heading
```

## Whole

```c
int main(void) { return 0; }
```

It prints:

```text
nothing at all
```

```cpp
struct sum { int total; };

static int add(int a, int b)
{
    return a + b;
}

struct sum s = { add(1, 2) };
for (int i = 0; i < 2; i++) {
}
```
""", """\
docs.guide.linking_things c
docs.guide.linking_things.2 c
docs.guide.whole c output
docs.guide.whole.2 cpp
""", sources={
        "docs.guide.linking_things.c": [
            '#include "items.h"\n#line 7 "guide.md"\nint main(void)\n{\n'
            '\tQV_DOC_SETUP\n#line 7 "guide.md"\nQV_insert_right(item[0], extra);\n'],
        "docs.guide.linking_things.2.c": [
            '#define QV_DOC_LETTERS "abcx"\n'
            "#define QV_DOC_ELEMENTS(X) X(a) X(b) X(c) X(x)\n"
            '#define QV_DOC_BEFORE "abc"\n'
            '#define QV_DOC_AFTER "abx"\n'
            '#include "picture.h"\n'],
        "docs.guide.whole.c": ['#line 23 "guide.md"\nint main(void) { return 0; }\n'],
        "docs.guide.whole.2.cpp": [
            '#line 33 "guide.md"\nstruct sum { int total; };\n',
            '    return a + b;\n}\n\nint main(void)\n{\n\tQV_DOC_SETUP\n'
            '#line 40 "guide.md"\nstruct sum s',
            "for (int i = 0; i < 2; i++) {\n}\n\tQV_DOC_CHECK\n"],
    }, outputs={"docs.guide.whole.out": "nothing at all\n"}),

    # A document in a folder: its file name makes the test's, its path the
    # #line; a text fence after prose that follows no example is no output.
    Case("notes/INSTALL.md", """\
## Use: it [all]

```text
not an output
```

```c
/* a */
```
""", "docs.INSTALL.use_it_all c\n", sources={
        "docs.INSTALL.use_it_all.c": ['#line 8 "notes/INSTALL.md"\n/* a */\n']}),

    # Before any heading, the place is "top".
    Case("intro.md", "```c\nint main(void) { return 0; }\n```\n", "docs.intro.top c\n"),

    # ---- Man pages: escapes, markers, output, SYNOPSIS includes ----
    Case("QV_demo.3", """\
.TH QV_demo 3
.SH SYNOPSIS
.B #include <QV.h>
.SH DESCRIPTION
.EX
not an example: outside EXAMPLES
.EE
.SH EXAMPLES
.EX
printf("%d\\en", a\\->id == \\-1 ? \\(aqy\\(aq : \\(dqn\\(dq[0]);  /* a */
.\\" a comment keeps the line count
QV_free(a);  /* a  \\->  nothing */
.EE
.\\" output
.EX
x\\-y
.EE
""", "docs.QV_demo.3.examples c output\n", sources={
        "docs.QV_demo.3.examples.c": [
            '#include <QV.h>\n#include "picture.h"\n',
            '#define QV_DOC_BEFORE "a"\n#define QV_DOC_AFTER ""\n',
            'printf("%d\\n", a->id == -1 ? \'y\' : "n"[0]);  /* a */\n\nQV_free(a);'],
    }, outputs={"docs.QV_demo.3.examples.out": "x-y\n"}),

    Case("QV_marked.3.in", """\
.SH EXAMPLES
.\\" fixture: items
.EX
QV_drop(item[0]);
.EE
""", "docs.QV_marked.3.examples c\n", sources={
        "docs.QV_marked.3.examples.c": ['#include "items.h"\n#line 4 "QV_marked.3.in"\n']}),

    # A page of the C++ header shows C++.
    Case("QV_view.3", """\
.SH SYNOPSIS
.B #include <QV.hpp>
.SH EXAMPLES
.EX
int main() { return 0; }
.EE
""", "docs.QV_view.3.examples cpp\n", sources={
        "docs.QV_view.3.examples.cpp": ['int main() { return 0; }\n']}),

    # ---- Headers: the opening comment, Example paragraphs by name ----
    Case("demo.h", "// demo.h - nothing.\n//\n//\tstruct thing { int n; };\n//\n"
         "// Prose.\n/**\n * QV_thing() - do a thing.\n * @operand: any.\n *\n"
         " * Links: none.\n * Example:\n *\tQV_drop(b);\t// a, b  ->  a\n"
         " *\tfree(b);\n */\n/**\n * QV_other - no example here.\n */\n",
         "docs.demo.h.top c\ndocs.demo.h.QV_thing c\n", sources={
             "docs.demo.h.top.c": ['#include "demo.h"\n',
                                   '#line 3 "demo.h"\nstruct thing { int n; };\n'],
             "docs.demo.h.QV_thing.c": [
                 '#define QV_DOC_BEFORE "ab"\n#define QV_DOC_AFTER "a"\n',
                 '#line 12 "demo.h"\nQV_drop(b);\t// a, b  ->  a\nfree(b);\n'],
         }),

    # The licence line before the opening comment, in either comment syntax:
    # the opening comment is still read, at its own line numbers.
    Case("licensed.h", "/* SPDX-License-Identifier: MIT */\n/*\n"
         " * licensed.h - nothing.\n *\n *\tint x;\n */\n",
         "docs.licensed.h.top c\n", sources={
             "docs.licensed.h.top.c": ['#line 5 "licensed.h"\nint x;\n']}),
    Case("mixed.hpp", "// SPDX-License-Identifier: MIT\n/*\n"
         " * mixed.hpp - nothing.\n *\n *\tint y;\n */\n",
         "docs.mixed.hpp.top cpp\n", sources={
             "docs.mixed.hpp.top.cpp": ['#include "mixed.hpp"\n',
                                        '#line 5 "mixed.hpp"\nint y;\n']}),
    # A fixture named after the place is taken without a marker.
    Case("QV.hpp", "// QV.hpp - a view.\n//\n//\tint n = 0;\n",
         "docs.QV.hpp.top cpp\n", sources={
             "docs.QV.hpp.top.cpp": ['#include "QV.hpp.top.h"\n']}),
]

# What must stop the build.
BROKEN = [
    ("bad_escape.3", ".SH EXAMPLES\n.EX\nx \\(xx y\n.EE\n"),
    ("no_code.3", ".SH EXAMPLES\nJust prose.\n"),
    ("request.3", ".SH EXAMPLES\n.EX\n.br\n.EE\n"),
    ("lone_output.3", '.SH EXAMPLES\n.\\" output\n.EX\nx\n.EE\n'),
    ("no_fixture.md", "<!-- fixture: nowhere -->\n```c\nx()\n```\n"),
    ("open_fence.md", "```c\nx()\n"),
    ("blank_example.md", "```c\n\n  \n```\n"),
    ("empty_example.h", "/**\n * f() - g.\n * Example:\n */\n"),
    ("notes.txt", "```c\nx()\n```\n"),
]


def extract(name, text):
    """Runs the extraction on TEXT as document NAME: (status, manifest, errors)."""
    document = os.path.join(WORK_DIR, "documents", name)
    os.makedirs(os.path.dirname(document), exist_ok=True)
    with open(document, "w", encoding="utf-8") as f:
        f.write(text)
    manifest = document + ".list"
    run = subprocess.run(
        [sys.executable, EXTRACT, "--document", document, "--name", name,
         "--fixtures", FIXTURES, "--output-dir", os.path.join(WORK_DIR, "out"),
         "--manifest", manifest],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    listed = None
    if os.path.exists(manifest):
        with open(manifest, encoding="utf-8") as f:
            listed = f.read()
    return run.returncode, listed, run.stderr


def generated(file):
    with open(os.path.join(WORK_DIR, "out", file), encoding="utf-8") as f:
        return f.read()


class Extraction(unittest.TestCase):
    def test_documents(self):
        for case in CASES:
            with self.subTest(document=case.name):
                status, manifest, errors = extract(case.name, case.text)
                self.assertEqual(0, status, errors)
                self.assertEqual(case.manifest, manifest)
                for file, wanted in case.sources.items():
                    source = generated(file)
                    for text in wanted:
                        self.assertIn(text, source, file)
                for file, wanted in case.outputs.items():
                    self.assertEqual(wanted, generated(file), file)

    def test_broken_documents_stop_the_build(self):
        for name, text in BROKEN:
            with self.subTest(document=name):
                status, manifest, errors = extract(name, text)
                self.assertNotEqual(0, status, f"{name} was accepted")
                self.assertIsNone(manifest, "no manifest for a broken document")
                self.assertIn(name, errors, "the error names the document")


if __name__ == "__main__":
    EXTRACT, FIXTURES, WORK_DIR = sys.argv[1:4]
    shutil.rmtree(WORK_DIR, ignore_errors=True)
    os.makedirs(WORK_DIR)
    unittest.main(argv=sys.argv[:1], verbosity=2)
