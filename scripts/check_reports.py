#!/usr/bin/env python3
"""Writes every printed report of the example school with bench_print_reports
and checks the PDFs with poppler's pdfinfo (the sheet and the pages) and
pdftotext (the names each report must hold).

    scripts/check_reports.py BENCH_PRINT_REPORTS [OUTPUT_FOLDER]

Exit status 0 when every report is as expected, 1 otherwise, 77 when
pdfinfo or pdftotext is missing (the test is then skipped).
"""

import os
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
    "resumen-profesores": (A4, ["teacher names", "LUNES", "VIERNES"]),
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
    "recuento-preferencias": (A4, ["Recuento de preferencias", "LUNES", "VIERNES"]),
    "horario-asignatura": (A4_LANDSCAPE, ["HORARIO - ", "LUNES", "VIERNES", "group abbreviations"]),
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


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    for tool in ("pdfinfo", "pdftotext"):
        if not shutil.which(tool):
            print(f"{tool} (poppler-utils) is not installed")
            return 77
    bench = sys.argv[1]
    if len(sys.argv) > 2:
        os.makedirs(sys.argv[2], exist_ok=True)
        return check(bench, sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="zw_reports_") as out:
        return check(bench, out)


def check(bench, out):
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    result = subprocess.run([bench, "-o", out], capture_output=True, text=True, env=env)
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
        for wanted in holds:
            for name in names.get(wanted, [wanted]):
                if name not in text:
                    failures.append(f"{report}: {name!r} ({wanted}) is missing")
        print(f"{report:32} {size:12} {pages:4} pages  checked")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
