#!/usr/bin/python3
"""Shows what the plotting workbook holds in the LibreOffice instance of the automation
server "Excel.Application", for the tests.

    inspect_workbook.py SERVER WORKBOOK-NAME      the first sheet and its charts
    inspect_workbook.py SERVER WORKBOOK-NAME --data      the same for the first row only,
                                                  then `data V1 V2 ...` for every row below
    inspect_workbook.py SERVER WORKBOOK-NAME --data SHEET   so for the sheet named SHEET
    inspect_workbook.py SERVER --terminate        ends the instance
    inspect_workbook.py SERVER --documents PIPE   `document URL` for each document open in
                                                  the instance that listens on pipe PIPE

Output, one item a line, fields separated by a tab: `cell ROW COLUMN TEXT VALUE` for every
non-empty cell (VALUE as Python's repr of the number), `chart NAME DIAGRAM-TYPE SERIES`
for every chart followed by `title NAME TEXT`, `axis NAME 0|1` (1: a logarithmic x axis),
`source NAME SHEET...` (the sheets its data comes from),
`xaxis NAME CROSSING LABELS MIN MAX AUTO FORMAT` (where it crosses the y axis and where its
labels stand, as the names of ChartAxisPosition and ChartAxisLabelPosition; AUTO 1 when
either end is chosen by the chart; FORMAT the labels' number format code, or "source"),
`yaxis NAME CROSSING LABELS FORMAT`, `titles NAME X Y SECOND-Y` (empty where an axis has
none), `series NAME LABEL AXIS` for each series (AXIS 1: the second y axis), and
`place NAME LEFT TOP WIDTH` (in 1/100 mm), `right X` for the right edge of the last column of
the run of heads in the first row, `view X` for the left edge of the first column the window
shows when the sheet is the one shown, `wrapped 0 COLUMN WIDTH HEIGHT` for each cell of the
first row whose text is wrapped, with its column's width and the row's height,
`sheet NAME` for every sheet, `visible 0|1` for the workbook's window and `modified 0|1` for
its modified flag.
Values are Python's repr of the number, which reads back to the same double. Exit 3 when no instance
answers or the workbook is not open.
"""

import faulthandler
import importlib.machinery
import importlib.util
import os
import sys
import urllib.parse


def load_server(path):
    # No byte-code cache beside the server: run by root on an installed package, it would
    # land among the package's files.
    sys.dont_write_bytecode = True
    loader = importlib.machinery.SourceFileLoader("calc_server", path)
    spec = importlib.util.spec_from_loader("calc_server", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def connect(server, pipe=None):
    import uno

    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local
    )
    pipe = pipe or server.pipe_name(server.profile_dir())
    context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
    return context.ServiceManager.createInstanceWithContext(
        "com.sun.star.frame.Desktop", context
    )


def find(desktop, name):
    components = desktop.getComponents().createEnumeration()
    while components.hasMoreElements():
        component = components.nextElement()
        if not hasattr(component, "getSheets"):
            continue
        title = urllib.parse.unquote(component.getURL().rsplit("/", 1)[-1])
        if title == name:
            return component
    return None


def show(document, mode=None, sheet_name=None):
    sheets = document.getSheets()
    sheet = sheets.getByName(sheet_name) if sheet_name else sheets.getByIndex(0)
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    last = cursor.getRangeAddress()
    for row in range(1 if mode else last.EndRow + 1):
        for column in range(last.EndColumn + 1):
            cell = sheet.getCellByPosition(column, row)
            text = cell.getString()
            if text:
                print(f"cell\t{row}\t{column}\t{text}\t{cell.getValue()!r}")
    if mode and last.EndRow >= 1:
        # Whole columns at once: cell by cell, a million rows would take minutes.
        rows = sheet.getCellRangeByPosition(0, 1, last.EndColumn, last.EndRow).getDataArray()
        for values in rows:
            print("data\t" + "\t".join(repr(value) for value in values))
    charts = sheet.getCharts()
    for name in charts.getElementNames():
        chart = charts.getByName(name).getEmbeddedObject()
        series = chart.getFirstDiagram().getCoordinateSystems()[0].getChartTypes()[0]
        print(f"chart\t{name}\t{chart.getDiagram().getDiagramType()}"
              f"\t{len(series.getDataSeries())}")
        title = chart.getTitle().String if chart.HasMainTitle else ""
        print(f"title\t{name}\t{title}")
        print(f"axis\t{name}\t{int(bool(chart.getDiagram().getXAxis().Logarithmic))}")
        ranges = charts.getByName(name).getRanges()
        sources = sorted({sheets.getByIndex(place.Sheet).getName() for place in ranges})
        print(f"source\t{name}\t" + "\t".join(sources))
        show_axes(name, chart, series)
    page = sheet.getDrawPage()
    for index in range(page.getCount()):
        shape = page.getByIndex(index)
        if shape.supportsService("com.sun.star.drawing.OLE2Shape"):
            print(f"place\t{shape.PersistName}\t{shape.Position.X}\t{shape.Position.Y}"
                  f"\t{shape.Size.Width}")
    heads = 0
    while sheet.getCellByPosition(heads, 0).getString():
        heads += 1
    column = sheet.getColumns().getByIndex(max(heads - 1, 0))
    print(f"right\t{column.Position.X + column.Width}")
    columns = sheet.getColumns()
    controller = document.getCurrentController()
    if controller.getActiveSheet().getName() == sheet.getName():
        first = controller.getFirstVisibleColumn()
        print(f"view\t{columns.getByIndex(first).Position.X}")
    for column in range(last.EndColumn + 1):
        cell = sheet.getCellByPosition(column, 0)
        if cell.IsTextWrapped:
            print(f"wrapped\t0\t{column}\t{columns.getByIndex(column).Width}"
                  f"\t{sheet.getRows().getByIndex(0).Height}")
    for name in sheets.getElementNames():
        print(f"sheet\t{name}")
    window = document.getCurrentController().getFrame().getContainerWindow()
    print(f"visible\t{int(window.isVisible())}")
    print(f"modified\t{int(document.isModified())}")


