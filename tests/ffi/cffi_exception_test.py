#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a cffi visit function does to QV_iterate when it raises.

ABI mode: libqv.so.1 is loaded by its SONAME, as the dynamic loader finds
it (LD_LIBRARY_PATH names the build folder). A callback declared with
error=-1 hands C -1 when it raises, so the walk stops at that element; cffi
gives the exception to sys.unraisablehook, and nothing reaches the caller
of QV_iterate. The probe library (its path is the first argument) records
what C saw: how many calls the walk made and the value each one returned.

    usage: cffi_exception_test.py PROBE_LIBRARY
"""
import sys

import os

try:
    import cffi
except ImportError:
    REASON = "needs cffi (Debian: python3-cffi)"
    print("SKIP: " + REASON)
    if os.environ.get("QV_SKIP_LOG"):  # the list CTest prints at the end
        with open(os.environ["QV_SKIP_LOG"], "a", encoding="utf-8") as log:
            log.write("%s: %s\n" % (os.environ.get("QV_TEST_NAME", "a test"), REASON))
    sys.exit(77)

ffi = cffi.FFI()
ffi.cdef("""
    typedef struct QV_operand { void *QV_next; void *QV_prev; } QV_operand;
    typedef int32_t (*QV_visit_function)(void *element, void *user_pointer);
    void QV_append(void *operand, void *appendee);
    void QV_iterate(void *operand, void *user_pointer,
                    QV_visit_function user_function);
    void QV_free(void *operand);
    void qv_probe_iterate(void *handle, QV_visit_function visit,
                          int32_t *calls, int32_t *results, int32_t capacity);
    void *calloc(size_t count, size_t size);
    struct task { QV_operand link; int32_t id; };
""")
qv = ffi.dlopen("libqv.so.1")
probe = ffi.dlopen(sys.argv[1])
libc = ffi.dlopen(None)


class Raised(Exception):
    """What a visit function raises; never caught by the test itself."""


# name, element that raises, element that returns -1, then what Python saw
# (the ids its visit function ran for), what went to sys.unraisablehook,
# and what C saw (each call's result).
CASES = [
    ("walks all five", None, None, [1, 2, 3, 4, 5], [], [0, 0, 0, 0, 0]),
    ("-1 stops the walk", None, 3, [1, 2, 3], [], [0, 0, -1]),
    ("an exception stops the walk", 2, None, [1, 2], ["task 2"], [0, -1]),
]

unraisable = []


def record_unraisable(report):
    """Keeps what cffi could not raise, then prints it as Python would."""
    unraisable.append(str(report.exc_value))
    sys.__unraisablehook__(report)


def build(count):
    tail = ffi.NULL
    for task_id in range(1, count + 1):
        task = ffi.cast("struct task *", libc.calloc(1, ffi.sizeof("struct task")))
        assert task != ffi.NULL, "calloc"
        task.id = task_id
        qv.QV_append(tail, task)
        tail = task  # O(1) appends through the tail
    return tail


def visit_function(seen, raise_at, stop_at):
    @ffi.callback("QV_visit_function", error=-1)
    def visit(element, _user_pointer):
        task_id = ffi.cast("struct task *", element).id
        seen.append(task_id)
        if task_id == raise_at:
            raise Raised(f"task {task_id}")
        return -1 if task_id == stop_at else 0

    return visit


def run(case, tail):
    """The failures of one case, as lines of text."""
    name, raise_at, stop_at, want_seen, want_unraisable, want_results = case
    failures = []

    seen = []
    unraisable.clear()
    try:
        qv.QV_iterate(tail, ffi.NULL, visit_function(seen, raise_at, stop_at))
    except BaseException as error:  # anything that escaped into Python
        failures.append(f"{name}: QV_iterate raised {error!r}")
    if seen != want_seen:
        failures.append(f"{name}: Python visited {seen}, expected {want_seen}")
    if unraisable != want_unraisable:
        failures.append(f"{name}: sys.unraisablehook got {unraisable}, "
                        f"expected {want_unraisable}")

    calls = ffi.new("int32_t *")
    results = ffi.new("int32_t[8]")
    probe.qv_probe_iterate(tail, visit_function([], raise_at, stop_at),
                           calls, results, 8)
    calls = calls[0]
    got = list(results[0:min(calls, 8)])
    if calls != len(want_results) or got != want_results:
        failures.append(f"{name}: C made {calls} calls returning {got}, "
                        f"expected {want_results}")
    return failures


def main():
    sys.unraisablehook = record_unraisable
    tail = build(5)
    failures = []
    for case in CASES:
        failed = run(case, tail)
        print(("FAIL " if failed else "ok   ") + case[0])
        failures += failed
    qv.QV_free(tail)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
