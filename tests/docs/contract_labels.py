#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that every contract block in the headers uses the one label order
a reader can rely on: Links, NULL, Requires, Ownership, Cost, Return,
Threads, Example. A contract block is a /** */ comment whose first line
reads "NAME() - summary"; a label is a capitalised word and a colon that
opens one of its lines. A label outside the eight, or one out of order,
fails with its place.

  contract_labels.py HEADER...
"""
import os
import re
import sys

ORDER = ["Links", "NULL", "Requires", "Ownership", "Cost", "Return", "Threads", "Example"]
OPEN = re.compile(r"^[ \t]*/\*\*[ \t]*$")
NAME = re.compile(r"^[ \t]*\*[ \t]+([A-Za-z_][A-Za-z0-9_:]*)\(\)[ \t]+-[ \t]")
LABEL = re.compile(r"^[ \t]*\*[ \t]([A-Z][A-Za-z]*):")


def faults_of(path):
    """One message per label out of place in the header at PATH."""
    name = os.path.basename(path)
    faults = []
    block = None     # the function whose block we are in, if any
    opened = False
    rank = -1
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        if OPEN.search(line):
            opened, block, rank = True, None, -1
            continue
        if "*/" in line:
            opened, block = False, None
            continue
        if not opened:
            continue
        if block is None:
            match = NAME.search(line)
            if match:
                block = match.group(1)
            else:
                opened = False   # not a function's contract
            continue
        match = LABEL.search(line)
        if not match:
            continue
        label = match.group(1)
        if label not in ORDER:
            faults.append(f'{name}:{number}: {block}(): "{label}:" is not one of '
                          f"the labels ({', '.join(ORDER)})")
        elif ORDER.index(label) < rank:
            faults.append(f'{name}:{number}: {block}(): "{label}:" comes after a '
                          f"label that should follow it (order: {', '.join(ORDER)})")
        else:
            rank = ORDER.index(label)
    return faults


def main():
    faults = [fault for header in sys.argv[1:] for fault in faults_of(header)]
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(f"{len(faults)} label(s) out of place")
    if not sys.argv[1:]:
        sys.exit("contract_labels.py: no header to check")
    print("contract labels in order")


if __name__ == "__main__":
    main()
