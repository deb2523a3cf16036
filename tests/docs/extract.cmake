# SPDX-License-Identifier: MIT
# Takes the code examples out of one document and writes each as a source
# file that the suite builds and runs, so that no document can show code
# that does not compile or that breaks under the sanitizers.
#
#   cmake -DDOCUMENT=FILE -DNAME=NAME -DFIXTURES=DIR -DOUTPUT_DIR=DIR
#         -DMANIFEST=FILE -P extract.cmake
#
# NAME is how the document is named in test names and diagnostics (its
# path in the source tree); MANIFEST gets one line per example,
# "TEST_NAME LANGUAGE", which tests/docs/CMakeLists.txt turns into tests.
# It runs this script on README.md, src/headers/*.h and *.hpp, and
# man/*.3 and *.3.in, so a new header or man page needs no registration.
#
# Where examples are found, and what each test is called:
#   README.md         every ```c and ```cpp fence: docs.README.SECTION,
#                     SECTION being the heading above it, in lower case
#                     with "_" for anything but letters and digits;
#   *.h, *.hpp        every "Example:" paragraph of a /** */ block, its
#                     lines indented by a tab after " *": docs.FILE.NAME,
#                     NAME being the block's "NAME() - summary" line; and
#                     the tab-indented lines of the comment that opens the
#                     file: docs.FILE.top;
#   *.3, *.3.in       every .EX/.EE block of the EXAMPLES section, roff
#                     escapes (\e, \-, \(aq, ...) undone: docs.FILE.examples.
# A second example at the same place gets ".2", a third ".3", and so on.
# What an example prints, when the document shows it, is checked exactly:
# in Markdown a ```text fence that comes next in the same section, in a
# man page an .EX block marked '.\" output' that follows the example.
# An "Example:" paragraph or an EXAMPLES section with no code is an error.
#
# A whole program (it defines "int main(") is built as it stands. Any other
# example is a fragment, and a fixture supplies what it leaves out: a header
# in tests/docs/fixtures/ that is included first and defines
#   QV_DOC_SETUP   statements that open main(), declaring what the
#                  fragment uses;
#   QV_DOC_CHECK   statements run after the fragment, in the same scope,
#                  that check what the example states, release what the
#                  fixture made and "return EXIT_FAILURE" on a fault.
# The headers the document names come first (a header's own file, the
# #include lines of a man page's SYNOPSIS), then the fixture. The
# fragment's leading preprocessor lines and type and function definitions
# go to file scope, after them; the rest runs in main(), so a fragment
# that only defines functions needs a fixture whose QV_DOC_CHECK calls
# them (an uncalled static function fails the build).
# The fixture is chosen by, in this order:
#   - a marker on the last line before the code: "<!-- fixture: NAME -->"
#     before a Markdown fence, '.\" fixture: NAME' before .EX;
#   - a fixture named after the place, e.g. fixtures/QV.hpp.top.h;
#   - fixtures/picture.h, which draws lists from the fragment's comments.
# A picture is a comment made of element letters, "/* a, b, c */", or of
# two such shapes around an arrow, "// a, b, c  ->  a, b, x, c"; a shape
# may be "nothing", and a ";", ":" or "(" may follow it. Every letter of
# every picture names an element the fixture allocates (QV_DOC_ELEMENTS
# and QV_DOC_LETTERS). The first picture's left shape is linked before
# the fragment runs (QV_DOC_BEFORE) and the last picture's right shape
# is what the list must be afterwards (QV_DOC_AFTER).
cmake_minimum_required(VERSION 3.25)

foreach(var IN ITEMS DOCUMENT NAME FIXTURES OUTPUT_DIR MANIFEST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "extract.cmake: -D${var}=... is required")
  endif()
endforeach()

