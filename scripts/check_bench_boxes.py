#!/usr/bin/env python3
"""A bench never waits for a click.

    check_bench_boxes.py BENCH_SCREENS LIMIT_SECONDS

Runs the screens program offscreen on a copy of the example school whose
settings file holds a value out of its range (a backup every half minute),
so that reading the school shows the box that says so: the program must
answer it itself, go on to picture every window and end with status 0,
having pictured the box ("Mensaje-1.png"). A run longer than the limit is
stopped and fails. Everything is made in a scratch folder, removed after.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BACKUP_MINUTES_AT = 94236   # a double in the settings file: 1 to 100000 minutes


def main():
    bench, limit = sys.argv[1], float(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="zw_bench_boxes_") as scratch:
        school = os.path.join(scratch, "escuela")
        os.makedirs(school)
        for name in ("ejemplo.dat", "ejemplo.CFG"):
            shutil.copyfile(os.path.join(SOURCE, "data", "example", name), os.path.join(school, name))
        settings = os.path.join(school, "ejemplo.CFG")
        with open(settings, "r+b") as f:
            f.seek(BACKUP_MINUTES_AT)
            f.write(struct.pack("<d", 0.5))
        out = os.path.join(scratch, "pictures")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        try:
            run = subprocess.run([bench, out, os.path.join(school, "ejemplo.dat")], env=env, cwd=scratch,
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=limit)
        except subprocess.TimeoutExpired:
            print(f"{bench} still ran after {limit:.0f} s: it waits for a click")
            return 1
        text = run.stdout.decode("utf-8", "replace") + run.stderr.decode("utf-8", "replace")
        failures = []
        if run.returncode != 0:
            failures.append(f"exit status {run.returncode}")
        if 'message box 1 "Algunos valores del archivo de configuraci\u00f3n' not in text:
            failures.append("the settings file's box was not answered")
        if not os.path.isfile(os.path.join(out, "Mensaje-1.png")):
            failures.append("no picture of the box (Mensaje-1.png)")
        if not os.path.isfile(os.path.join(out, "MainForm.png")):
            failures.append("the windows after the box were not pictured")
        if failures:
            print("; ".join(failures))
            print(text[-4000:])
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
