# SPDX-License-Identifier: MIT
# gdb commands for libqv lists, loaded by gdb itself for any program that
# uses libqv.so.1 (installed where gdb auto-loads scripts for the library),
# or sourced by hand for a program linked with libqv.a.
#
#   qv list [-type TYPE --] EXPR  the list that the element EXPR belongs to,
#                        head to tail: index, address and, given TYPE, the
#                        element printed as that type
#   qv check EXPR        whether that list is sound; if not, which element
#                        has which bad link, or where a cycle starts
#   set qv-limit N       stop either command after N elements (10000;
#                        0 or unlimited: never)
#
# Both read the two links of each element straight from memory (QV_next at
# offset 0, QV_prev at offset 8, each a 64-bit word in the program's byte
# order), so they need no debugging information, and both find the head
# from any element. As the library, they serve 64-bit programs only, and
# refuse any other with one line. Every walk stops where a cycle
# closes and at the limit, so a corrupted list never hangs the debugger.
# After each command $_qv_reads holds how many elements it read, so that
# the test (tests/gdb/gdb_test.sh) can tell a linear walk from a
# quadratic one without timing it.
import math
import re
import struct

import gdb

_DEFAULT_LIMIT = 10000
_PAGE = 4096
NEXT, PREV = 0, 1


class QvLimit(gdb.Parameter):
    """Most elements that qv list and qv check walk before they stop.
0 or unlimited: no limit."""

    set_doc = "Set the most elements that qv list and qv check walk."
    show_doc = "Show the most elements that qv list and qv check walk."

    def __init__(self):
        # Sourced by hand after gdb auto-loaded it (or the other way
        # round), the script keeps the limit the user has set.
        try:
            kept = gdb.parameter("qv-limit")
            present = True
        except RuntimeError:
            present = False
        super().__init__("qv-limit", gdb.COMMAND_DATA, gdb.PARAM_UINTEGER)
        self.value = kept if present else _DEFAULT_LIMIT

    def get_show_string(self, svalue):
        if svalue == "unlimited":
            return "qv list and qv check walk every element: no limit."
        return "qv list and qv check stop after %s." % _elements(int(svalue))


def _limit():
    # PARAM_UINTEGER gives None for both "unlimited" and 0.
    value = gdb.parameter("qv-limit")
    return value if value else math.inf


def _elements(count):
    return "%d element%s" % (count, "" if count == 1 else "s")


def _hex(address):
    return "NULL" if address == 0 else "0x%x" % address


class _Memory:
    """The inferior's memory as one command sees it, read a page at a time.

    Elements allocated one after another share pages, so a walk over a
    million of them costs thousands of reads from the inferior, not a
    million. reads counts the elements asked for ($_qv_reads).
    """

    def __init__(self):
        self._inferior = gdb.selected_inferior()
        self._pages = {}
        self.reads = 0
        self.unpack = None

    def start(self, command):
        """Learns the program's pointers as gdb reads them: 8 bytes, in
        the program's byte order; raises gdb.GdbError for any other size."""
        pointer = gdb.lookup_type("void").pointer()
        if pointer.sizeof != 8:
            raise gdb.GdbError(
                "%s: the program's pointers have %d bytes: libqv lists are "
                "for 64-bit programs only" % (command, pointer.sizeof))
        one = int(gdb.Value(b"\x01" + bytes(7), pointer))
        self.unpack = struct.Struct("<QQ" if one == 1 else ">QQ").unpack_from

    def _page(self, base):
        page = self._pages.get(base)
        if page is None:
            if len(self._pages) >= 256:
                self._pages.clear()
            try:
                page = bytes(self._inferior.read_memory(base, _PAGE))
            except gdb.MemoryError:
                return None
            self._pages[base] = page
        return page

    def block(self, address, size):
        """size bytes at address; raises gdb.MemoryError if unreadable."""
        self.reads += 1
        offset = address % _PAGE
        if offset + size <= _PAGE:
            page = self._page(address - offset)
            if page is not None:
                return page[offset:offset + size]
        # Across a page boundary, or a page not wholly readable: the exact
        # read gives the exact error.
        return bytes(self._inferior.read_memory(address, size))

    def links(self, address):
        """QV_next and QV_prev of the element at address."""
        self.reads += 1
        offset = address % _PAGE
        if offset <= _PAGE - 16:
            page = self._page(address - offset)
            if page is not None:
                return self.unpack(page, offset)
        return self.unpack(bytes(self._inferior.read_memory(address, 16)))


