#!/usr/bin/env python3
"""Writes every printed report of a school with bench_print_reports and
checks the PDFs with poppler's pdfinfo (the sheet and the pages) and
pdftotext (the names each report must hold, and in the weekly timetables of
teachers, groups and rooms every placed session in its day and period, no
cell repeating a line).

    scripts/check_reports.py BENCH_PRINT_REPORTS [OUTPUT_FOLDER]
                             [--input SCHOOL.dat] [--timetables-only]

Without --input the school is the example school. --timetables-only checks
the weekly timetables alone (the other reports' expected texts are the
example school's).

Exit status 0 when every report is as expected, 1 otherwise, 77 when
pdfinfo or pdftotext is missing (the test is then skipped).
"""

import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

A4 = "595 x 842"
A4_LANDSCAPE = "842 x 595"
A3_LANDSCAPE = "1191 x 842"

# Report: (sheet, what its text must hold: "teacher names", "teacher
# abbreviations", ... or literal texts).
REPORTS = {
    "horarios-profesores": (A4, ["teacher names"]),
    "horarios-grupos": (A4, ["group abbreviations"]),
    "horarios-aulas": (A4, ["room abbreviations"]),
    "resumen-profesores": (A4, ["teacher names", "Lunes", "Viernes"]),
    "resumen-grupos": (A4, ["group abbreviations", "HORARIO x GRUPO"]),
    "resumen-aulas": (A4, ["room abbreviations"]),
    "lista-nombres-asignaturas": (A4, ["Lista de nombres de asignaturas", "Biología y Geología"]),
    "lista-asignaturas": (A4, ["Lista de asignaturas", "Aula1", "teacher abbreviations"]),
    "lista-asignaturas-A3": (A3_LANDSCAPE, ["Lista de asignaturas", "NivelCFlex", "ConexFlex"]),
    "lista-profesores": (A4, ["Lista de profesores", "teacher names"]),
    "lista-grupos": (A4_LANDSCAPE, ["Lista de grupos", "group abbreviations"]),
    "lista-aulas": (A4, ["Lista de aulas", "room abbreviations"]),
    "lista-asignaturas-profesores": (A4_LANDSCAPE, ["Lista de asignaturas de profesores"]),
    "conexiones": (A4, ["Conexiones", "Conexión nº:", "Conexión flexible nº:", "FRA1", "ConFlex"]),
    "estructura-profesores": (A4_LANDSCAPE, ["Lista de profesores", "teacher names", "SesionesCon",
                                             "Lengua Castellana y Literatura"]),
    "estructura-grupos": (A4_LANDSCAPE, ["Lista de grupos", "group abbreviations", "teacher abbreviations"]),
    "estructura-aulas": (A4_LANDSCAPE, ["Lista de aulas", "room abbreviations"]),
    "cuadro-cruzado": (A4, ["Cuadro de asignaturas por profesor y grupo", "teacher abbreviations",
                            "group abbreviations"]),
    "recuento-preferencias": (A4, ["Recuento de preferencias", "Lunes", "Viernes"]),
    "horario-asignatura": (A4_LANDSCAPE, ["HORARIO - ", "Lunes", "Viernes", "group abbreviations"]),
    "sesiones-colocadas": (A4, ["Sesiones colocadas", "teacher abbreviations", "Reasig"]),
    "informe-profesores": (A4_LANDSCAPE, ["Informe de horarios de profesores", "teacher abbreviations",
                                          "SinPoner"]),
    "disponibilidad-profesores": (A4_LANDSCAPE, ["Disponibilidad de horas de profesores",
                                                 "teacher abbreviations"]),
    "disponibilidad-aulas": (A4_LANDSCAPE, ["Disponibilidad de horas de aulas", "room abbreviations"]),
}


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def info(pdf):
    size, pages = None, 0
    for line in run(["pdfinfo", pdf]).splitlines():
        if line.startswith("Pages:"):
            pages = int(line.split(":", 1)[1])
        if line.startswith("Page size:"):
            size = line.split(":", 1)[1].strip().split(" pts")[0]
    return size, pages


# The weekly timetables and the kind of resource each prints.
TIMETABLES = {"horarios-profesores": "teacher", "horarios-grupos": "group", "horarios-aulas": "room"}

WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>')


def page_words(pdf):
    """The words of each page: (xMin, yMin, xMax, yMax, text), in points."""
    pages = []
    for page in run(["pdftotext", "-bbox", pdf, "-"]).split("<page ")[1:]:
        pages.append([(float(a), float(b), float(c), float(d), html.unescape(t))
                      for a, b, c, d, t in WORD.findall(page)])
    return pages


