#!/usr/bin/env python3
"""Checks that every header of the project compiles on its own.

The unity builds compile a few .cpp files as one, so a header that leans on an include made by the
file before it in the batch builds there and fails in a build that compiles each file alone (the
release preset). This check parses each header by itself, with the include folders and definitions
of a configured build, and fails naming every header that does not compile alone.

Usage: check-headers.py --build build/asan [--jobs N] [header ...]
"""
import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile
import time

ROOTS = ("src", "apps", "tests", "bench", "fuzz")
WARNINGS = ["-Wall", "-Wextra", "-Wsuggest-override", "-Wshadow=local", "-Werror"]


def build_flags(build_dir):
    """The include folders and definitions of every compile command of the build, each macro once."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    includes, defines, seen_macros = [], [], set()
    for entry in commands:
        args = shlex.split(entry["command"])
        i = 0
        while i < len(args):
            arg = args[i]
            if arg in ("-I", "-isystem") and i + 1 < len(args):
                pair = [arg, args[i + 1]]
                if pair not in includes:
                    includes.append(pair)
                i += 2
                continue
            if arg.startswith("-I") and len(arg) > 2:
                pair = ["-I", arg[2:]]
                if pair not in includes:
                    includes.append(pair)
            elif arg.startswith("-D"):
                macro = arg[2:].split("=", 1)[0]
                if macro not in seen_macros:
                    seen_macros.add(macro)
                    defines.append(arg)
            i += 1
    flags = ["-std=c++20", "-pthread", "-fsyntax-only", *WARNINGS, *defines]
    for kind, folder in includes:
        flags += [kind, folder]
    return flags


def project_headers(source_dir):
    listed = subprocess.run(["git", "-C", source_dir, "ls-files", "--", *[f"{r}/*.h" for r in ROOTS]],
                            check=True, capture_output=True, text=True).stdout.split()
    # Left out: headers that are only parts of another file's text (included in the middle of it),
    # which say so on their first line, and the layering check's own sample tree, whose includes
    # resolve only from its own root.
    result = []
    for header in listed:
        with open(os.path.join(source_dir, header), encoding="utf-8", errors="replace") as f:
            first = f.readline()
        if "not self-contained" not in first and not header.startswith("tests/layering/tree/"):
            result.append(header)
    return result


# The framework's string header, which nearly every header reaches through the text type, is parsed
# once and given to every check precompiled: that alone is most of a header's parse time. A header
# that uses the framework's strings (or the standard headers they bring) without including them
# itself is therefore not caught here; project headers are always parsed afresh.
PRELUDE = "#include <wx/string.h>\n"


def precompile_prelude(flags, folder):
    stem = os.path.join(folder, "prelude.h")
    with open(stem, "w", encoding="utf-8") as f:
        f.write(PRELUDE)
    flags_pch = [f for f in flags if f != "-fsyntax-only"]
    subprocess.run(["g++", *flags_pch, "-x", "c++-header", stem, "-o", stem + ".gch"], check=True)
    return stem


def check(source_dir, flags, prelude, header):
    text = f'#include "{os.path.join(source_dir, header)}"\n'
    run = subprocess.run(["g++", *flags, "-include", prelude, "-x", "c++", "-"], input=text, capture_output=True,
                         text=True)
    return header, run.returncode, run.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="a configured build folder (compile_commands.json)")
    # As many as the processors this process may run on (a pinned run has fewer than the machine).
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)) or 2)
    parser.add_argument("headers", nargs="*", help="headers to check (default: every project header)")
    options = parser.parse_args()

    source_dir = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    flags = build_flags(os.path.abspath(options.build))
    headers = options.headers or project_headers(source_dir)
    started = time.monotonic()
    failed = []
    with tempfile.TemporaryDirectory() as folder, \
            concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        prelude = precompile_prelude(flags, folder)
        for header, status, errors in pool.map(lambda h: check(source_dir, flags, prelude, h), headers):
            if status != 0:
                failed.append(header)
                print(f"--- {header} does not compile on its own:\n" + "\n".join(errors.splitlines()[:20]),
                      flush=True)
    print(f"check-headers: {len(headers)} headers, {len(failed)} failed, {time.monotonic() - started:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
