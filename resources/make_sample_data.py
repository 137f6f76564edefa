#!/usr/bin/env python3
"""Writes the sample data that the first start puts into the user's
projects folder: sample_data/exam.dbf, a table of 24 students taught by
two methods, with its side files. It is a loose table, as scripts open
them (OPEN "exam.dbf" makes the packed project exam.kprj beside it).

  exam.dbf (Visual FoxPro 0x30): R3C_N0 C(10), METHOD I NULL (labelled
  1 "Method A", 2 "Method B"), AGE B(0) NULL, PRE B(1) NULL, POST B(1) NULL,
  _NullFlags (bits: METHOD 0, AGE 1, PRE 2, POST 3). Case 7 has no POST
  score. exam.str, exam.vlb, exam.set and exam.wpj in the legacy text form.

The zip of sample_data/ (these files and Script/demoscr.SCR) is made by
the build: Resources/Tolvara Data.ZIP beside the program.

Run from this folder: python3 make_sample_data.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures", "xbase"))
from make_fixtures import table  # noqa: E402

FIELDS = [
    ("R3C_N0", "C", 10, 0, 0),
    ("METHOD", "I", 4, 0, 0x02),
    ("AGE", "B", 8, 0, 0x02),
    ("PRE", "B", 8, 1, 0x02),
    ("POST", "B", 8, 1, 0x02),
    ("_NullFlags", "0", 1, 0, 0x05),
]

# method, age, pre, post (None: missing)
CASES = [
    (1, 19, 52.5, 58.0), (1, 21, 47.0, 55.5), (1, 20, 60.5, 63.0), (1, 23, 44.0, 49.5),
    (1, 22, 55.0, 57.5), (1, 19, 49.5, 56.0), (1, 24, 58.0, None), (1, 20, 51.0, 54.5),
    (1, 21, 46.5, 52.0), (1, 25, 57.5, 61.0), (1, 20, 53.0, 55.0), (1, 22, 48.5, 53.5),
    (2, 20, 50.5, 61.5), (2, 22, 45.5, 57.0), (2, 19, 59.0, 68.5), (2, 21, 47.5, 58.0),
    (2, 23, 54.0, 62.5), (2, 20, 52.0, 64.0), (2, 24, 56.5, 66.0), (2, 21, 43.0, 55.5),
    (2, 22, 49.0, 60.5), (2, 20, 55.5, 63.5), (2, 19, 51.5, 62.0), (2, 23, 57.0, 67.5),
]


def record(number, method, age, pre, post):
    nulls = 0x08 if post is None else 0
    return (b" " + ("S%09d" % number).encode() + struct.pack("<i", method) + struct.pack("<d", age)
            + struct.pack("<d", pre) + struct.pack("<d", 0.0 if post is None else post) + bytes([nulls]))


def str_line(name, alignment, width, decimals, description=""):
    cols = [name, str(alignment), "0", str(width), str(decimals), "", "1", "", "1", "", "-1", "0", "",
            description, "", "", "", ""]
    return "\t".join(cols).encode("utf-8") + b"\r\n"


def files():
    dbf = table(0x30, FIELDS, [record(i + 1, *c) for i, c in enumerate(CASES)], flags=0)
    structure = (b"1111111\r\n" + str_line("R3C_N0", 0, 10, 0)
                 + str_line("METHOD", 1, 4, 0, "Teaching method")
                 + str_line("AGE", 1, 4, 0, "Age in years")
                 + str_line("PRE", 1, 6, 1, "Score before the course")
                 + str_line("POST", 1, 6, 1, "Score after the course"))
    labels = b"METHOD\t2\r\n1 = 'Method A'\r\n2 = 'Method B'\r\n\r\n"
    sets = b"Scores\r\n\tPRE\r\n\tPOST\r\n"
    project = b"[OPTIONS]\r\nDescription=Student #{CASENUM}\r\n"
    return [("exam.dbf", dbf), ("exam.str", structure), ("exam.vlb", labels), ("exam.set", sets),
            ("exam.wpj", project)]


if __name__ == "__main__":
    for name, data in files():
        with open(os.path.join(HERE, "sample_data", name), "wb") as f:
            f.write(data)
