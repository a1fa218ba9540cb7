#!/usr/bin/env python3
"""Checks that every unit the unity batches compile also compiles alone.

A batch compiles a few units as one, so a unit that misses an include, or uses a name another unit
of its batch declares, still builds there and fails as soon as the batches are cut differently.
This compiles each member of every batch of BUILD's compile_commands.json by itself with its
batch's flags (syntax only) and prints the errors of every unit that fails.

    tools/units-alone.py [BUILD] [--jobs N] [--only REGEX]

Exits 1 when a unit fails, 0 otherwise. It costs about as much compile time as a build without
batches, so CI leaves it to the developer (make units-alone).
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def Units(build, only):
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    for entry in entries:
        batch = entry["file"]
        if "/batches/" not in batch:
            continue  # compiled alone already
        args = shlex.split(entry["command"])
        # Without the output and the batch itself: the member takes the batch's place.
        flags, skip = [], False
        for arg in args:
            if skip:
                skip = False
            elif arg in ("-o", "-MF", "-MT"):
                skip = True
            elif arg not in ("-c", "-MD", batch):
                flags.append(arg)
        with open(batch) as f:
            members = re.findall(r'#include "([^"]+)"', f.read())
        for member in members:
            if only and not only.search(member):
                continue
            yield member, flags, entry["directory"]


def Main():
    parser = argparse.ArgumentParser(description="Compiles every batched unit alone (syntax only).")
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--only", help="only the units whose path matches this regular expression")
    options = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    only = re.compile(options.only) if options.only else None
    units = list(Units(options.build, only))

    def Compile(unit):
        member, flags, directory = unit
        run = subprocess.run(flags + ["-fsyntax-only", os.path.join(source, member)], cwd=directory,
                             capture_output=True, text=True)
        return member, run.returncode, run.stderr

    failed = []
    with ThreadPoolExecutor(options.jobs) as pool:
        for member, code, errors in pool.map(Compile, units):
            if code != 0:
                failed.append(member)
                print(f"{member}: does not compile alone\n{errors}", flush=True)
    print(f"{len(units) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(Main())
