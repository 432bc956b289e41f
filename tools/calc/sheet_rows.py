"""What the plotting macro imports from the simulator's export: the file itself when its
points fit on a sheet, else a file of as many rows as fit that keeps the lowest and highest
value of every column in each group of neighbouring points.

Embedded in the workbook Quillet.XLS as Scripts/python/sheet_rows.py and called from Basic;
it also runs as a plain module (`prepare_path`) for the tests of the reduction.
"""

import os
import tempfile

try:
    import uno  # inside LibreOffice
except ImportError:  # a plain Python, for the tests
    uno = None


def data_lines(content):
    """The names line and the data lines of an export, without empty lines or CRs."""
    if b"\r" in content:
        content = content.replace(b"\r", b"")
    lines = list(filter(None, content.split(b"\n")))
    return (lines[0] if lines else b""), lines[1:]


def decimal_mark(rows):
    """"," when the numbers carry a decimal comma, else "."; a line of integers tells
    nothing, so the first line that has a mark decides."""
    for row in rows[:10000]:
        if b"," in row:
            return ","
        if b"." in row:
            return "."
    return "."


def number(field):
    try:
        return float(field.replace(b",", b"."))
    except ValueError:
        return None


def extremes_in_order(fields, column):
    """The fields of `column` holding its lowest and highest value, the earlier first; a
    group without a number in that column keeps its first and last field."""
    low = high = None
    low_at = high_at = -1
    for at, row in enumerate(fields):
        value = number(row[column]) if column < len(row) else None
        if value is None:
            continue
        if low is None or value < low:
            low, low_at = value, at
        if high is None or value > high:
            high, high_at = value, at
    if low is None:
        low_at, high_at = 0, len(fields) - 1
    first, second = sorted((low_at, high_at))
    return fields[first][column] if column < len(fields[first]) else b"", (
        fields[second][column] if column < len(fields[second]) else b""
    )


def reduce_rows(rows, capacity):
    """At most `capacity` rows standing for all of `rows`: the rows fall into capacity // 2
    groups of neighbours, and each group gives two rows, at its first and at its last scale
    value, that hold each column's lowest and highest value in the order they came. Every
    field is kept as written, so no number is rounded."""
    groups = capacity // 2
    count = len(rows)
    if count <= capacity or groups == 0:
        return list(rows)
    reduced = []
    for group in range(groups):
        start = group * count // groups
        end = (group + 1) * count // groups
        if end - start <= 2:
            # Two points are their own lowest and highest.
            reduced.extend(rows[start:end])
            continue
        fields = [row.split(b"\t") for row in rows[start:end]]
        columns = max(len(row) for row in fields)
        earlier = [fields[0][0]]
        later = [fields[-1][0]]
        for column in range(1, columns):
            first, second = extremes_in_order(fields, column)
            earlier.append(first)
            later.append(second)
        reduced.append(b"\t".join(earlier))
        reduced.append(b"\t".join(later))
    return reduced


def prepare_path(path, capacity):
    """(file to import, columns, points in the export, points imported, decimal mark).
    The file to import is `path` when every point fits, else a temporary file that the
    caller removes."""
    with open(path, "rb") as export:
        content = export.read()
    names, rows = data_lines(content)
    columns = len(names.split(b"\t")) if names else 0
    mark = decimal_mark(rows)
    if len(rows) <= capacity:
        return path, columns, len(rows), len(rows), mark
    reduced = reduce_rows(rows, capacity)
    handle, reduced_path = tempfile.mkstemp(prefix="sp_plot-", suffix=".plt")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(names + b"\n")
            out.write(b"\n".join(reduced))
            out.write(b"\n")
    except OSError:
        os.unlink(reduced_path)
        raise
    return reduced_path, columns, len(rows), len(reduced), mark


def prepare(url, capacity):
    """prepare_path for Basic, with file URLs on both sides."""
    path, columns, points, shown, mark = prepare_path(
        uno.fileUrlToSystemPath(url), int(capacity)
    )
    return uno.systemPathToFileUrl(path), columns, points, shown, mark


g_exportedScripts = (prepare,)
