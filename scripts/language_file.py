#!/usr/bin/env python3
"""Writes data/start/Castellano.IDI, the Spanish language file the program
ships, from the program's own look-ups.

    scripts/language_file.py            write the file
    scripts/language_file.py --check    say what is missing or stale, change nothing
    scripts/language_file.py --no-forms write it keeping the forms' sections as
                                        they are (no build needed)

A message is looked up in the code by its key and its Spanish default, both
string literals, one after the other: `Translate("SAtencion", "Atención")`,
`MessageText(host, "SNoHayAsig", "No hay ...")` (a key of any name in
these calls), or a table row such as `{"SObl", "Obligatoria", 2}`. A message key is "S" followed by a capital
letter or digit and at least one lower-case letter (all-capital names are
table columns), or, in capitals, "S" followed by its own default
("SADVERTENCIAS", "ADVERTENCIAS"). `TranslateSection("Datos", "LDeparProf",
"Departamento:")` names its section. Every such pair of the program's folders
(tests and bench programs aside) goes to the file: the messages fill the
section "Otros" whole, the other look-ups join their forms' sections.

The forms' sections hold the designed captions of the forms' components
(shell/ui/named_widgets.h), which only the running windows know: the screens
program makes every window and lists them (`bench_screens --captions FILE`).
The script builds and runs it in the build folder ($ZW_BUILD_DIR, else
build/test); without a build it keeps the forms' sections as they are and
says so. `--screens PROGRAM` names the screens program to run instead, and
`--forms FILE` a list it already wrote.

The file is Windows-1252 text, one key a line, sections and keys in
alphabetical order and nothing else that changes between runs, so that two
branches that add keys and write it again merge line by line. When a merge
conflicts in it all the same, run the script on the merged code: it writes
the file whole again, conflict markers and all gone.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGET = os.path.join("data", "start", "Castellano.IDI")
COMMAND = "scripts/language_file.py"
MESSAGE_SECTION = "Otros"
SKIPPED_FOLDERS = {"tests", "bench", "data", "scripts", "cmake", "tools"}
HEADER = (
    "; Zentawin: the interface texts in Spanish (Castellano).\n"
    "; Made from the program's look-ups by " + COMMAND + "; run it again\n"
    "; after adding or changing a text, and keep the order it writes.\n"
)

TOKEN = re.compile(
    r'//[^\n]*'
    r'|/\*.*?\*/'
    r'|(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)"'
    r'|(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"'
    r"|'(?:[^'\\\n]|\\.)*'"
    r'|[A-Za-z_][A-Za-z0-9_]*'
    r'|\s+'
    r'|.',
    re.S)
KEY = re.compile(r"S[A-Z0-9][A-Za-z0-9_]*")
IDENTIFIER = re.compile(r"[A-Za-z][A-Za-z0-9_]*")
# The look-up calls and the argument that holds their key.
KEY_ARGUMENT = {"Translate": 0, "tr": 0, "MessageText": 1, "FormattedMessage": 1, "LookUp": 1}


class Literal:
    """A string literal of the source (adjacent literals joined)."""

    def __init__(self, data, line):
        self.data = data      # the bytes the program sees
        self.line = line


def unescape(body):
    """The bytes of a C++ string literal's body (UTF-8 source)."""
    out = bytearray()
    i = 0
    simple = {"n": 10, "t": 9, "r": 13, "a": 7, "b": 8, "f": 12, "v": 11,
              "\\": 92, "'": 39, '"': 34, "?": 63}
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        e = body[i + 1]
        if e in simple:
            out.append(simple[e])
            i += 2
        elif e == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "01234567":
            j = i + 1
            while j < len(body) and j < i + 4 and body[j] in "01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        elif e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(body[i + 2:i + 2 + n], 16)).encode("utf-8")
            i += 2 + n
        else:
            out += e.encode("utf-8")
            i += 2
    return bytes(out)


def tokens(text):
    """The tokens of a source file, comments and blanks left out, adjacent
    string literals joined into one Literal."""
    out = []
    line = 1
    for m in TOKEN.finditer(text):
        t = m.group(0)
        start_line = line
        line += t.count("\n")
        if t.startswith("//") or t.startswith("/*") or t.isspace():
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"', t)
        if t.endswith('"') and (raw or re.match(r'(?:u8|u|U|L)?"', t)):
            if raw:
                body = t[t.index('(') + 1:t.rindex(')')]
                data = body.encode("utf-8")
            else:
                data = unescape(t[t.index('"') + 1:-1])
            if out and isinstance(out[-1], Literal):
                out[-1].data += data
            else:
                out.append(Literal(data, start_line))
            continue
        out.append(t)
    return out


def source_files():
    for top in sorted(os.listdir(ROOT)):
        path = os.path.join(ROOT, top)
        if top.startswith(".") or top.startswith("build") or top in SKIPPED_FOLDERS or not os.path.isdir(path):
            continue
        for folder, subfolders, names in os.walk(path):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(folder, name)


