#!/usr/bin/env python3
"""Prints every cell of a workbook as openpyxl reads it, an independent
reader for the workbook export tests: one line per used cell,
"<sheet>!<cell>\t<type>\t<value>\t<number format>". Exit code 3 when
openpyxl is missing, so the tests can skip."""
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(3)

book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print("sheet\t" + sheet.title)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            value = cell.value
            if hasattr(value, "isoformat"):
                value = value.isoformat(sep=" ")
            text = repr(value) if isinstance(value, (float, bool)) else str(value)
            print("%s\t%s\t%s\t%s" % (cell.coordinate, cell.data_type, text.replace("\n", "\\n"), cell.number_format))