# ---- Reading: one list element per line, list syntax made inert ----
file(READ "${DOCUMENT}" text)
string(REPLACE "\\" "@qvBS@" text "${text}")
string(REPLACE "[" "@qvLB@" text "${text}")
string(REPLACE "]" "@qvRB@" text "${text}")
string(REPLACE ";" "@qvSC@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

function(qv_decode out encoded)
  string(REPLACE "@qvSC@" ";" encoded "${encoded}")
  string(REPLACE "@qvLB@" "[" encoded "${encoded}")
  string(REPLACE "@qvRB@" "]" encoded "${encoded}")
  string(REPLACE "@qvBS@" "\\" encoded "${encoded}")
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

get_filename_component(doc_file "${NAME}" NAME)
string(REGEX REPLACE "\\.md$" "" doc_key "${doc_file}")
string(REGEX REPLACE "\\.in$" "" doc_key "${doc_key}")

# The headers a fragment of this document may take as given: a header's
# own file, the #include lines of a man page's SYNOPSIS.
set(doc_includes "")
if(NAME MATCHES "\\.(h|hpp)$")
  set(doc_includes "#include \"${doc_file}\"\n")
elseif(NAME MATCHES "\\.3(\\.in)?$")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\.B[ \t]+\"?#include[ \t]+<([A-Za-z0-9_./]+)>")
      string(APPEND doc_includes "#include <${CMAKE_MATCH_1}>\n")
    endif()
  endforeach()
endif()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
set(manifest "")
set(seen_places "")

# ---- Fragments: pictures, and what goes to file scope ----

# Sets picture_letters, picture_before and picture_after from the comments.
function(qv_read_pictures body_var)
  set(shape "([a-z](, [a-z])*|nothing)")
  set(letters "")
  set(before "")
  set(after "")
  set(first TRUE)
  foreach(encoded IN LISTS ${body_var})
    qv_decode(line "${encoded}")
    if(NOT line MATCHES
       "(//|/\\*)[ \t]*${shape}([ \t]+->[ \t]+${shape})?[ \t]*(\\*/|;|:|\\(|$)")
      continue()
    endif()
    set(left "${CMAKE_MATCH_2}")
    set(right "${CMAKE_MATCH_5}")
    if(NOT CMAKE_MATCH_4)
      set(right "${left}")
    endif()
    foreach(side IN ITEMS left right)
      string(REPLACE ", " "" ${side} "${${side}}")
      string(REPLACE "nothing" "" ${side} "${${side}}")
      string(APPEND letters "${${side}}")
    endforeach()
    if(first)
      set(before "${left}")
      set(first FALSE)
    endif()
    set(after "${right}")
  endforeach()
  # Each letter once, in order of first appearance.
  set(unique "")
  string(REGEX MATCHALL "." letters "${letters}")
  foreach(letter IN LISTS letters)
    string(FIND "${unique}" "${letter}" at)
    if(at EQUAL -1)
      string(APPEND unique "${letter}")
    endif()
  endforeach()
  set(picture_letters "${unique}" PARENT_SCOPE)
  set(picture_before "${before}" PARENT_SCOPE)
  set(picture_after "${after}" PARENT_SCOPE)
endfunction()

# Sets split_at to the index of the fragment's first statement line: the
# lines before it are preprocessor lines, definitions of types and
# functions, blank lines and comments.
function(qv_split_fragment body_var)
  set(keyword "^(if|for|while|do|switch|return|else|case)[^A-Za-z0-9_]")
  set(function_head
      "^[A-Za-z_][A-Za-z0-9_:<>]*([ \t]+[A-Za-z_][A-Za-z0-9_:<>]*)*[ \t*&]+[A-Za-z_][A-Za-z0-9_]*\\(.*\\)[ \t]*(const)?[ \t]*{?[ \t]*$")
  set(type_head "^(struct|union|enum|class)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*({|$)")
  set(in_definition FALSE)
  set(index 0)
  foreach(encoded IN LISTS ${body_var})
    qv_decode(line "${encoded}")
    if(in_definition)
      if(line MATCHES "^}")
        set(in_definition FALSE)
      endif()
    elseif(line MATCHES "^[ \t]*$" OR line MATCHES "^[ \t]*(//|/\\*)")
      # blank or comment: belongs to whichever part it sits in
    elseif(line MATCHES "^#")
    elseif(line MATCHES "^(static|extern|typedef|template|namespace)[^A-Za-z0-9_]"
           OR line MATCHES "${type_head}"
           OR (line MATCHES "${function_head}" AND NOT line MATCHES "${keyword}"
               AND NOT line MATCHES "="))
      if(NOT line MATCHES ";[ \t]*(//.*|/\\*.*)?$")
        set(in_definition TRUE)
      endif()
    else()
      break()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(split_at ${index} PARENT_SCOPE)
endfunction()

