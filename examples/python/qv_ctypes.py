#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Using libqv from Python through ctypes, with no binding to build.

The library is loaded by its SONAME, as the dynamic loader finds it: install
it first, or set LD_LIBRARY_PATH to the folder that holds libqv.so.1. The
elements are malloc()ed, because QV_free releases them with free(); a
ctypes-owned buffer must never reach QV_erase or QV_free.

A visit function stops the walk by returning -1. An exception must never
leave a ctypes callback: ctypes prints the traceback and the value that C
then receives is undefined, so the walk may go on or stop. iterate() below
catches it inside the callback, stops the walk with -1, and raises it again
once QV_iterate has returned.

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
QV_CONTINUE, QV_STOP = 0, -1  # a visit function's results, as QV.h names them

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


def iterate(handle, visit):
    """QV_iterate with a Python visit(element) that returns True to stop.

    An exception raised by visit stops the walk and is raised again here,
    after QV_iterate has returned: it never crosses into C.
    """
    raised = []

    def callback(element, _user_pointer):
        try:
            return QV_STOP if visit(element) else QV_CONTINUE
        except BaseException as error:  # re-raised below, never into C
            raised.append(error)
            return QV_STOP

    qv.QV_iterate(handle, None, VISIT(callback))  # alive for the call
    if raised:
        raise raised[0]


def ids(handle, stop_at=None):
    """The ids of the list, head to tail, stopping after `stop_at`."""
    seen = []

    def visit(element):
        seen.append(Task.from_address(element).id)
        return seen[-1] == stop_at

    iterate(handle, visit)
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


def raise_at(handle, task_id):
    """Walks until `task_id` raises; returns the ids seen and the error."""
    seen = []

    def visit(element):
        seen.append(Task.from_address(element).id)
        if seen[-1] == task_id:
            raise RuntimeError(f"task {task_id}")
        return False

    try:
        iterate(handle, visit)
    except RuntimeError as error:
        return seen, str(error)
    return seen, None


def main():
    tail = None
    for task_id in range(1, 6):
        task = new_task(task_id)
        qv.QV_append(tail, task)
        tail = task  # appending through the tail costs O(1)

    print("visited:", ids(tail))
    print("stopped at 3:", ids(tail, stop_at=3))
    ok = ids(tail) == [1, 2, 3, 4, 5] and ids(tail, stop_at=3) == [1, 2, 3]
    ok = ok and Task.from_address(qv.QV_get_first(tail)).id == 1

    seen, error = raise_at(tail, 2)
    print("raised at 2:", seen, error)
    ok = ok and seen == [1, 2] and error == "task 2"

    # Sorted by the id's remainder mod 3, stably: 3; 1, 4; 2, 5.
    head = sort_list(tail, key=lambda task: task.id % 3)
    print("sorted by id % 3, ties in list order:", ids(head))
    ok = ok and ids(head) == [3, 1, 4, 2, 5]
    ok = ok and Task.from_address(qv.QV_get_first(tail)).id == 3
    ok = ok and sort_list(None, key=lambda task: task.id) is None

    qv.QV_free(head)  # releases all five, head to tail
    print("released the list")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