def _evaluate(command, expression):
    try:
        return gdb.parse_and_eval(expression)
    except gdb.error as error:
        raise gdb.GdbError("%s: %s" % (command, error))


def _address(command, expression):
    """The address of the element that expression names: the element
    itself, a pointer to it, or an address as an integer."""
    value = _evaluate(command, expression)
    kind = value.type.strip_typedefs()
    if kind.code in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
        value = value.referenced_value()
        kind = value.type.strip_typedefs()
    if kind.code == gdb.TYPE_CODE_PTR:
        if kind.target().strip_typedefs().code == gdb.TYPE_CODE_PTR:
            raise gdb.GdbError(
                "%s: %s has type %s, a pointer to a pointer: give the element "
                "or a pointer to it, as *(%s)" % (command, expression,
                                                   value.type, expression))
        return int(value)
    if kind.code == gdb.TYPE_CODE_INT and int(value) >= 0:
        return int(value)
    if kind.code == gdb.TYPE_CODE_ARRAY and \
            kind.target().strip_typedefs().code == gdb.TYPE_CODE_PTR:
        raise gdb.GdbError(
            "%s: %s has type %s, an array of pointers: give one of them, as "
            "(%s)[0]" % (command, expression, value.type, expression))
    if kind.code in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION,
                     gdb.TYPE_CODE_ARRAY):
        if value.address is None:
            raise gdb.GdbError(
                "%s: %s has type %s but is not in the program's memory: give "
                "an element in memory or its address" % (command, expression,
                                                          value.type))
        return int(value.address)
    raise gdb.GdbError(
        "%s: %s has type %s: give an element, a pointer to one or its address"
        % (command, expression, value.type))


def _element_type(text):
    """The type that qv list prints each element as, looked up once."""
    try:
        element = gdb.parse_and_eval("(%s *) 0" % text).type.target()
    except gdb.error as error:
        raise gdb.GdbError("qv list: -type %s: %s" % (text, error))
    stripped = element.strip_typedefs()
    if stripped.code == gdb.TYPE_CODE_PTR:
        raise gdb.GdbError("qv list: -type %s is a pointer type: give the "
                           "element's own type, as -type %s"
                           % (text, stripped.target()))
    if stripped.sizeof < 16:
        raise gdb.GdbError("qv list: -type %s has %d bytes, too few for the "
                           "two links it begins with" % (text, stripped.sizeof))
    return element


def _read_start(command, memory, start):
    try:
        return memory.links(start)
    except gdb.MemoryError as error:
        raise gdb.GdbError("%s: cannot read the element at %s: %s"
                           % (command, _hex(start), error))


def _find_head(memory, start, start_links, limit):
    """The head, walking QV_prev from start, its links, and a note when
    the walk cannot reach it: (head, links, note)."""
    cur = start
    links = start_links
    seen = {start}
    while links[PREV]:
        prev = links[PREV]
        if prev in seen:
            return start, start_links, _prev_cycle(memory, prev)
        if len(seen) >= limit:
            return cur, links, "no head within %s (set qv-limit N)" % (
                _elements(len(seen)))
        try:
            links = memory.links(prev)
        except gdb.MemoryError:
            return cur, links, "element %s: its QV_prev %s cannot be read" % (
                _hex(cur), _hex(prev))
        seen.add(prev)
        cur = prev
    return cur, links, None


def _prev_cycle(memory, entry):
    """What is wrong with a QV_prev cycle that entry is on.

    The link that closed the walk may well be sound (the cycle can run
    through the start), so name the first element around the cycle whose
    QV_prev is not linked back by that element's QV_next (gdb_test.sh:
    qv check prev_cycle_at[1]). A cycle whose links all agree is a ring,
    with no head at all (qv check ring_at[1])."""
    cur = entry
    while True:
        prev = memory.links(cur)[PREV]
        prev_next = memory.links(prev)[NEXT]
        if prev_next != cur:
            return ("the QV_prev links run in a cycle: element %s: its "
                    "QV_prev %s has QV_next %s, not it"
                    % (_hex(cur), _hex(prev), _hex(prev_next)))
        cur = prev
        if cur == entry:
            return ("the links run in a ring through %s: every QV_prev is "
                    "linked back, and no element is the head" % _hex(entry))


