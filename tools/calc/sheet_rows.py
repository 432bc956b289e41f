"""What the plotting macro imports from the simulator's export, and what its chart draws.

The sheet gets the file itself when its points fit and it holds no complex vector; else a
file made here: a complex vector's two columns headed "NAME (re)" and "NAME (im)" and
followed by its magnitude in dB and its phase in degrees, and, when the points do not fit,
as many rows as fit that keep the lowest and highest value of every column in each group of
neighbouring points. A long export is drawn from an envelope of it, made here as well.

Embedded in the workbook Quillet.XLS as Scripts/python/sheet_rows.py and called from Basic;
it also runs as a plain module (`prepare_path`) for the tests and the benchmark.
"""

import math
import os
import tempfile
import threading

try:
    import uno  # inside LibreOffice
except ImportError:  # a plain Python, for the tests
    uno = None

# Beside the export: the rawfile's name on the first line, the plot's on the second.
SOURCE_SUFFIX = ".source"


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
        return math.nan


def points(fields, column, width):
    """A column's fields with a decimal comma, as fields with a decimal point."""
    return b"\n".join(fields[column::width]).replace(b",", b".").split(b"\n")


def value_columns(rows, width, mark):
    """The rows as `width` columns of floats, NaN where a field is missing or no number,
    and the fields of all rows in one list when each row has `width` of them (else None).
    The scale's column is left as its fields: only its values at the ends of a stretch
    are used, never compared."""
    fields = b"\t".join(rows).split(b"\t")
    if len(fields) == len(rows) * width:
        try:
            columns = [
                list(map(float, points(fields, column, width) if mark == "," else
                         fields[column::width]))
                for column in range(1, width)
            ]
            return [fields[0::width]] + columns, fields
        except ValueError:
            pass  # some field is no number: the careful way below
    split = [row.split(b"\t") for row in rows]
    columns = [
        [number(row[column]) if column < len(row) else math.nan for row in split]
        for column in range(1, width)
    ]
    return [[field_of(row, 0) for row in split]] + columns, None


def extremes_in_order(values, start, end):
    """The indices of the lowest and the highest value in values[start:end], the earlier
    first; a stretch without a number gives its first and last index."""
    stretch = [value for value in values[start:end] if value == value]
    if not stretch:
        return start, end - 1
    low = values.index(min(stretch), start, end)
    high = values.index(max(stretch), start, end)
    return (low, high) if low <= high else (high, low)