# ---- Writing one example ----
# qv_emit(PLACE LANGUAGE FIRST_LINE FIXTURE_MARKER BODY_VAR)
function(qv_emit place language first_line marker body_var)
  string(REGEX REPLACE "[^A-Za-z0-9_]+" "_" place "${place}")
  string(REGEX REPLACE "^_+|_+$" "" place "${place}")
  if(place STREQUAL "")
    set(place "top")
  endif()
  set(count 1)
  foreach(seen IN LISTS seen_places)
    if(seen STREQUAL "${place}")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  set(seen_places "${seen_places};${place}" PARENT_SCOPE)
  set(test "docs.${doc_key}.${place}")
  if(count GREATER 1)
    string(APPEND test ".${count}")
  endif()
  set(extension c)
  if(language STREQUAL "cpp")
    set(extension cpp)
  endif()

  set(body "${${body_var}}")
  # Trailing blank lines say nothing.
  while(body)
    list(GET body -1 tail_line)
    if(NOT tail_line MATCHES "^[ \t]*$")
      break()
    endif()
    list(POP_BACK body)
  endwhile()
  if(NOT body)
    message(FATAL_ERROR "${NAME}:${first_line}: an example with no code")
  endif()

  set(source "/* ${test}: generated from ${NAME} by tests/docs/extract.cmake. */\n")
  set(whole FALSE)
  foreach(encoded IN LISTS body)
    qv_decode(line "${encoded}")
    if(line MATCHES "^int main\\(")
      set(whole TRUE)
    endif()
  endforeach()

  if(whole)
    string(APPEND source "#line ${first_line} \"${NAME}\"\n")
    foreach(encoded IN LISTS body)
      string(APPEND source "${encoded}\n")
    endforeach()
  else()
    set(fixture "${marker}")
    if(fixture STREQUAL "" AND EXISTS "${FIXTURES}/${doc_key}.${place}.h")
      set(fixture "${doc_key}.${place}")
    endif()
    if(fixture STREQUAL "")
      set(fixture picture)
    endif()
    if(NOT EXISTS "${FIXTURES}/${fixture}.h")
      message(FATAL_ERROR
        "${NAME}:${first_line}: no fixture tests/docs/fixtures/${fixture}.h")
    endif()
    qv_read_pictures(body)
    qv_split_fragment(body)
    set(elements "")
    string(REGEX MATCHALL "." letters "${picture_letters}")
    foreach(letter IN LISTS letters)
      string(APPEND elements " X(${letter})")
    endforeach()
    string(APPEND source
      "#define QV_DOC_PLACE \"${test}\"\n"
      "#define QV_DOC_LETTERS \"${picture_letters}\"\n"
      "#define QV_DOC_ELEMENTS(X)${elements}\n"
      "#define QV_DOC_BEFORE \"${picture_before}\"\n"
      "#define QV_DOC_AFTER \"${picture_after}\"\n"
      "${doc_includes}"
      "#include \"${fixture}.h\"\n"
      "#line ${first_line} \"${NAME}\"\n")
    set(index 0)
    foreach(encoded IN LISTS body)
      if(index EQUAL split_at)
        math(EXPR at "${first_line} + ${index}")
        string(APPEND source
          "int main(void)\n{\n\tQV_DOC_SETUP\n#line ${at} \"${NAME}\"\n")
      endif()
      string(APPEND source "${encoded}\n")
      math(EXPR index "${index} + 1")
    endforeach()
    if(split_at EQUAL index)
      string(APPEND source "int main(void)\n{\n\tQV_DOC_SETUP\n")
    endif()
    string(APPEND source "\tQV_DOC_CHECK\n\treturn EXIT_SUCCESS;\n}\n")
  endif()

  qv_decode(source "${source}")
  # Rewritten only when it changes, so that an edit elsewhere in the
  # document rebuilds nothing.
  set(path "${OUTPUT_DIR}/${test}.${extension}")
  file(WRITE "${path}.new" "${source}")
  file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${path}.new")
  set(manifest "${manifest}${test} ${extension}\n" PARENT_SCOPE)
  set(last_test "${test}" PARENT_SCOPE)
endfunction()

