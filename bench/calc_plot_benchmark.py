#!/usr/bin/python3
"""Times "plot EXCEL" on the spreadsheet side: from the first automation call to the last,
with LibreOffice not running before, on an export of POINTS points made here.

    bench/calc_plot_benchmark.py [--runs N] [--points 200000,1200000] [--comma]
                                 [--open] [--reference] [--draw] [--envelope-from N]
                                 PROGRAM_DIR [PROGRAM_DIR ...]

For each program folder (one that holds automation/Excel.Application and Quillet.XLS, such as
build/bin) and each size it copies both into a folder of its own, puts the export there as
sp_plot.plt, and makes the plotter's calls through the server as the plotter does: CREATE,
Workbooks, Open, Run("Quillet.XLS!Modul1.Plot_Start"), Visible. LibreOffice gets a profile of
its own, made by one warm-up round, and is ended between rounds, so each round includes its
start. The export is made directly, without the simulator: a scale and two variables, as
with two variables ticked. --open also times Calc's own text import of the same file as a
user gets it by opening the file: LibreOffice started, the file loaded with the text filter,
nothing saved. --reference times soffice --headless --convert-to ods with the text filter,
which saves the sheet as well. --draw then times drawing the chart once (rendered to a PNG
image, as a window would draw it). --envelope-from N plots with a workbook whose chart draws
an envelope only above N points (the macro's threshold), built here from tools/calc.

Prints per folder and size the median, lowest and highest wall time over N rounds (default 3).
"""

import argparse
import hashlib
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CALLS = [
    "CREATE 1 Excel.Application",
    "GET 1 Workbooks",
    None,  # Open, with the workbook's path
    "CALL 1 Run s:Quillet.XLS%21Modul1.Plot_Start",
    "PUT 1 Visible b:1",
]


def make_export(path, points, comma):
    with open(path, "w", encoding="ascii") as out:
        out.write("time\tv(out)\ti(v1)\n")
        chunk = []
        for i in range(points):
            line = f"{i * 1e-9!r}\t{math.sin(i * 1e-3)!r}\t{-1e-3 * math.cos(i * 7e-4)!r}\n"
            chunk.append(line.replace(".", ",") if comma else line)
            if len(chunk) == 10000:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))


def office_processes(marker):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                command = file.read().decode("utf-8", "replace")
        except OSError:
            continue
        if "soffice" in command and marker in command:
            found.append(int(entry))
    return found


def end_office(marker):
    for pid in office_processes(marker):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    while office_processes(marker):
        time.sleep(0.1)


def encode(text):
    safe = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~/-")
    return "".join(chr(b) if b in safe else f"%{b:02X}" for b in text.encode())


def chart_drawing_seconds(cache):
    """Draws the chart of the open workbook once into a PNG image; the seconds it took."""
    import uno

    profile = os.path.join(cache, "korvane", "calc")
    pipe = f"korvane_calc_{os.getuid()}_{hashlib.sha256(os.fsencode(profile)).hexdigest()[:20]}"
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
    desktop = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.frame.Desktop", context)
    components = desktop.getComponents().createEnumeration()
    while components.hasMoreElements():
        document = components.nextElement()
        if hasattr(document, "getSheets") and document.getURL().endswith("/Quillet.XLS"):
            break
    else:
        raise RuntimeError("the workbook is not open")
    page = document.getSheets().getByIndex(0).getDrawPage()
    shape = page.getByIndex(0)
    exporter = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.drawing.GraphicExportFilter", context)
    exporter.setSourceDocument(shape)
    target = os.path.join(cache, "chart.png")
    options = []
    for name, value in (("URL", uno.systemPathToFileUrl(target)), ("MediaType", "image/png")):
        item = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
        item.Name, item.Value = name, value
        options.append(item)
    start = time.monotonic()
    exporter.filter(tuple(options))
    return time.monotonic() - start


def plot_once(folder, environment, draw_times=None):
    server = subprocess.Popen(
        [os.path.join(folder, "automation", "Excel.Application")],
        cwd=folder,
        env=environment,
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        text=True,
    )
    start = time.monotonic()
    for call in CALLS:
        if call is None:
            call = "CALL 2 Open s:" + encode(os.path.join(folder, "Quillet.XLS"))
        server.stdin.write(call + "\n")
        server.stdin.flush()
        reply = server.stdout.readline().strip()
        if not reply.startswith("OK"):
            raise RuntimeError(f"{call}: {reply}")
    elapsed = time.monotonic() - start
    if draw_times is not None:
        draw_times.append(chart_drawing_seconds(environment["XDG_CACHE_HOME"]))
    server.stdin.close()
    server.wait()
    return elapsed


def time_program(program_dir, export, runs, work, draw_times=None):
    folder = os.path.join(work, "program")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "automation"))
    shutil.copy(os.path.join(program_dir, "automation", "Excel.Application"),
                os.path.join(folder, "automation"))
    shutil.copy(os.path.join(program_dir, "Quillet.XLS"), folder)
    os.symlink(export, os.path.join(folder, "sp_plot.plt"))
    cache = os.path.join(work, "cache")
    environment = dict(os.environ, XDG_CACHE_HOME=cache, KORVANE_CALC_HEADLESS="1")
    times = []
    for round_number in range(runs + 1):
        end_office(cache)
        drawn = [] if draw_times is not None else None
        elapsed = plot_once(folder, environment, drawn)
        if round_number > 0:  # the first makes the profile
            times.append(elapsed)
            if drawn:
                draw_times.extend(drawn)
    end_office(cache)
    return times


