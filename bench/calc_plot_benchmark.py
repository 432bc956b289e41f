#!/usr/bin/python3
"""Times "plot EXCEL" on the spreadsheet side: from the first automation call to the last,
with LibreOffice not running before, on an export of POINTS points made here.

    bench/calc_plot_benchmark.py [--runs N] [--points 200000,1200000] [--comma]
                                 [--reference] PROGRAM_DIR [PROGRAM_DIR ...]

For each program folder (one that holds automation/Excel.Application and Quillet.XLS, such as
build/bin) and each size it copies both into a folder of its own, puts the export there as
sp_plot.plt, and makes the plotter's calls through the server as the plotter does: CREATE,
Workbooks, Open, Run("Quillet.XLS!Modul1.Plot_Start"), Visible. LibreOffice gets a profile of
its own, made by one warm-up round, and is ended between rounds, so each round includes its
start. The export is made directly, without the simulator: a scale and two variables, as
with two variables ticked. --reference also times LibreOffice's own import of the same file:
soffice --headless --convert-to ods with the text filter.

Prints per folder and size the median, lowest and highest wall time over N rounds (default 3).
"""

import argparse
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


def plot_once(folder, environment):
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
    server.stdin.close()
    server.wait()
    return elapsed


def time_program(program_dir, export, runs, work):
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
        elapsed = plot_once(folder, environment)
        if round_number > 0:  # the first makes the profile
            times.append(elapsed)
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


def report(label, times):
    print(f"{label:60s} median {statistics.median(times):6.1f} s   "
          f"min {min(times):6.1f} s   max {max(times):6.1f} s", flush=True)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--points", default="200000,1200000")
    parser.add_argument("--comma", action="store_true")
    parser.add_argument("--reference", action="store_true")
    parser.add_argument("program_dirs", nargs="+")
    arguments = parser.parse_args(argv[1:])
    with tempfile.TemporaryDirectory(prefix="korvane-calc-bench-") as work:
        for points in (int(text) for text in arguments.points.split(",")):
            export = os.path.join(work, f"export-{points}.plt")
            make_export(export, points, arguments.comma)
            for program_dir in arguments.program_dirs:
                times = time_program(os.path.abspath(program_dir), export, arguments.runs, work)
                report(f"{program_dir}: {points} points", times)
            if arguments.reference:
                times = time_reference(export, arguments.comma, arguments.runs, work)
                report(f"soffice --convert-to ods: {points} points", times)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