def axis_format(chart, axis):
    """The format code of an axis's labels; "source" when they take the cells' format."""
    if axis.LinkNumberFormatToSource:
        return "source"
    return chart.getNumberFormats().getByKey(axis.NumberFormat).FormatString


def show_axes(name, chart, chart_type):
    diagram = chart.getDiagram()
    x = diagram.getXAxis()
    y = diagram.getYAxis()
    print(f"xaxis\t{name}\t{x.CrossoverPosition.value}\t{x.LabelPosition.value}"
          f"\t{x.Min!r}\t{x.Max!r}\t{int(x.AutoMin or x.AutoMax)}\t{axis_format(chart, x)}")
    print(f"yaxis\t{name}\t{y.CrossoverPosition.value}\t{y.LabelPosition.value}"
          f"\t{axis_format(chart, y)}")
    titles = [
        diagram.getXAxisTitle().String if diagram.HasXAxisTitle else "",
        diagram.getYAxisTitle().String if diagram.HasYAxisTitle else "",
        diagram.getSecondYAxisTitle().String
        if diagram.HasSecondaryYAxis and diagram.HasSecondaryYAxisTitle
        else "",
    ]
    print(f"titles\t{name}\t" + "\t".join(titles))
    for series in chart_type.getDataSeries():
        label = ""
        for sequence in series.getDataSequences():
            if sequence.getValues().Role == "values-y" and sequence.getLabel() is not None:
                label = "".join(str(part) for part in sequence.getLabel().getData())
        print(f"series\t{name}\t{label}\t{series.AttachedAxisIndex}")


def main(argv):
    mode = argv[3] if len(argv) in (4, 5) and argv[2] != "--documents" else None
    sheet_name = argv[4] if len(argv) == 5 else None
    if (
        len(argv) not in (3, 4, 5)
        or mode not in (None, "--data")
        or (argv[2] == "--documents") != (len(argv) == 4 and mode is None)
    ):
        print(__doc__, file=sys.stderr)
        return 2
    server = load_server(argv[1])
    try:
        desktop = connect(server, argv[3] if argv[2] == "--documents" else None)
    except Exception as error:  # NoConnectException: no instance
        print(f"no LibreOffice instance: {error}", file=sys.stderr)
        return 3
    if argv[2] == "--terminate":
        try:
            desktop.terminate()
        except Exception:  # the bridge goes down with the instance
            pass
        return 0
    if argv[2] == "--documents":
        components = desktop.getComponents().createEnumeration()
        while components.hasMoreElements():
            component = components.nextElement()
            url = component.getURL() if hasattr(component, "getURL") else ""
            print(f"document\t{url}")
        return 0
    document = find(desktop, argv[2])
    if document is None:
        print(f"{argv[2]} is not open", file=sys.stderr)
        return 3
    show(document, mode, sheet_name)
    return 0


if __name__ == "__main__":
    # A crash of the bridge shows where it happened, not just a signal.
    faulthandler.enable()
    status = main(sys.argv)
    sys.stdout.flush()
    sys.stderr.flush()
    # The bridge's own teardown at interpreter exit can crash while LibreOffice is still busy
    # with the window it was shown: everything this script has to say is said by now.
    os._exit(status)