def is_message_key(key, default):
    if not KEY.fullmatch(key) or KEY.fullmatch(default):
        return False
    return bool(re.search("[a-z]", key)) or default.upper() == key[1:]


def lookups(errors):
    """{(section, key): {default: [places]}} of every look-up in the code."""
    found = defaultdict(lambda: defaultdict(list))
    for path in source_files():
        rel = os.path.relpath(path, ROOT)
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            toks = tokens(f.read())
        used = set()

        def text(i):
            try:
                return toks[i].data.decode("utf-8")
            except UnicodeDecodeError:
                errors.append(f"{rel}:{toks[i].line}: the text {toks[i].data!r} is not UTF-8 "
                              "(write the letter itself, not its Windows-1252 byte)")
                return None

        def lit(i):
            return 0 <= i < len(toks) and isinstance(toks[i], Literal)

        for i, t in enumerate(toks):
            # TranslateSection("Section", "Key", "Default")
            if t == "TranslateSection" and i + 6 < len(toks) and toks[i + 1] == "(" and lit(i + 2) \
                    and toks[i + 3] == "," and lit(i + 4) and toks[i + 5] == "," and lit(i + 6):
                section, key, default = text(i + 2), text(i + 4), text(i + 6)
                used.update((i + 2, i + 4, i + 6))
                if None not in (section, key, default) and default:
                    found[(section, key)][default].append(f"{rel}:{toks[i + 2].line}")
        # Calls that look a message up whatever its key: the argument that
        # holds the key, the default following it.
        stack = []   # [call name, argument index] of each open parenthesis
        for i, t in enumerate(toks):
            if t == "(":
                stack.append([toks[i - 1] if i > 0 and isinstance(toks[i - 1], str) else "", 0])
            elif t == ")":
                if stack:
                    stack.pop()
            elif t == "," and stack:
                stack[-1][1] += 1
            elif lit(i) and i not in used and stack and i + 2 < len(toks) and toks[i + 1] == "," and lit(i + 2):
                name, arg = stack[-1]
                if KEY_ARGUMENT.get(name) != arg:
                    continue
                key, default = text(i), text(i + 2)
                if key is None or default is None or not default or not IDENTIFIER.fullmatch(key):
                    continue
                used.update((i, i + 2))
                found[(MESSAGE_SECTION, key)][default].append(f"{rel}:{toks[i].line}")
        for i, t in enumerate(toks):
            if i in used or not lit(i) or not (i + 2 < len(toks) and toks[i + 1] == "," and lit(i + 2)):
                continue
            key = toks[i].data.decode("utf-8", "replace")
            default_bytes = toks[i + 2].data
            if not KEY.fullmatch(key):
                continue
            default = text(i + 2)
            if default is None or not default or not is_message_key(key, default):
                continue
            found[(MESSAGE_SECTION, key)][default].append(f"{rel}:{toks[i].line}")
    return found


def choose(section, key, defaults, notes):
    """One text for a key looked up with several defaults: the one used most,
    then the first in alphabetical order."""
    ranked = sorted(defaults.items(), key=lambda kv: (-len(kv[1]), kv[0]))
    if len(ranked) > 1:
        places = "; ".join(f"{d!r} at {', '.join(p)}" for d, p in ranked)
        notes.append(f"[{section}] {key} has {len(ranked)} defaults, the file keeps {ranked[0][0]!r}: {places}")
    return ranked[0][0]


def file_value(text):
    """A text as an INI value: line breaks as backslash-n, quoted when blanks
    around it or a pair of quotes would be lost on reading."""
    text = text.replace("\r\n", "\\n").replace("\n", "\\n").replace("\r", "\\n")
    if text != text.strip(" \t") or (len(text) >= 2 and text[0] == text[-1] and text[0] in "'\""):
        text = '"' + text + '"'
    return text


def read_value(raw):
    value = raw.strip(" \t")
    if len(value) >= 2 and value[0] == value[-1] and value[0] in "'\"":
        value = value[1:-1]
    return value


def parse_ini(data):
    """{section: {key: value}} of an INI file's text, first of each name kept
    (names compared without regard to case)."""
    sections = {}
    current = None
    for line in data.splitlines():
        s = line.strip()
        if not s or s.startswith(";"):
            continue
        if s.startswith("[") and s.endswith("]"):
            name = s[1:-1].strip()
            current = next((n for n in sections if n.lower() == name.lower()), None)
            if current is None:
                current = name
                sections[current] = {}
            continue
        if current is None or "=" not in s:
            continue
        key, _, value = line.partition("=")
        key = key.strip()
        if not any(k.lower() == key.lower() for k in sections[current]):
            sections[current][key] = read_value(value)
    return sections


def order(name):
    return (name.lower(), name)