def time_reference(export, comma, runs, work):
    language = 1031 if comma else 1033
    profile = os.path.join(work, "reference-profile")
    times = []
    for round_number in range(runs + 1):
        start = time.monotonic()
        subprocess.run(
            ["soffice", "--headless", f"-env:UserInstallation=file://{profile}",
             "--infilter=Text - txt - csv (StarCalc):9,34,76,1,," + str(language),
             "--convert-to", "ods", "--outdir", work, export],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )
        if round_number > 0:
            times.append(time.monotonic() - start)
    return times


def time_open(export, comma, runs, work):
    """LibreOffice started and the export opened in it with the text filter, as a user opens
    the file; each round from the start of soffice to the loaded document."""
    import uno

    language = 1031 if comma else 1033
    profile = os.path.join(work, "open-profile")
    pipe = f"korvane_bench_open_{os.getpid()}"
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    times = []
    for round_number in range(runs + 1):
        end_office(profile)
        start = time.monotonic()
        subprocess.Popen(
            ["soffice", "--headless", "--norestore", "--nologo", "--nodefault",
             f"-env:UserInstallation=file://{profile}", f"--accept=pipe,name={pipe};urp;"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        while True:
            try:
                context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
                break
            except Exception:  # not listening yet
                time.sleep(0.05)
        desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)
        options = []
        for name, value in (("FilterName", "Text - txt - csv (StarCalc)"),
                            ("FilterOptions", f"9,34,76,1,,{language}"), ("Hidden", True)):
            item = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
            item.Name, item.Value = name, value
            options.append(item)
        document = desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(export), "_blank", 0, tuple(options))
        if document is None:
            raise RuntimeError("LibreOffice did not open " + export)
        elapsed = time.monotonic() - start
        if round_number > 0:
            times.append(elapsed)
    end_office(profile)
    return times


def variant_workbook(program_dir, envelope_from, work):
    """program_dir's server with a workbook whose chart draws an envelope above
    `envelope_from` points, made from this tree's tools/calc."""
    sources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "calc")
    folder = os.path.join(work, f"envelope-from-{envelope_from}")
    os.makedirs(os.path.join(folder, "automation"), exist_ok=True)
    shutil.copy(os.path.join(program_dir, "automation", "Excel.Application"),
                os.path.join(folder, "automation"))
    with open(os.path.join(sources, "Modul1.bas"), encoding="utf-8") as module:
        text = module.read()
    marker = "Private Const kEnvelopeFrom = "
    start = text.index(marker) + len(marker)
    text = text[:start] + str(envelope_from) + text[text.index("\n", start):]
    module_path = os.path.join(folder, "Modul1.bas")
    with open(module_path, "w", encoding="utf-8") as module:
        module.write(text)
    subprocess.run([sys.executable, os.path.join(sources, "make_workbook.py"), module_path,
                    os.path.join(sources, "sheet_rows.py"),
                    os.path.join(folder, "Quillet.XLS")], check=True)
    return folder


def report(label, times):
    print(f"{label:60s} median {statistics.median(times):6.1f} s   "
          f"min {min(times):6.1f} s   max {max(times):6.1f} s", flush=True)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--points", default="200000,1200000")
    parser.add_argument("--comma", action="store_true")
    parser.add_argument("--reference", action="store_true")
    parser.add_argument("--open", action="store_true")
    parser.add_argument("--draw", action="store_true")
    parser.add_argument("--envelope-from", type=int)
    parser.add_argument("program_dirs", nargs="+")
    arguments = parser.parse_args(argv[1:])
    with tempfile.TemporaryDirectory(prefix="korvane-calc-bench-") as work:
        program_dirs = [os.path.abspath(folder) for folder in arguments.program_dirs]
        labels = list(arguments.program_dirs)
        if arguments.envelope_from is not None:
            program_dirs = [variant_workbook(folder, arguments.envelope_from, work)
                            for folder in program_dirs]
            labels = [f"{label} (envelope above {arguments.envelope_from})" for label in labels]
        for points in (int(text) for text in arguments.points.split(",")):
            export = os.path.join(work, f"export-{points}.plt")
            make_export(export, points, arguments.comma)
            if arguments.open:
                times = time_open(export, arguments.comma, arguments.runs, work)
                report(f"Calc opens the export: {points} points", times)
            for program_dir, label in zip(program_dirs, labels):
                drawn = [] if arguments.draw else None
                times = time_program(program_dir, export, arguments.runs, work, drawn)
                report(f"{label}: {points} points", times)
                if drawn:
                    report(f"{label}: {points} points, drawing the chart", drawn)
            if arguments.reference:
                times = time_reference(export, arguments.comma, arguments.runs, work)
                report(f"soffice --convert-to ods: {points} points", times)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
