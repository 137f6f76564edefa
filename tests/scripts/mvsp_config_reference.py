# Writes the reference configuration records of the multivariate program
# (tests/fixtures/mvsp/*.CNF) from the record's table, typed line by line:
# kind, start-up default and which dialog sets the line. Standard library
# only. Line 1 (the work folder) is written as {WORKFOLDER}; the test puts
# the folder in. Run: python3 tests/scripts/mvsp_config_reference.py
from decimal import Decimal
import os

# (kind, start-up default); lines 1 to 70
TABLE = [None,
    ("text", "{START}"), ("text", ".MVS"), ("text", ".MVD"), ("text", ".OUT"), ("text", ".OT2"),
    ("real", -99997), ("int", 7), ("int", 1), ("int", 7), ("int", 2), ("int", 7), ("int", 1),
    ("text", ""), ("text", ".PLG"), ("text", ".ORD"), ("text", ""), ("text", ""),
    ("real", Decimal("1e-06")), ("int", 80), ("int", 11), ("int", 4), ("int", 11), ("int", 4), ("int", 2),
    ("int", -1), ("byte", 6), ("byte", 2), ("byte", 3), ("byte", 1), ("byte", 4), ("byte", 1), ("byte", 1),
    ("byte", 1), ("bool", True), ("bool", True), ("bool", True), ("bool", False), ("bool", True),
    ("bool", False), ("bool", True), ("bool", False), ("bool", True), ("bool", True), ("bool", False),
    ("bool", True), ("bool", False), ("bool", False), ("bool", False), ("bool", False), ("bool", False),
    ("bool", False), ("bool", False), ("bool", False), ("real", Decimal("0.005")), ("byte", 1), ("int", 2),
    ("byte", 1), ("byte", 1), ("byte", 1), ("byte", 1), ("byte", 1), ("bool", False), ("bool", False),
    ("int", 4), ("int", 30), ("bool", False), ("real", 18), ("real", 25), ("bool", False), ("int", 2),
]
assert len(TABLE) == 71


def real(value):
    """A blank or '-', one digit, '.', 14 digits, 'E', the exponent's sign, 4 digits."""
    d = Decimal(value)
    sign = "-" if d < 0 else " "
    d = abs(d)
    if d == 0:
        return sign + "0." + "0" * 14 + "E+0000"
    exponent = d.adjusted()
    digits = (d.scaleb(-exponent)).quantize(Decimal("1." + "0" * 14))
    if digits >= 10:  # rounding carried into a new digit
        exponent += 1
        digits = (d.scaleb(-exponent)).quantize(Decimal("1." + "0" * 14))
    return "%s%sE%s%04d" % (sign, digits, "-" if exponent < 0 else "+", abs(exponent))


def text_of(kind, value):
    if kind == "bool":
        return "T" if value else "F"
    if kind == "real":
        return real(value)
    return str(value)


def record():
    return {n: TABLE[n][1] for n in range(1, 71)}


def cluster(r, transformation=0, coefficient=0, method=0, transpose=False, constrain=False, randomize=False,
            tree=True, order=True, dendrogram=True):
    r[1] = "{WORKFOLDER}"
    r[26] = transformation if transformation != 0 else 6
    r[29] = coefficient + 1
    r[31] = method + 1
    r[42] = dendrogram
    r[43] = False
    r[44] = transpose
    r[46] = randomize and not constrain
    r[47] = tree
    r[48] = order
    r[49] = constrain


def pca(r, transformation=0, mineigen=3, min_value="1", accuracy="0", center=True, standardize=True,
        axis_plot=False, graphic=False, transpose=False):
    r[1] = "{WORKFOLDER}"
    r[6] = {0: -99997, 1: -99999, 2: -99998}.get(mineigen, Decimal(min_value))
    r[18] = Decimal(accuracy)
    r[26] = transformation if transformation != 0 else 6
    r[40] = center
    r[41] = standardize
    r[42] = axis_plot
    r[43] = axis_plot and graphic
    r[44] = transpose


def diversity(r, log_base=0, index=0, transpose=False):
    r[1] = "{WORKFOLDER}"
    r[32] = index
    r[33] = log_base + 1
    r[44] = transpose
    if r[26] == 0:
        r[26] = 6


def write(name, r):
    folder = os.path.join(os.path.dirname(__file__), "..", "fixtures", "mvsp")
    with open(os.path.join(folder, name), "wb") as f:
        for n in range(1, 71):
            f.write((text_of(TABLE[n][0], r[n]) + "\r\n").encode("cp1252"))


assert real(-99997) == "-9.99970000000000E+0004"
assert real(Decimal("1e-06")) == " 1.00000000000000E-0006"
assert real(Decimal("0.005")) == " 5.00000000000000E-0003"

r = record()
cluster(r)
write("default_cluster.CNF", r)

# A diversity run after a principal-components run with "Log base e"
# (item 2): the transformation line keeps the 2 the earlier run left.
r = record()
pca(r, transformation=2)
diversity(r)
write("pca_then_diversity.CNF", r)