def _position(memory, head, wanted, count):
    """Index of wanted among the first count elements from head, or None."""
    cur = head
    for index in range(count):
        if cur == wanted:
            return index
        cur = memory.links(cur)[NEXT]
    return None


class _Command(gdb.Command):
    """Runs run() with a fresh view of memory, and leaves the count of
    reads in $_qv_reads.

    Whatever goes wrong ends as one line from gdb, never a Python
    traceback: every evaluation and every read that can fail is caught
    where it happens and raised again as a gdb.GdbError, whose message
    gdb prints alone (the error rows of gdb_test.sh hold every line)."""

    name = None

    def invoke(self, argument, from_tty):
        memory = _Memory()
        try:
            memory.start(self.name)
            self.run(memory, argument)
        finally:
            gdb.set_convenience_variable("_qv_reads", memory.reads)


class QvPrefix(gdb.Command):
    """Commands for libqv lists: qv list, qv check."""

    def __init__(self):
        super().__init__("qv", gdb.COMMAND_DATA, gdb.COMPLETE_NONE, True)


_LIST_USAGE = "usage: qv list [-type TYPE --] EXPR"


def _list_arguments(argument):
    """EXPR and TYPE (or None) of qv list [-type TYPE --] EXPR. The --
    ends TYPE, which never holds one, so EXPR may be any expression."""
    text = argument.strip()
    if re.match(r"-type(\s|$)", text):
        match = re.match(r"-type\s+(.*?)\s+--(?:\s+(.*))?$", text, re.S)
        if not match or not (match.group(2) or "").strip():
            raise gdb.GdbError(_LIST_USAGE)
        return match.group(2).strip(), match.group(1).strip()
    if re.match(r"--(\s|$)", text):
        text = text[2:].strip()
    if not text:
        raise gdb.GdbError(_LIST_USAGE)
    return text, None


class _Printer:
    """qv list's lines, with the elements printed as TYPE in batches.

    gdb keeps every value that printing an element makes until the
    command that made them ends, about a kilobyte an element: a million
    elements would hold a gigabyte. So each batch is printed by a gdb
    command of its own (python _Printer.current.format()), whose end
    frees them.
    """

    current = None
    BATCH = 512

    def __init__(self, element_type):
        self._type = element_type
        self._pending = []
        self._lines = []

    def add(self, line, block):
        self._pending.append((line, block))
        if len(self._pending) >= self.BATCH:
            self.flush()

    def format(self):
        for line, block in self._pending:
            try:
                shown = gdb.Value(block, self._type).format_string()
            except gdb.error as error:
                shown = "<error: %s>" % error
            self._lines.append(line + " " + shown)

    def flush(self, end=None):
        if self._type is None:
            self._lines = [line for line, _ in self._pending]
        elif self._pending:
            _Printer.current = self
            gdb.execute("python _Printer.current.format()")
        if end is not None:
            self._lines.append(end)
        if self._lines:
            gdb.write("\n".join(self._lines) + "\n")
        self._pending = []
        self._lines = []


