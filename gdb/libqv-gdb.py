# SPDX-License-Identifier: MIT
# gdb commands for libqv lists, loaded by gdb itself for any program that
# uses libqv.so.1 (installed where gdb auto-loads scripts for the library).
#
#   qv list EXPR [TYPE]  the list that the element EXPR belongs to, head to
#                        tail: index, address and, given TYPE, the element
#                        printed as that type
#   qv check EXPR        whether that list is sound; if not, which element
#                        has which bad link, or where a cycle starts
#   set qv-limit N       stop either command after N elements (10000)
#
# Both read the two links of each element straight from memory (QV_next at
# offset 0, QV_prev at offset 8), so they need no debugging information,
# and both find the head from any element. Every walk stops where a cycle
# closes and at the limit, so a corrupted list never hangs the debugger.
import struct

import gdb


class QvLimit(gdb.Parameter):
    """Most elements that qv list and qv check walk before they stop."""

    set_doc = "Set the most elements that qv list and qv check walk."
    show_doc = "Show the most elements that qv list and qv check walk."

    def __init__(self):
        super().__init__("qv-limit", gdb.COMMAND_DATA, gdb.PARAM_UINTEGER)
        self.value = 10000

    def get_show_string(self, svalue):
        return "qv list and qv check stop after %s elements." % svalue


def _limit():
    value = gdb.parameter("qv-limit")
    return value if value else 10000


def _links(address):
    """QV_next and QV_prev of the element at address."""
    memory = gdb.selected_inferior().read_memory(address, 16)
    return struct.unpack("<QQ", bytes(memory))


NEXT, PREV = 0, 1
_NAMES = ("QV_next", "QV_prev")


def _hex(address):
    return "NULL" if address == 0 else "0x%x" % address


class Walk:
    """One walk along one link that stops at a cycle or at the limit.

    step() gives the next element, 0 at the end; it stops early, setting
    cycle (the element met again) or limited. The elements met are kept,
    at most the limit of them, so a cycle is found where it closes.
    """

    def __init__(self, start, way):
        self.way = way
        self.cur = start
        self.seen = {start: 0}
        self.cycle = None
        self.closer = None
        self.limited = False

    def step(self):
        following = _links(self.cur)[self.way]
        if following == 0:
            return 0
        if following in self.seen:
            self.cycle = following
            self.closer = self.cur
            return 0
        if len(self.seen) >= _limit():
            self.limited = True
            return 0
        self.seen[following] = len(self.seen)
        self.cur = following
        return following


def _address(expression):
    value = gdb.parse_and_eval(expression)
    if value.type.strip_typedefs().code == gdb.TYPE_CODE_PTR:
        return int(value.cast(gdb.lookup_type("unsigned long")))
    if value.type.strip_typedefs().code == gdb.TYPE_CODE_INT:
        return int(value)
    return int(value.address.cast(gdb.lookup_type("unsigned long")))


def _find_head(start):
    """The head, walking QV_prev from start, and a note when it cannot."""
    walk = Walk(start, PREV)
    while walk.step():
        pass
    if walk.cycle is not None:
        return start, "the QV_prev links run in a cycle: %s leads back to %s" % (
            _hex(walk.closer), _hex(walk.cycle))
    if walk.limited:
        return walk.cur, "no head within %d elements (set qv-limit)" % _limit()
    return walk.cur, None


class QvPrefix(gdb.Command):
    """Commands for libqv lists: qv list, qv check."""

    def __init__(self):
        super().__init__("qv", gdb.COMMAND_DATA, gdb.COMPLETE_NONE, True)


class QvList(gdb.Command):
    """qv list EXPR [TYPE]: print the list of element EXPR, head to tail.

One element a line: its index, its address and, given TYPE,
the element printed as that type. Stops after qv-limit elements."""

    def __init__(self):
        super().__init__("qv list", gdb.COMMAND_DATA, gdb.COMPLETE_EXPRESSION)

    def invoke(self, argument, from_tty):
        words = gdb.string_to_argv(argument)
        if not words:
            raise gdb.GdbError("usage: qv list EXPR [TYPE]")
        start = _address(words[0])
        if start == 0:
            gdb.write("empty list (NULL)\n")
            return
        element_type = None
        if len(words) > 1:
            element_type = gdb.lookup_type(" ".join(words[1:])).pointer()
        try:
            head, note = _find_head(start)
            if note:
                gdb.write("note: %s; listing from %s\n" % (note, _hex(head)))
            walk = Walk(head, NEXT)
            index = 0
            cur = head
            while cur:
                line = "[%d] %s" % (index, _hex(cur))
                if element_type is not None:
                    value = gdb.Value(cur).cast(element_type).dereference()
                    line += " " + value.format_string()
                gdb.write(line + "\n")
                index += 1
                cur = walk.step()
            if walk.cycle is not None:
                gdb.write("stopped: the QV_next links run in a cycle: %s leads "
                          "back to %s [%d]\n" % (_hex(walk.closer),
                                                 _hex(walk.cycle),
                                                 walk.seen[walk.cycle]))
            elif walk.limited:
                gdb.write("stopped after %d elements: the limit "
                          "(set qv-limit N)\n" % index)
        except gdb.MemoryError as error:
            raise gdb.GdbError("qv list: cannot read an element: %s" % error)


class QvCheck(gdb.Command):
    """qv check EXPR: say whether the list of element EXPR is sound.

Sound means: the head's QV_prev is NULL, every QV_next is linked back by
the QV_prev of the element it names, no element links to itself, and the
QV_next links end. Otherwise says which element has which bad link, or
where a cycle starts. Stops after qv-limit elements."""

    def __init__(self):
        super().__init__("qv check", gdb.COMMAND_DATA, gdb.COMPLETE_EXPRESSION)

    def invoke(self, argument, from_tty):
        if not argument.strip():
            raise gdb.GdbError("usage: qv check EXPR")
        start = _address(argument)
        if start == 0:
            gdb.write("sound: the empty list (NULL)\n")
            return
        try:
            gdb.write(self._verdict(start) + "\n")
        except gdb.MemoryError as error:
            raise gdb.GdbError("qv check: cannot read an element: %s" % error)

    @staticmethod
    def _verdict(start):
        head, note = _find_head(start)
        if note:
            verdict = "unknown: " if note.startswith("no head") else "broken: "
            return verdict + note
        walk = Walk(head, NEXT)
        index = 0
        cur = head
        met = False
        while cur:
            met = met or cur == start
            following, prev = _links(cur)
            if following == cur or prev == cur:
                way = "QV_next" if following == cur else "QV_prev"
                return "broken: element %d (%s): its %s is itself" % (
                    index, _hex(cur), way)
            if following in walk.seen:
                return ("broken: the QV_next links run in a cycle: element %d "
                        "(%s) leads back to element %d (%s)" % (
                            index, _hex(cur), walk.seen[following],
                            _hex(following)))
            if following and _links(following)[PREV] != cur:
                return ("broken: element %d (%s): its QV_next %s has QV_prev %s, "
                        "not it" % (index, _hex(cur), _hex(following),
                                    _hex(_links(following)[PREV])))
            index += 1
            cur = walk.step()
        if walk.limited:
            return ("unknown: stopped after %d elements, sound so far "
                    "(set qv-limit N)" % index)
        verdict = "sound: %d elements, head %s, tail %s" % (
            index, _hex(head), _hex(walk.cur))
        if not met:
            verdict += ("; note: %s itself is not on it (taken out, with "
                        "stale links?)" % _hex(start))
        return verdict


QvLimit()
QvPrefix()
QvList()
QvCheck()
