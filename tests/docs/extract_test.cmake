# SPDX-License-Identifier: MIT
# Checks extract.cmake itself on small documents of each kind. A fault
# there would not always fail an example: a picture read as empty, say,
# leaves the default fixture nothing to check, and the example passes.
#
#   cmake -DEXTRACT=FILE -DFIXTURES=DIR -DWORK_DIR=DIR -P extract_test.cmake
cmake_minimum_required(VERSION 3.25)

set(faults 0)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Runs the extraction on TEXT as document NAME; sets status and manifest.
function(extract name text)
  file(WRITE "${WORK_DIR}/${name}" "${text}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DDOCUMENT=${WORK_DIR}/${name}" "-DNAME=${name}"
            "-DFIXTURES=${FIXTURES}" "-DOUTPUT_DIR=${WORK_DIR}/out"
            "-DMANIFEST=${WORK_DIR}/${name}.list" -P "${EXTRACT}"
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  set(status ${result} PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
  set(manifest "")
  if(EXISTS "${WORK_DIR}/${name}.list")
    file(READ "${WORK_DIR}/${name}.list" manifest)
  endif()
  set(manifest "${manifest}" PARENT_SCOPE)
endfunction()

function(fault what)
  message("FAIL: ${what}")
  math(EXPR n "${faults} + 1")
  set(faults ${n} PARENT_SCOPE)
endfunction()

# expect_source(FILE TEXT...): FILE, generated, contains each TEXT as is.
function(expect_source file)
  set(path "${WORK_DIR}/out/${file}")
  if(NOT EXISTS "${path}")
    fault("${file} was not written")
    set(faults ${faults} PARENT_SCOPE)
    return()
  endif()
  file(READ "${path}" source)
  foreach(wanted IN LISTS ARGN)
    string(FIND "${source}" "${wanted}" at)
    if(at EQUAL -1)
      fault("${file} lacks: ${wanted}")
    endif()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

# expect_output(FILE TEXT): FILE, generated, holds exactly TEXT.
function(expect_output file wanted)
  set(path "${WORK_DIR}/out/${file}")
  if(NOT EXISTS "${path}")
    fault("${file} was not written")
  else()
    file(READ "${path}" printed)
    if(NOT printed STREQUAL wanted)
      fault("${file} holds \"${printed}\"")
    endif()
  endif()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

function(expect_manifest name wanted)
  if(NOT manifest STREQUAL wanted)
    fault("${name}: manifest is\n${manifest}instead of\n${wanted}")
    set(faults ${faults} PARENT_SCOPE)
  endif()
endfunction()

# ---- Markdown: places, markers, pictures, output, file scope ----
extract(guide.md [==[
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
]==])
expect_manifest(guide.md [==[
docs.guide.linking_things c
docs.guide.linking_things.2 c
docs.guide.whole c output
docs.guide.whole.2 cpp
]==])
expect_source(docs.guide.linking_things.c
  "#include \"items.h\"\n#line 7 \"guide.md\"\nint main(void)\n{\n\tQV_DOC_SETUP\n#line 7 \"guide.md\"\nQV_insert_right(item[0], extra);\n")
expect_source(docs.guide.linking_things.2.c
  "#define QV_DOC_LETTERS \"abcx\"\n"
  "#define QV_DOC_ELEMENTS(X) X(a) X(b) X(c) X(x)\n"
  "#define QV_DOC_BEFORE \"abc\"\n"
  "#define QV_DOC_AFTER \"abx\"\n"
  "#include \"picture.h\"\n")
expect_source(docs.guide.whole.c
  "#line 23 \"guide.md\"\nint main(void) { return 0; }\n")
expect_source(docs.guide.whole.2.cpp
  "#line 33 \"guide.md\"\nstruct sum { int total; };\n"
  "    return a + b;\n}\n\nint main(void)\n{\n\tQV_DOC_SETUP\n#line 40 \"guide.md\"\nstruct sum s"
  "for (int i = 0; i < 2; i++) {\n}\n\tQV_DOC_CHECK\n")
expect_output(docs.guide.whole.out "nothing at all\n")

# ---- Man pages: escapes, markers, output, SYNOPSIS includes ----
extract(QV_demo.3 [==[
.TH QV_demo 3
.SH SYNOPSIS
.B #include <QV.h>
.SH DESCRIPTION
.EX
not an example: outside EXAMPLES
.EE
.SH EXAMPLES
.EX
printf("%d\en", a\->id == \-1 ? \(aqy\(aq : \(dqn\(dq[0]);  /* a */
.\" a comment keeps the line count
QV_free(a);  /* a  \->  nothing */
.EE
.\" output
.EX
x\-y
.EE
]==])
expect_manifest(QV_demo.3 "docs.QV_demo.3.examples c output\n")
expect_source(docs.QV_demo.3.examples.c
  "#include <QV.h>\n#include \"picture.h\"\n"
  "#define QV_DOC_BEFORE \"a\"\n#define QV_DOC_AFTER \"\"\n"
  "printf(\"%d\\n\", a->id == -1 ? 'y' : \"n\"[0]);  /* a */\n\nQV_free(a);")
expect_output(docs.QV_demo.3.examples.out "x-y\n")

# ---- Headers: the opening comment, Example paragraphs by name ----
extract(demo.h "// demo.h - nothing.\n//\n//\tstruct thing { int n; };\n//\n// Prose.\n/**\n * QV_thing() - do a thing.\n * @operand: any.\n *\n * Links: none.\n * Example:\n *\tQV_drop(b);\t// a, b  ->  a\n *\tfree(b);\n */\n/**\n * QV_other - no example here.\n */\n")
expect_manifest(demo.h "docs.demo.h.top c\ndocs.demo.h.QV_thing c\n")
expect_source(docs.demo.h.top.c "#include \"demo.h\"\n" "#line 3 \"demo.h\"\nstruct thing { int n; };\n")
expect_source(docs.demo.h.QV_thing.c
  "#define QV_DOC_BEFORE \"ab\"\n#define QV_DOC_AFTER \"a\"\n"
  "#line 12 \"demo.h\"\nQV_drop(b);\t// a, b  ->  a\nfree(b);\n")

# ---- What must stop the build ----
foreach(broken IN ITEMS
    "bad_escape.3|.SH EXAMPLES\n.EX\nx \\(xx y\n.EE\n"
    "no_code.3|.SH EXAMPLES\nJust prose.\n"
    "request.3|.SH EXAMPLES\n.EX\n.br\n.EE\n"
    "no_fixture.md|<!-- fixture: nowhere -->\n```c\nx()\n```\n"
    "open_fence.md|```c\nx()\n"
    "empty_example.h|/**\n * f() - g.\n * Example:\n */\n")
  string(FIND "${broken}" "|" bar)
  string(SUBSTRING "${broken}" 0 ${bar} name)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${broken}" ${bar} -1 text)
  extract(${name} "${text}")
  if(status EQUAL 0)
    fault("${name} was accepted")
  endif()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} fault(s) in the extraction")
endif()
message("extraction: as documented")
