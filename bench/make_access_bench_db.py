#!/usr/bin/env python3
"""Writes the Access database the import benchmark reads: the Jet 4 file
tests/fixtures/access/fruit.mdb.gz with its table "Fruit" grown to 20
columns and any number of rows (200,000 by default).

Nothing on Debian writes .mdb files, so the file is made from the page
layout in mdbtools' format notes (HACKING.md): the Fruit table's definition
page is rewritten in place (the catalog finds the table by that page), and
its rows go into new data pages at the end of the file, listed by a new
usage map (map type 1: a row of pointers to a page-usage bitmap page,
type 0x05). Everything else of the file stays as it was.

Columns: "Fruit" Text(50), the ten Long Integer columns of the original
table, "Score 1" to "Score 8" (Double) and "Picked" (Date/Time, whole
days). Values come from the row number, so two runs give the same file;
every 7th row has "Vit E" NULL and every 11th "Score 3" NULL.

    make_access_bench_db.py FRUIT_MDB_GZ OUTPUT [ROWS] [--check]

--check compares the file with mdb-export (package mdbtools): the count of
rows and every value.
"""
import gzip
import struct
import subprocess
import sys

PAGE = 4096
FRUITS = ["Apple", "Apricot", "Avocado", "Banana", "Blackberry", "Blueberry", "Carrots", "Cherry",
          "Cranberry", "Date", "Fig", "Gooseberry", "Grapefruit, Red", "Grapes", "Guava", "Kiwi",
          "Mandarin/Tangerine", "Melon, cantaloupe", "Passion Fruit", "Pomegranate"]
LONGS = ["Fiber", "Fat", "Protien", "Sugar", "Vit A", "Vit C", "Vit B1", "Vit B2", "Vit B6", "Vit E"]
DOUBLES = ["Score %d" % i for i in range(1, 9)]
TEXT, LONG, DOUBLE, DATETIME = 0x0A, 0x04, 0x07, 0x08
COLUMNS = [("Fruit", TEXT, 100)] + [(n, LONG, 4) for n in LONGS] + \
          [(n, DOUBLE, 8) for n in DOUBLES] + [("Picked", DATETIME, 8)]
FIXED_SIZE = 10 * 4 + 8 * 8 + 8
NULL_MASK = (len(COLUMNS) + 7) // 8


def values(r):
    """The row's values in column order (None for NULL)."""
    longs = [(r * (7 + 3 * k) + k) % (1000 if k < 4 else 100000) - (50 if k == 1 else 0) for k in range(10)]
    if r % 7 == 0:
        longs[9] = None
    doubles = [((r * (13 + k)) % 100003) / 64.0 - 700.0 for k in range(8)]
    if r % 11 == 0:
        doubles[2] = None
    picked = 36526.0 + (r % 9000)  # days from 1899-12-30: 2000-01-01 on
    return ["%s %d" % (FRUITS[r % len(FRUITS)], r)] + longs + doubles + [picked]


def row_bytes(vals):
    fixed = bytearray(FIXED_SIZE)
    mask = 0
    offset = 0
    for i, ((_, kind, size), v) in enumerate(zip(COLUMNS, vals)):
        if kind == TEXT:
            continue
        if v is not None:
            mask |= 1 << i
            struct.pack_into('<i' if kind == LONG else '<d', fixed, offset, v)
        offset += size
    text = b'\xff\xfe' + vals[0].encode('latin-1')  # compressed Unicode
    mask |= 1
    start = 2 + FIXED_SIZE
    return (struct.pack('<H', len(COLUMNS)) + fixed + text + struct.pack('<HHH', start + len(text), start, 1)
            + mask.to_bytes(NULL_MASK, 'little'))


def data_page(tdef_page, rows):
    """A data page: header, row offsets, rows stored from the end down."""
    page = bytearray(PAGE)
    end = PAGE
    offsets = []
    for row in rows:
        end -= len(row)
        page[end:end + len(row)] = row
        offsets.append(end)
    header = 14 + 2 * len(offsets)
    assert header <= end
    struct.pack_into('<BBHII H', page, 0, 1, 1, end - header, tdef_page, 0, len(offsets))
    for i, o in enumerate(offsets):
        struct.pack_into('<H', page, 14 + 2 * i, o)
    return bytes(page)