def same_line(a, b, tolerance=2.0):
    return abs(a[1] - b[1]) <= tolerance


def group_tops(words, tolerance):
    """Words grouped into text lines by their tops."""
    out = []
    for w in sorted(words, key=lambda w: w[1]):
        if out and w[1] - out[-1][0][1] <= tolerance:
            out[-1].append(w)
        else:
            out.append([w])
    return out


def stacked_headings(pdf):
    """The headings printed on two lines (a column heading broken where its
    column is narrow), each joined back into one word: a word and the word
    just below it that starts at the same x."""
    joined = set()
    for words in page_words(pdf):
        for a in words:
            height = a[3] - a[1]
            for b in words:
                if abs(a[0] - b[0]) <= 1.5 and 0 < b[1] - a[1] <= 1.6 * height:
                    joined.add(a[4] + b[4])
    return joined


def lines_of(words):
    """The text lines of a cell, each line's words joined left to right by a
    blank."""
    return [" ".join(w[4] for w in sorted(line, key=lambda w: w[0])) for line in group_tops(words, 3.0)]


def read_timetable_lines(path):
    """The days, each kind's shown periods and, per timetable (kind,
    abbreviation), the lines each (day, period) must show."""
    days, periods, expected = [], {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "days":
                days = parts[1:]
            elif parts[0] == "periods":
                periods[parts[1]] = (int(parts[2]), int(parts[3]))
            elif len(parts) == 5:
                kind, abbreviation, day, period, text = parts
                cells = expected.setdefault((kind, abbreviation), {})
                cells.setdefault((int(day), int(period)), set()).add(" ".join(text.split()))
    return days, periods, expected


def printed_timetables(pdf, kind, abbreviations, days, first, last, failures, report):
    """Every timetable of the PDF: abbreviation -> {(day, period): [lines]}.
    A timetable is found by its header's number ("Nº n") and abbreviation;
    its grid by the row of day names, whose words start the day columns, and
    the period labels left of them, whose tops start the rows."""
    found = {}
    for number, words in enumerate(page_words(pdf), 1):
        headers = sorted((w for w in words if w[4] == "Nº"), key=lambda w: w[1])
        for i, h in enumerate(headers):
            bottom = headers[i + 1][1] if i + 1 < len(headers) else 1e9
            after = sorted((w for w in words if same_line(w, h) and w[0] > h[2]), key=lambda w: w[0])[1:]
            parts, name = [], None
            for j, w in enumerate(after):
                if j and w[0] - after[j - 1][2] > 12:
                    break
                parts.append(w[4])
                if " ".join(parts) in abbreviations:
                    name = " ".join(parts)
            if name is None:
                failures.append(f"{report}: page {number}: a timetable whose header names no {kind}")
                continue
            region = [w for w in words if h[1] < w[1] < bottom - 1]
            starts = [w for w in region if w[4] == days[0].split()[0]]
            if not starts:
                failures.append(f"{report}: {name}: no row of day names")
                continue
            start = min(starts, key=lambda w: w[1])
            columns = sorted((w for w in region if same_line(w, start) and w[0] >= start[0]), key=lambda w: w[0])
            if len(columns) != len(days):
                failures.append(f"{report}: {name}: {len(columns)} day columns, expected {len(days)}")
                continue
            lefts = [w[0] - 2 for w in columns]
            body = [w for w in region if w[1] > start[3] - 1]
            labels = sorted({round(line[0][1], 1) for line in group_tops([w for w in body if w[2] < lefts[0]], 2.0)})
            if len(labels) != last - first + 1:
                failures.append(f"{report}: {name}: {len(labels)} period labels, expected {last - first + 1}")
                continue
            cells = {}
            for w in body:
                if w[0] < lefts[0]:
                    continue
                day = max(d for d in range(len(lefts)) if lefts[d] <= w[0])
                rows = [k for k, top in enumerate(labels) if top <= w[1] + 1.5]
                if rows:
                    cells.setdefault((day, first + rows[-1]), []).append(w)
            found[name] = {cell: lines_of(ws) for cell, ws in cells.items()}
    return found


def check_timetables(out, failures):
    """Every placed session of every teacher, group and room in its day and
    period of its printed weekly timetable (or in the box of its lesson that
    an earlier period of the same lesson starts), and no cell repeating a
    line. Returns the summary lines."""
    days, periods, expected = read_timetable_lines(os.path.join(out, "timetable-lines.txt"))
    summary = []
    for report, kind in TIMETABLES.items():
        pdf = os.path.join(out, report + ".pdf")
        if not os.path.exists(pdf) or kind not in periods:
            continue
        first, last = periods[kind]
        wanted = {abbreviation: cells for (k, abbreviation), cells in expected.items() if k == kind}
        printed = printed_timetables(pdf, kind, set(wanted), days, first, last, failures, report)
        missing, repeated, total = [], [], 0
        for abbreviation, cells in sorted(wanted.items()):
            shown = printed.get(abbreviation)
            if shown is None:
                failures.append(f"{report}: the timetable of {abbreviation} is not printed")
                continue
            for (day, period), lines in sorted(cells.items()):
                for line in sorted(lines):
                    total += 1
                    # A lesson over several periods prints once, in one box
                    # from its first period down.
                    run = [period]
                    for step in (-1, 1):
                        p = period + step
                        while line in cells.get((day, p), set()):
                            run.append(p)
                            p += step
                    if not any(line in shown.get((day, p), []) for p in run):
                        missing.append(f"{abbreviation} day {day} period {period}: {line!r}")
        for abbreviation, shown in printed.items():
            for (day, period), lines in shown.items():
                for line in set(lines):
                    if lines.count(line) > 1 and line in wanted.get(abbreviation, {}).get((day, period), set()):
                        repeated.append(f"{abbreviation} day {day} period {period}: {line!r} {lines.count(line)} times")
        summary.append(f"{report:32} {total:6} session lines, {len(missing)} missing, {len(repeated)} repeated")
        for what, items in (("missing", missing), ("repeated", repeated)):
            for item in items[:20]:
                failures.append(f"{report}: {what}: {item}")
            if len(items) > 20:
                failures.append(f"{report}: {len(items) - 20} more {what}")
    return summary


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    school, only_timetables = None, "--timetables-only" in sys.argv
    if "--input" in sys.argv:
        i = sys.argv.index("--input")
        if i + 1 >= len(sys.argv):
            print(__doc__)
            return 2
        school = sys.argv[i + 1]
        args.remove(school)
    if not args:
        print(__doc__)
        return 2
    for tool in ("pdfinfo", "pdftotext"):
        if not shutil.which(tool):
            print(f"{tool} (poppler-utils) is not installed")
            return 77
    bench = args[0]
    if len(args) > 1:
        os.makedirs(args[1], exist_ok=True)
        return check(bench, args[1], school, only_timetables)
    with tempfile.TemporaryDirectory(prefix="zw_reports_") as out:
        return check(bench, out, school, only_timetables)


def check(bench, out, school=None, only_timetables=False):
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    result = subprocess.run([bench, "-o", out] + ([school] if school else []), capture_output=True, text=True,
                            env=env)
    print(result.stdout)
    if result.returncode != 0:
        print(result.stderr)
        print(f"{bench} failed with status {result.returncode}")
        return 1

    names = {"teacher names": [], "teacher abbreviations": [], "group abbreviations": [],
             "room abbreviations": []}
    with open(os.path.join(out, "names.txt"), encoding="utf-8") as f:
        for line in f:
            kind, abbreviation, name = line.rstrip("\n").split("\t")
            if abbreviation == "*":
                continue
            if kind == "teacher":
                names["teacher names"].append(name)
                names["teacher abbreviations"].append(abbreviation)
            else:
                names[kind + " abbreviations"].append(abbreviation)

    failures = []
    for report, (sheet, holds) in REPORTS.items():
        if only_timetables and report not in TIMETABLES:
            continue
        pdf = os.path.join(out, report + ".pdf")
        if not os.path.exists(pdf):
            failures.append(f"{report}: no PDF")
            continue
        size, pages = info(pdf)
        if size != sheet:
            failures.append(f"{report}: sheet {size}, expected {sheet}")
        if pages < 1:
            failures.append(f"{report}: no pages")
        text = run(["pdftotext", "-layout", pdf, "-"])
        stacked = None
        for wanted in holds:
            for name in names.get(wanted, [wanted]):
                if name in text:
                    continue
                if stacked is None:
                    stacked = stacked_headings(pdf)
                if name not in stacked:
                    failures.append(f"{report}: {name!r} ({wanted}) is missing")
        print(f"{report:32} {size:12} {pages:4} pages  checked")
    for line in check_timetables(out, failures):
        print(line)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