def build(current, forms, notes, errors):
    """The file's text from the look-ups, keeping the non-message keys of
    `forms` (the forms' captions)."""
    sections = defaultdict(dict)
    for section, keys in forms.items():
        if section.lower() == MESSAGE_SECTION.lower():
            continue
        for key, value in keys.items():
            sections[section][key] = value
    for (section, key), defaults in lookups(errors).items():
        # A code look-up wins over a caption of the same name.
        name = next((n for n in sections if n.lower() == section.lower()), section)
        for existing in [k for k in sections[name] if k.lower() == key.lower()]:
            del sections[name][existing]
        sections[name][key] = choose(section, key, defaults, notes)
    lines = [HEADER.rstrip("\n")]
    for section in sorted(sections, key=order):
        if not sections[section]:
            continue
        lines.append("")
        lines.append(f"[{section}]")
        for key in sorted(sections[section], key=order):
            lines.append(f"{key}={file_value(sections[section][key])}")
    return ("\n".join(lines) + "\n").encode("cp1252", errors="replace")


def differences(old, new):
    out = []
    for section in sorted(set(old) | set(new), key=order):
        a, b = old.get(section, {}), new.get(section, {})
        for key in sorted(set(a) | set(b), key=order):
            if key not in a:
                out.append(f"missing   [{section}] {key}={b[key]}")
            elif key not in b:
                out.append(f"stale     [{section}] {key}={a[key]}")
            elif a[key] != b[key]:
                out.append(f"changed   [{section}] {key}: the file has {a[key]!r}, the code {b[key]!r}")
    return out


def captions_from(program, notes):
    """The forms' captions that the screens program lists; None when it
    could not run."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "captions.ini")
        env = dict(os.environ)
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        run = subprocess.run([program, "--captions", out], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, errors="replace")
        if run.returncode != 0 or not os.path.exists(out):
            notes.append(f"{program} --captions failed ({run.returncode}): " + run.stderr.strip()[-2000:])
            return None
        with open(out, "rb") as f:
            return parse_ini(f.read().decode("cp1252", errors="replace"))


def built_screens_program(notes):
    """Builds the screens program in the build folder; its path, or None."""
    build = os.environ.get("ZW_BUILD_DIR") or os.path.join(ROOT, "build", "test")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        notes.append(f"no configured build in {build} (set ZW_BUILD_DIR to use another)")
        return None
    made = subprocess.run(["cmake", "--build", build, "--target", "bench_screens"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, errors="replace")
    program = os.path.join(build, "bench", "bench_screens")
    if made.returncode != 0 or not os.path.exists(program):
        notes.append(f"bench_screens could not be built in {build}: " + made.stderr.strip()[-2000:])
        return None
    return program


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="change nothing; fail when the file is not up to date")
    parser.add_argument("--no-forms", action="store_true", help="keep the forms' sections as they are")
    parser.add_argument("--screens", metavar="PROGRAM", help="the screens program that lists the forms' captions")
    parser.add_argument("--forms", metavar="CAPTIONS", help="the forms' captions (from bench_screens --captions)")
    parser.add_argument("--file", default=os.path.join(ROOT, TARGET), help=argparse.SUPPRESS)
    args = parser.parse_args()

    try:
        with open(args.file, "rb") as f:
            old_bytes = f.read()
    except FileNotFoundError:
        old_bytes = b""
    old = parse_ini(old_bytes.decode("cp1252", errors="replace"))
    notes, errors = [], []
    forms = old
    if args.forms:
        with open(args.forms, "rb") as f:
            forms = parse_ini(f.read().decode("cp1252", errors="replace"))
    elif args.screens or not (args.check or args.no_forms):
        program = args.screens or built_screens_program(notes)
        listed = captions_from(program, notes) if program else None
        if listed is not None:
            forms = listed
        elif args.check:
            for n in notes:
                print(n)
            print("\nThe forms' captions could not be listed, so the forms' sections of")
            print(f"{TARGET} could not be checked.")
            return 1
        else:
            notes.append("the forms' sections were kept as they are")
    new_bytes = build(old, forms, notes, errors)
    for e in errors:
        print("error: " + e, file=sys.stderr)

    if args.check:
        if new_bytes == old_bytes and not errors:
            return 0
        new = parse_ini(new_bytes.decode("cp1252"))
        for d in differences(old, new):
            print(d)
        if new_bytes != old_bytes and not differences(old, new):
            print("the file's order or layout differs from what the generator writes")
        print(f"\n{TARGET} is not up to date with the texts the program looks up.")
        print(f"Bring it up to date with:\n\n    {COMMAND}\n\nand commit the file (after a merge that conflicts in it, too).")
        return 1

    for n in notes:
        print("note: " + n, file=sys.stderr)
    if errors:
        return 1
    if new_bytes != old_bytes:
        os.makedirs(os.path.dirname(args.file), exist_ok=True)
        temp = args.file + ".tmp"
        with open(temp, "wb") as f:
            f.write(new_bytes)
        os.replace(temp, args.file)
        print(f"{os.path.relpath(args.file, ROOT)} written")
    else:
        print(f"{os.path.relpath(args.file, ROOT)} is up to date")
    return 0


if __name__ == "__main__":
    sys.exit(main())