# The output an example states: written beside it, and its manifest line
# gets a third field so that the test compares what the program prints.
function(qv_expect_output where body_var)
  if(NOT last_test)
    message(FATAL_ERROR "${where}: an output block with no example before it")
  endif()
  set(expected "")
  foreach(encoded IN LISTS ${body_var})
    string(APPEND expected "${encoded}\n")
  endforeach()
  qv_decode(expected "${expected}")
  set(path "${OUTPUT_DIR}/${last_test}.out")
  file(WRITE "${path}" "${expected}")
  string(REGEX REPLACE "\n$" " output\n" manifest "${manifest}")
  set(manifest "${manifest}" PARENT_SCOPE)
  set(last_test "" PARENT_SCOPE)
endfunction()

# Roff to plain text, for the lines between .EX and .EE.
function(qv_unroff out encoded where)
  set(e "@qvBS@")
  string(REPLACE "${e}e" "@qvESC@" encoded "${encoded}")
  string(REPLACE "${e}(rs" "@qvESC@" encoded "${encoded}")
  foreach(pair IN ITEMS "- -" "(ha ^" "(ti ~" "(aq '" "(dq \"" "(at @" "& " "| "
                        "(lB @qvLB@" "(rB @qvRB@" "(em --" "(en -")
    string(FIND "${pair}" " " bar)
    string(SUBSTRING "${pair}" 0 ${bar} from)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${pair}" ${bar} -1 to)
    string(REPLACE "${e}${from}" "${to}" encoded "${encoded}")
  endforeach()
  if(encoded MATCHES "${e}")
    qv_decode(line "${encoded}")
    message(FATAL_ERROR "${where}: a roff escape this script does not know: ${line}")
  endif()
  string(REPLACE "@qvESC@" "${e}" encoded "${encoded}")
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