def stretches(count, groups):
    return [(group * count // groups, (group + 1) * count // groups) for group in range(groups)]


def reduce_rows(rows, columns, capacity, fields=None, width=0):
    """At most `capacity` rows standing for all of `rows`: the rows fall into capacity // 2
    groups of neighbours, and each group gives two rows, at its first and at its last scale
    value, that hold each column's lowest and highest value in the order they came. Every
    field is kept as written, so no number is rounded. `columns` and `fields` are those of
    value_columns; without `columns` only the groups of more than two rows are parsed."""
    groups = capacity // 2
    count = len(rows)
    width = len(columns) if columns is not None else width
    if count <= capacity or groups == 0:
        return list(rows)
    reduced = []
    for start, end in stretches(count, groups):
        if end - start <= 2:
            # Two points are their own lowest and highest.
            reduced.extend(rows[start:end])
            continue
        if fields is None:
            split = [row.split(b"\t") for row in rows[start:end]]

            def field(row, column):
                return field_of(split[row - start], column)

        else:

            def field(row, column):
                return fields[row * width + column]

        if columns is None:
            values = [
                [number(field_of(row, column)) for row in split] for column in range(width)
            ]
            offset = start
        else:
            values = columns
            offset = 0
        earlier = [field(start, 0)]
        later = [field(end - 1, 0)]
        for column in range(1, width):
            first, second = extremes_in_order(values[column], start - offset, end - offset)
            first, second = first + offset, second + offset
            earlier.append(field(first, column))
            later.append(field(second, column))
        reduced.append(b"\t".join(earlier))
        reduced.append(b"\t".join(later))
    return reduced


def field_of(fields, column):
    return fields[column] if column < len(fields) else b""


def envelope(columns, pairs):
    """Rows of floats for a chart of `pairs` stretches at most: per stretch two rows, as
    reduce_rows makes them; an empty value is an empty text."""
    count = len(columns[0]) if columns else 0
    rows = []
    for start, end in stretches(count, min(pairs, count)):
        earlier = [number(columns[0][start])]
        later = [number(columns[0][end - 1])]
        for values in columns[1:]:
            first, second = extremes_in_order(values, start, end)
            earlier.append(values[first])
            later.append(values[second])
        rows.append(earlier)
        if end - start > 1:
            rows.append(later)
    return [["" if value != value else value for value in row] for row in rows]


def complex_pairs(names):
    """The first columns of the complex vectors: a vector's real and imaginary parts come as
    two neighbouring columns of one name."""
    pairs = []
    column = 1
    while column + 1 < len(names):
        if names[column] == names[column + 1]:
            pairs.append(column)
            column += 2
        else:
            column += 1
    return pairs


def number_text(value, mark):
    if value != value or math.isinf(value):
        return b""
    text = repr(value).encode("ascii")
    return text.replace(b".", b",") if mark == "," else text


def with_polar_columns(names, rows, columns, pairs, mark):
    """The heads, rows and columns with each complex vector's parts renamed and its
    magnitude in dB and phase in degrees after them, the columns of the dB values and those
    of the phases."""
    split = [row.split(b"\t") for row in rows]
    new_names, new_columns, pieces, db_columns, phase_columns = [], [], [], [], []
    firsts = set(pairs)
    column = 0
    while column < len(names):
        if column in firsts:
            name = names[column]
            re, im = columns[column], columns[column + 1]
            magnitude = [math.hypot(a, b) for a, b in zip(re, im)]
            db = [20 * math.log10(m) if m > 0 else math.nan for m in magnitude]
            degrees = [math.degrees(math.atan2(b, a)) for a, b in zip(re, im)]
            db_columns.append(len(new_names) + 2)
            phase_columns.append(len(new_names) + 3)
            new_names += [name + b" (re)", name + b" (im)", name + b" (dB)", name + b" (deg)"]
            new_columns += [re, im, db, degrees]
            pieces += [("field", column), ("field", column + 1), ("value", db), ("value", degrees)]
            column += 2
        else:
            new_names.append(names[column])
            new_columns.append(columns[column])
            pieces.append(("field", column))
            column += 1
    new_rows = []
    for index, fields in enumerate(split):
        new_rows.append(
            b"\t".join(
                field_of(fields, what) if kind == "field" else number_text(what[index], mark)
                for kind, what in pieces
            )
        )
    return new_names, new_rows, new_columns, db_columns, phase_columns


def chart_title(path):
    """"RAWFILE: PLOT" from the plotter's note beside the export, when there is one."""
    try:
        with open(path + SOURCE_SUFFIX, "rb") as source:
            lines = source.read(4096).decode("utf-8", "replace").splitlines()
    except OSError:
        return os.path.basename(path)
    parts = [line.strip() for line in lines[:2] if line.strip()]
    return ": ".join(parts) if parts else os.path.basename(path)


def unit_of(name):
    """The unit of a vector by the form of its name, as the simulators write them: "V" for
    v(NODE), "A" for i(DEVICE) and DEVICE#branch; nothing for a name of another form."""
    name = name.strip().lower()
    if name.startswith("v(") and name.endswith(")"):
        return "V"
    if (name.startswith("i(") and name.endswith(")")) or name.endswith("#branch"):
        return "A"
    return ""


def scale_title(name):
    """The x axis's title: the scale's name and its unit."""
    lowered = name.strip().lower()
    unit = {"time": "s", "frequency": "Hz", "temp-sweep": "°C", "temp": "°C"}.get(
        lowered, unit_of(name)
    )
    return f"{name} [{unit}]" if unit else name


def value_title(names):
    """The y axis's title for vectors of these names: their units, "[V]", "[A]" or both."""
    units = []
    for name in names:
        unit = unit_of(name)
        if unit and unit not in units:
            units.append(unit)
    return ", ".join(f"[{unit}]" for unit in units) if units else "value"


def axis_titles(names, series, secondary, polar):
    """The titles of the x axis, of the y axis and of the second y axis (empty without
    one) for a chart of the columns `series` and `secondary` over the first; `polar`: they
    are magnitudes and phases."""
    text = [name.decode("utf-8", "replace") for name in names]
    scale = scale_title(text[0]) if text else ""
    if polar:
        return scale, "magnitude [dB]", "phase [deg]"
    return (
        scale,
        value_title(text[column] for column in series),
        value_title(text[column] for column in secondary) if secondary else "",
    )


def split_by_unit(names):
    """The columns over the scale, and those of them drawn on a second y axis: currents
    drawn beside voltages would be a flat line on the voltages' scale."""
    columns = list(range(1, len(names)))
    units = [unit_of(names[column].decode("utf-8", "replace")) for column in columns]
    if "A" not in units or "V" not in units:
        return columns, []
    return (
        [column for column, unit in zip(columns, units) if unit != "A"],
        [column for column, unit in zip(columns, units) if unit == "A"],
    )


def write_import(names, rows):
    handle, import_path = tempfile.mkstemp(prefix="sp_plot-", suffix=".plt")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(b"\t".join(names) + b"\n")
            out.write(b"\n".join(rows))
            out.write(b"\n")
    except OSError:
        os.unlink(import_path)
        raise
    return import_path


class Envelope:
    """The envelope's rows, made on a thread of its own: while Calc imports the sheet, the
    numbers are read a second time for the chart on the other processor."""

    def __init__(self, make):
        self.made = None
        self.failure = None

        def run():
            try:
                self.made = make()
            except Exception as error:  # handed to whoever asks for the rows
                self.failure = error

        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()

    def rows(self):
        self.thread.join()
        if self.failure is not None:
            raise self.failure
        return self.made


def prepare_path(path, capacity, envelope_from=None, envelope_pairs=0, background=False):
    """A dict: "import" the file to import, "temporary" whether the caller removes it,
    "names" the heads, "points" the points in the export, "shown" the rows imported, "mark"
    the decimal mark, "envelope" the rows for the chart when there are more than
    `envelope_from` points (else empty; with `background` an Envelope that makes them),
    "series" the columns the chart draws over the first, "secondary" those it draws on a
    second y axis (a complex vector's phase, currents beside voltages), "logarithmic"
    whether its scale is, "title" the chart's title and "axes" the titles of its x, y and
    second y axis."""
    with open(path, "rb") as export:
        content = export.read()
    head, rows = data_lines(content)
    names = head.split(b"\t") if head else []
    mark = decimal_mark(rows)
    pairs = complex_pairs(names)
    result = {
        "import": path,
        "temporary": False,
        "names": names,
        "points": len(rows),
        "shown": len(rows),
        "mark": mark,
        "envelope": [],
        "logarithmic": False,
        "title": chart_title(path),
    }
    result["series"], result["secondary"] = split_by_unit(names)
    result["axes"] = axis_titles(names, result["series"], result["secondary"], False)
    long = envelope_from is not None and len(rows) > envelope_from
    if not rows or (len(rows) <= capacity and not pairs and not long):
        return result
    if background and long and not pairs:
        width = len(names)
        if len(rows) > capacity:
            shown = reduce_rows(rows, None, capacity, width=width)
            result["import"] = write_import(names, shown)
            result["temporary"] = True
            result["shown"] = len(shown)
        # Begun only now: Python runs one thread at a time, and the import is what it
        # can overlap.
        result["envelope"] = Envelope(
            lambda: envelope(value_columns(rows, width, mark)[0], envelope_pairs)
        )
        return result
    columns, fields = value_columns(rows, len(names), mark)
    if pairs:
        names, rows, columns, result["series"], result["secondary"] = with_polar_columns(
            names, rows, columns, pairs, mark
        )
        result["axes"] = axis_titles(names, result["series"], result["secondary"], True)
        fields = None
        # Each complex vector is drawn as its magnitude in dB, over a logarithmic scale when
        # the scale allows one (a frequency sweep).
        result["logarithmic"] = all(number(field) > 0 for field in columns[0])
        result["names"] = names
    if long:
        result["envelope"] = envelope(columns, envelope_pairs)
    if pairs or len(rows) > capacity:
        shown = reduce_rows(rows, columns, capacity, fields)
        result["import"] = write_import(names, shown)
        result["temporary"] = True
        result["shown"] = len(shown)
    return result


# The envelopes being made, by export path, until chart_rows takes them.
pending = {}


def prepare(url, capacity, envelope_from, envelope_pairs):
    """prepare_path for Basic: file URLs, and a tuple in place of the dict. Whether the chart
    draws an envelope comes at the sixth place; chart_rows gives its rows. The columns on
    a second y axis and the three axis titles come last."""
    path = uno.fileUrlToSystemPath(url)
    pending.pop(path, None)
    result = prepare_path(path, int(capacity), int(envelope_from), int(envelope_pairs), True)
    if result["envelope"]:
        pending[path] = (result["envelope"], int(envelope_pairs))
    return (
        uno.systemPathToFileUrl(result["import"]),
        len(result["names"]),
        result["points"],
        result["shown"],
        result["mark"],
        bool(result["envelope"]),
        tuple(result["series"]),
        result["logarithmic"],
        result["temporary"],
        result["title"],
        tuple(name.decode("utf-8", "replace") for name in result["names"]),
        tuple(result["secondary"]),
        *result["axes"],
    )


def chart_rows(url):
    """The rows of the envelope that prepare began for the export at `url`."""
    path = uno.fileUrlToSystemPath(url)
    made, pairs = pending.pop(path, (None, 4000))
    if made is None:  # the script was loaded anew in between: made again here
        result = prepare_path(path, 1 << 62, 0, pairs)
        if result["temporary"]:
            os.unlink(result["import"])
        made = result["envelope"]
    rows = made.rows() if isinstance(made, Envelope) else made
    return tuple(tuple(row) for row in rows)


g_exportedScripts = (prepare, chart_rows)
