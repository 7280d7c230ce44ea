#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The yardstick of the GTFS import: every row of every file of a feed folder read with the csv
# module, and nothing done with it.
import csv
import pathlib
import sys

rows = 0
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.txt")):
    with open(path, newline="", encoding="utf-8-sig") as f:
        for row in csv.reader(f):
            rows += 1
print(rows)
