#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs an example whose document shows what it prints, and fails unless it
exits with 0 and prints exactly that.

  run_example.py PROGRAM EXPECTED
"""
import subprocess
import sys


def main():
    program, expected_file = sys.argv[1:3]
    run = subprocess.run([program], stdout=subprocess.PIPE)
    if run.returncode != 0:
        sys.exit(f"the example exited with {run.returncode}")
    with open(expected_file, "rb") as f:
        expected = f.read()
    if run.stdout != expected:
        sys.exit("the example printed\n" + run.stdout.decode(errors="replace")
                 + "\nwhere its document shows\n" + expected.decode(errors="replace"))
    print("prints what its document shows")


if __name__ == "__main__":
    main()