def find_fruit_tdef(db):
    for p in range(len(db) // PAGE):
        page = db[p * PAGE:(p + 1) * PAGE]
        if page[0] != 2 or page[40] != 0x4E:
            continue
        ncols, = struct.unpack_from('<H', page, 45)
        nreal, = struct.unpack_from('<I', page, 51)
        o = 63 + 12 * nreal + 25 * ncols
        names = []
        for _ in range(ncols):
            n, = struct.unpack_from('<H', page, o)
            names.append(page[o + 2:o + 2 + n].decode('utf-16-le'))
            o += 2 + n
        if names == ["Fruit"] + LONGS:
            return p
    raise SystemExit("the table Fruit was not found")


def tdef_page(original, rows, used_map, free_map):
    page = bytearray(PAGE)
    page[12:40] = original[12:40]  # as Access wrote them, but the row count
    struct.pack_into('<I', page, 16, rows)
    page[40] = 0x4E  # user table
    struct.pack_into('<HHHIIII', page, 41, len(COLUMNS), 1, len(COLUMNS), 0, 0, used_map, free_map)
    o = 63
    fixed = 0
    for i, (_, kind, size) in enumerate(COLUMNS):
        entry = bytearray(25)
        entry[0] = kind
        entry[1:5] = original[12:16]
        struct.pack_into('<HHH', entry, 5, i, 0 if kind == TEXT else 1, i + 1)
        struct.pack_into('<H', entry, 11, 0x409)  # General sort order
        entry[15] = 0x02 if kind == TEXT else 0x03  # nullable; fixed
        entry[16] = 0x01 if kind == TEXT else 0x00  # compressed Unicode
        struct.pack_into('<HH', entry, 21, 0 if kind == TEXT else fixed, size)
        if kind != TEXT:
            fixed += size
        page[o:o + 25] = entry
        o += 25
    for name, _, _ in COLUMNS:
        encoded = name.encode('utf-16-le')
        struct.pack_into('<H', page, o, len(encoded))
        page[o + 2:o + 2 + len(encoded)] = encoded
        o += 2 + len(encoded)
    page[o:o + 2] = b'\xff\xff'  # no variable column has its own usage map
    o += 2
    struct.pack_into('<BBHII', page, 0, 2, 1, PAGE - o - 8, 0, o)
    return bytes(page)


def build(source, rows):
    db = bytearray(gzip.open(source).read())
    if db[0x14] != 1 or len(db) % PAGE:
        raise SystemExit("not the Jet 4 fruit.mdb")
    tdef = find_fruit_tdef(db)
    first = len(db) // PAGE
    map_data, bitmap = first, first + 1
    pages = []
    batch = []
    size = 14
    for r in range(rows):
        row = row_bytes(values(r))
        if size + len(row) + 2 > PAGE:
            pages.append(data_page(tdef, batch))
            batch, size = [], 14
        batch.append(row)
        size += len(row) + 2
    if batch:
        pages.append(data_page(tdef, batch))
    first_data = bitmap + 1
    last = first_data + len(pages) - 1
    if last >= (PAGE - 4) * 8:
        raise SystemExit("too many rows for one usage bitmap page")

    used = bytes([1]) + struct.pack('<I', bitmap) + bytes(64)  # type 1: pointers to bitmap pages
    free = bytes([0]) + struct.pack('<I', 0) + bytes(64)       # type 0, empty: no free space
    maps = data_page(0, [used, free])
    bits = bytearray(PAGE)
    bits[0:4] = b'\x05\x01\x00\x00'
    for p in range(first_data, last + 1):
        bits[4 + p // 8] |= 1 << (p % 8)

    db[tdef * PAGE:(tdef + 1) * PAGE] = tdef_page(db[tdef * PAGE:(tdef + 1) * PAGE], rows,
                                                  (map_data << 8) | 0, (map_data << 8) | 1)
    return bytes(db) + maps + bytes(bits) + b''.join(pages)


def export_text(v, kind):
    if v is None:
        return ''
    if kind == TEXT:
        return '"%s"' % v
    if kind == LONG:
        return str(v)
    if kind == DOUBLE:
        return repr(v)
    return None  # dates: mdb-export's own format, compared as days below


def check(path, rows):
    out = subprocess.run(['mdb-export', '-T', '%Y-%m-%d %H:%M:%S', path, 'Fruit'], check=True, capture_output=True,
                         text=True).stdout.splitlines()
    if out[0] != ','.join(n for n, _, _ in COLUMNS):
        raise SystemExit("mdb-export header differs: " + out[0])
    if len(out) - 1 != rows:
        raise SystemExit("mdb-export gives %d rows, not %d" % (len(out) - 1, rows))
    import csv
    import datetime
    for r, got in enumerate(csv.reader(out[1:])):
        want = values(r)
        for (name, kind, _), g, w in zip(COLUMNS, got, want):
            if w is None:
                ok = g == ''
            elif kind == TEXT:
                ok = g == w
            elif kind == LONG:
                ok = int(g) == w
            elif kind == DOUBLE:
                ok = float(g) == w
            else:
                ok = g == (datetime.datetime(1899, 12, 30) + datetime.timedelta(days=w)).isoformat(' ')
            if not ok:
                raise SystemExit("row %d, %s: mdb-export gives %r, the generator wrote %r" % (r, name, g, w))


def main():
    args = [a for a in sys.argv[1:] if a != '--check']
    if len(args) not in (2, 3):
        raise SystemExit(__doc__)
    rows = int(args[2]) if len(args) == 3 else 200000
    data = build(args[0], rows)
    with open(args[1], 'wb') as f:
        f.write(data)
    if '--check' in sys.argv:
        check(args[1], rows)
        print("mdb-export agrees: %d rows" % rows)


if __name__ == '__main__':
    main()