class QvList(_Command):
    """qv list [-type TYPE --] EXPR: print the list of element EXPR, head to tail.

EXPR is any expression that gives an element, a pointer to one or an
address. One element a line: its index, its address and, given TYPE,
the element printed as that type (-type struct task -- tasks). The --
ends TYPE, so that EXPR may hold spaces. Stops after qv-limit elements.
$_qv_reads is then the number of elements read."""

    name = "qv list"

    def __init__(self):
        super().__init__("qv list", gdb.COMMAND_DATA, gdb.COMPLETE_EXPRESSION)

    def run(self, memory, argument):
        expression, type_text = _list_arguments(argument)
        element_type = _element_type(type_text) if type_text else None
        start = _address(self.name, expression)
        if start == 0:
            gdb.write("empty list (NULL)\n")
            return
        limit = _limit()
        links = _read_start(self.name, memory, start)
        head, _, note = _find_head(memory, start, links, limit)
        if note:
            gdb.write("note: %s; listing from %s\n" % (note, _hex(head)))
        size = element_type.sizeof if element_type is not None else 16
        printer = _Printer(element_type)
        seen = set()
        index = 0
        cur = head
        end = None
        try:
            block = memory.block(head, size)
        except gdb.MemoryError:
            raise gdb.GdbError("qv list: element 0 (%s) cannot be read as "
                               "%s, %d bytes" % (_hex(head), element_type,
                                                 size))
        while True:
            printer.add("[%d] %s" % (index, _hex(cur)), block)
            index += 1
            seen.add(cur)
            following = memory.unpack(block)[NEXT]
            if following == 0:
                break
            if following in seen:
                end = ("stopped: the QV_next links run in a cycle: %s leads "
                       "back to %s [%d]" % (_hex(cur), _hex(following),
                                            _position(memory, head, following,
                                                      index)))
                break
            if index >= limit:
                end = ("stopped after %s: the limit (set qv-limit N)"
                       % _elements(index))
                break
            try:
                block = memory.block(following, size)
            except gdb.MemoryError:
                end = ("stopped: element %d (%s): its QV_next %s cannot be "
                       "read" % (index - 1, _hex(cur), _hex(following)))
                break
            cur = following
        printer.flush(end)


class QvCheck(_Command):
    """qv check EXPR: say whether the list of element EXPR is sound.

Sound means: the head's QV_prev is NULL, every QV_next is linked back by
the QV_prev of the element it names, no element links to itself, and the
QV_next links end. Otherwise says which element has which bad link, or
where a cycle starts. Stops after qv-limit elements. $_qv_reads is then
the number of elements read."""

    name = "qv check"

    def __init__(self):
        super().__init__("qv check", gdb.COMMAND_DATA, gdb.COMPLETE_EXPRESSION)

    def run(self, memory, argument):
        if not argument.strip():
            raise gdb.GdbError("usage: qv check EXPR")
        start = _address(self.name, argument.strip())
        if start == 0:
            gdb.write("sound: the empty list (NULL)\n")
            return
        links = _read_start(self.name, memory, start)
        gdb.write(self._verdict(memory, start, links, _limit()) + "\n")

    @staticmethod
    def _verdict(memory, start, start_links, limit):
        head, links, note = _find_head(memory, start, start_links, limit)
        if note:
            verdict = "unknown: " if note.startswith("no head") else "broken: "
            return verdict + note
        # The head's QV_prev is NULL and every step below checks that the
        # next element links back, so the walk cannot run in a cycle
        # unnoticed: it needs no record of the elements it has met, and
        # looks back for the culprit only once something is wrong. One
        # read an element: gdb_test.sh holds $_qv_reads to 20001 for
        # 10001 elements from the tail.
        following = links[NEXT]
        index = 0
        cur = head
        met = cur == start
        while following:
            if following == cur:
                return "broken: element %d (%s): its QV_next is itself" % (
                    index, _hex(cur))
            if index + 1 >= limit:
                return ("unknown: stopped after %s, sound so far "
                        "(set qv-limit N)" % _elements(index + 1))
            try:
                after, back = memory.links(following)
            except gdb.MemoryError:
                return ("broken: element %d (%s): its QV_next %s cannot be "
                        "read" % (index, _hex(cur), _hex(following)))
            if back != cur:
                earlier = _position(memory, head, following, index + 1)
                if earlier is not None:
                    return ("broken: the QV_next links run in a cycle: "
                            "element %d (%s) leads back to element %d (%s)"
                            % (index, _hex(cur), earlier, _hex(following)))
                return ("broken: element %d (%s): its QV_next %s has QV_prev "
                        "%s, not it" % (index, _hex(cur), _hex(following),
                                        _hex(back)))
            index += 1
            cur = following
            following = after
            met = met or cur == start
        verdict = "sound: %s, head %s, tail %s" % (
            _elements(index + 1), _hex(head), _hex(cur))
        if not met:
            verdict += ("; note: %s itself is not on it (taken out, with "
                        "stale links?)" % _hex(start))
        return verdict


QvLimit()
QvPrefix()
QvList()
QvCheck()
