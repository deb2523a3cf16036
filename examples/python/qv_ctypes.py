#!/usr/bin/env python3
"""Using libqv from Python through ctypes, with no binding to build.

The library is loaded by its SONAME, as the dynamic loader finds it. The
elements are malloc()ed, because QV_free releases them with free(); a
ctypes-owned buffer must never reach QV_erase or QV_free.

A Python visit function stops the walk by returning -1. An exception raised
inside it does NOT stop the walk: ctypes prints the traceback, hands the
library a result of 0, and the walk goes on with the next element. Catch
exceptions in the visit function and return -1 if they must end the walk.

QV_sort and the other functions of QV_algorithms.h are header-only: they
are compiled into C and C++ callers and are not in the shared object, so
they cannot be called from here. sort_list() shows the way instead: collect
the elements, sort them in Python, and relink them with QV_insert_right.
"""
import ctypes
import ctypes.util
import sys


class QV_operand(ctypes.Structure):
    _fields_ = [("QV_next", ctypes.c_void_p), ("QV_prev", ctypes.c_void_p)]


class Task(ctypes.Structure):
    """An element: the link header first, then the payload."""
    _fields_ = [("link", QV_operand), ("id", ctypes.c_int32)]


VISIT = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_void_p)

qv = ctypes.CDLL("libqv.so.1")
libc = ctypes.CDLL(ctypes.util.find_library("c"))
libc.calloc.restype = ctypes.c_void_p
libc.calloc.argtypes = [ctypes.c_size_t, ctypes.c_size_t]

qv.QV_get_first.restype = ctypes.c_void_p
qv.QV_get_first.argtypes = [ctypes.c_void_p]
qv.QV_append.restype = None
qv.QV_append.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
qv.QV_iterate.restype = None
qv.QV_iterate.argtypes = [ctypes.c_void_p, ctypes.c_void_p, VISIT]
qv.QV_insert_right.restype = None
qv.QV_insert_right.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
qv.QV_free.restype = None
qv.QV_free.argtypes = [ctypes.c_void_p]


def new_task(task_id):
    """A zero-filled, malloc()ed task: a list of one."""
    address = libc.calloc(1, ctypes.sizeof(Task))
    if not address:
        raise MemoryError("calloc")
    Task.from_address(address).id = task_id
    return address


def ids(handle, stop_at=None):
    """The ids of the list, head to tail, stopping after `stop_at`."""
    seen = []

    def visit(element, _user_pointer):
        task_id = Task.from_address(element).id
        seen.append(task_id)
        return -1 if task_id == stop_at else 0

    callback = VISIT(visit)  # kept alive for the length of the call
    qv.QV_iterate(handle, None, callback)
    return seen


def sort_list(handle, key):
    """Sorts the list stably by key(task) and returns its new head.

    Every element is made a list of one first (QV_insert_right onto the
    empty list clears both links), then each is linked in after the one
    before it in the sorted order.
    """
    elements = []
    element = qv.QV_get_first(handle)
    while element:
        elements.append(element)
        element = Task.from_address(element).link.QV_next
    elements.sort(key=lambda address: key(Task.from_address(address)))
    for element in elements:
        qv.QV_insert_right(None, element)
    for before, element in zip(elements, elements[1:]):
        qv.QV_insert_right(before, element)
    return elements[0] if elements else None


def exception_does_not_stop(handle):
    """Shows the rule of the docstring: a raise is not a stop."""
    seen = []
    unraisable = []

    def visit(element, _user_pointer):
        seen.append(Task.from_address(element).id)
        if len(seen) == 2:
            raise RuntimeError("raised inside a visit function")
        return 0

    previous_hook = sys.unraisablehook
    sys.unraisablehook = unraisable.append  # ctypes reports it here
    try:
        qv.QV_iterate(handle, None, VISIT(visit))
    finally:
        sys.unraisablehook = previous_hook
    return seen, len(unraisable)


def main():
    tail = None
    for task_id in range(1, 6):
        task = new_task(task_id)
        qv.QV_append(tail, task)
        tail = task  # appending through the tail costs O(1)

    print("visited:", ids(tail))
    print("stopped:", ids(tail, stop_at=3))
    ok = ids(tail) == [1, 2, 3, 4, 5] and ids(tail, stop_at=3) == [1, 2, 3]
    ok = ok and Task.from_address(qv.QV_get_first(tail)).id == 1

    seen, raised = exception_does_not_stop(tail)
    print("raised once, visited:", seen)
    ok = ok and seen == [1, 2, 3, 4, 5] and raised == 1

    # Sorted by the id's remainder mod 3, stably: 3; 1, 4; 2, 5.
    head = sort_list(tail, key=lambda task: task.id % 3)
    print("sorted:", ids(head))
    ok = ok and ids(head) == [3, 1, 4, 2, 5]
    ok = ok and Task.from_address(qv.QV_get_first(tail)).id == 3
    ok = ok and sort_list(None, key=lambda task: task.id) is None

    qv.QV_free(head)  # releases all five, head to tail
    print("released the list")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