# ---- Markdown ----
if(NAME MATCHES "\\.md$")
  set(section "")
  set(fence "")        # c, cpp, output, other, or empty outside a fence
  set(marker "")
  set(last_test "")
  set(previous "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(fence STREQUAL "other")
      if(line MATCHES "^```[ \t]*$")
        set(fence "")
      endif()
      continue()
    elseif(fence STREQUAL "output")
      if(line MATCHES "^```[ \t]*$")
        qv_expect_output("${NAME}:${start}" body)
        set(fence "")
      else()
        list(APPEND body "${line}")
      endif()
      continue()
    elseif(fence)
      if(line MATCHES "^```[ \t]*$")
        string(TOLOWER "${section}" place)
        qv_emit("${place}" ${fence} ${start} "${marker}" body)
        set(fence "")
      else()
        list(APPEND body "${line}")
      endif()
      continue()
    endif()
    if(line MATCHES "^```(c|cpp|c\\+\\+|cxx)[ \t]*$")
      set(fence c)
      if(NOT CMAKE_MATCH_1 STREQUAL "c")
        set(fence cpp)
      endif()
      math(EXPR start "${number} + 1")
      set(marker "")
      if(previous MATCHES "^<!-- fixture: ([A-Za-z0-9_.]+) -->[ \t]*$")
        set(marker "${CMAKE_MATCH_1}")
      endif()
      set(body "")
    elseif(line MATCHES "^```text[ \t]*$" AND last_test)
      set(fence output)
      math(EXPR start "${number} + 1")
      set(body "")
    elseif(line MATCHES "^```")
      set(fence other)
      set(last_test "")
    elseif(line MATCHES "^#+[ \t]+(.*)$")
      set(section "${CMAKE_MATCH_1}")
      set(last_test "")
    endif()
    if(NOT line MATCHES "^[ \t]*$")
      set(previous "${line}")
    endif()
  endforeach()
  if(fence)
    message(FATAL_ERROR "${NAME}: a code fence that never closes")
  endif()

# ---- Man pages ----
elseif(NAME MATCHES "\\.3(\\.in)?$")
  set(in_examples FALSE)
  set(in_code FALSE)
  set(found FALSE)
  set(had_section FALSE)
  set(marker "")
  set(last_test "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(in_code)
      if(line MATCHES "^\\.EE" AND marker STREQUAL "output")
        qv_expect_output("${NAME}:${start}" body)
        set(in_code FALSE)
        set(marker "")
      elseif(line MATCHES "^\\.EE")
        qv_emit("examples" c ${start} "${marker}" body)
        set(in_code FALSE)
        set(marker "")
      elseif(line MATCHES "^\\.@qvBS@\"")
        list(APPEND body "")   # a roff comment: keep the line numbers
      elseif(line MATCHES "^[.']")
        message(FATAL_ERROR "${NAME}:${number}: a roff request inside .EX")
      else()
        qv_unroff(plain "${line}" "${NAME}:${number}")
        list(APPEND body "${plain}")
      endif()
    elseif(line MATCHES "^\\.SH")
      set(in_examples FALSE)
      if(line MATCHES "^\\.SH[ \t]+\"?EXAMPLES?\"?[ \t]*$")
        set(in_examples TRUE)
        set(had_section TRUE)
      endif()
    elseif(in_examples AND line MATCHES "^\\.EX")
      set(in_code TRUE)
      set(found TRUE)
      math(EXPR start "${number} + 1")
      set(body "")
    elseif(line MATCHES "^\\.@qvBS@\"[ \t]*fixture: ([A-Za-z0-9_.]+)[ \t]*$")
      set(marker "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^\\.@qvBS@\"[ \t]*output[ \t]*$")
      set(marker "output")
    endif()
  endforeach()
  if(had_section AND NOT found)
    message(FATAL_ERROR "${NAME}: an EXAMPLES section with no .EX block")
  endif()

# ---- Headers ----
elseif(NAME MATCHES "\\.(h|hpp)$")
  set(language c)
  if(NAME MATCHES "\\.hpp$")
    set(language cpp)
  endif()
  set(state code)      # top, code, block, example
  set(number 0)
  # The licence line comes before the comment that opens the file.
  list(GET lines 0 opening)
  if(opening MATCHES "SPDX-License-Identifier")
    list(REMOVE_AT lines 0)
    set(number 1)
    list(GET lines 0 opening)
  endif()
  if(opening MATCHES "^//")
    set(state top)
    set(top_style "//")
  elseif(opening MATCHES "^/\\*" AND NOT opening MATCHES "^/\\*\\*[ \t]*$")
    set(state top)
    set(top_style "/*")
  endif()
  set(place "")
  set(body "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # The comment that opens the file: its tab-indented runs.
    if(state STREQUAL "top")
      if(line MATCHES "^(//| \\*)\t")
        if(NOT body)
          set(start ${number})
        endif()
        string(REGEX REPLACE "^(//| \\*)\t" "" code "${line}")
        list(APPEND body "${code}")
        continue()
      elseif(body AND line MATCHES "^(//| \\*)[ \t]*$")
        list(APPEND body "")
        continue()
      endif()
      if(body)
        qv_emit("top" ${language} ${start} "" body)
        set(body "")
      endif()
      if(top_style STREQUAL "/*" AND line MATCHES "\\*/")
        set(state code)
        continue()
      elseif(top_style STREQUAL "/*" OR line MATCHES "^//")
        continue()
      endif()
      set(state code)   # the line after a // comment: read it as code
    endif()
    if(state STREQUAL "code")
      if(line MATCHES "^[ \t]*/\\*\\*[ \t]*$")
        set(state block)
        set(place "block")
        set(named FALSE)
      endif()
      continue()
    endif()
    if(state STREQUAL "example")
      if(line MATCHES "^[ \t]*\\*\t")
        string(REGEX REPLACE "^[ \t]*\\*\t" "" code "${line}")
        list(APPEND body "${code}")
        continue()
      elseif(line MATCHES "^[ \t]*\\*[ \t]*$")
        list(APPEND body "")
        continue()
      endif()
      qv_emit("${place}" ${language} ${start} "" body)
      set(body "")
      set(state block)
    endif()
    # Inside a /** */ block.
    if(line MATCHES "\\*/")
      set(state code)
    elseif(NOT named AND line MATCHES
           "^[ \t]*\\*[ \t]+([A-Za-z_][A-Za-z0-9_:]*)(\\(\\))?[ \t]+-[ \t]")
      set(place "${CMAKE_MATCH_1}")
      set(named TRUE)
    elseif(line MATCHES "^[ \t]*\\*[ \t]+Example:[ \t]*$")
      set(state example)
      math(EXPR start "${number} + 1")
      set(body "")
    endif()
  endforeach()
  if(body AND state STREQUAL "top")
    qv_emit("top" ${language} ${start} "" body)
  endif()
else()
  message(FATAL_ERROR "extract.cmake: no rule for ${NAME}")
endif()

file(WRITE "${MANIFEST}" "${manifest}")
