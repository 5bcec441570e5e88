#!/usr/bin/env python3
"""What vx writes for the inputs of bench/compare.py stays byte for byte the
same while its speed is worked on: every translation of compare.py whose input
our own generators make (assimp-made inputs are left out, since another
assimp would write other bytes) is run at a small size and the SHA-256 of each
file written is compared with tests/fixtures/bench_outputs/digests.txt.

  bench_outputs_unchanged.py VX           compare (the test)
  bench_outputs_unchanged.py VX --update  write the digests anew (a new row of
                                          compare.py adds its own this way)

Dates and times, and the text lines that name the output's own path, are
left out of the digest.
"""
import argparse
import hashlib
import os
import re
import shutil
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DIGESTS = os.path.join(ROOT, "tests", "fixtures", "bench_outputs", "digests.txt")
TRIANGLES = 2000

sys.path.insert(0, os.path.join(ROOT, "bench"))
import compare  # noqa: E402

# Text lines that name the output's path, and dates and times anywhere (text
# headers, the binary STL header, the OpenFlight header).
PATH_LINE = re.compile(rb"^.* file: .*$", re.MULTILINE)
MOMENT = re.compile(rb"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d")


def digest(path):
    with open(path, "rb") as f:
        data = f.read()
    data = MOMENT.sub(b"<moment>", data)
    if b"\0" not in data[:4096]:
        data = PATH_LINE.sub(b"", data)
    return hashlib.sha256(data).hexdigest()


def own_input(name):
    """Inputs made by the project's generators (or by vx from one)."""
    fmt, maker, tools, needs = compare.INPUTS[name]
    return not tools and all(own_input(n) for n in needs)


def run(vx, work):
    compare.VX_PROGRAM = vx
    made = {}

    # The inputs first (some are made by vx from others), then every
    # translation, each into a folder of its own: they are independent and
    # run together, as many at once as this process has processors.
    runs = []
    for input_name, output, extra, label in compare.TRANSLATIONS:
        if not own_input(input_name) or compare.OUTPUTS[output][0] == "read":
            continue
        src = compare.make_input(input_name, work, TRIANGLES, made)
        key = "%s -> %s%s" % (input_name, output, (" (%s)" % label) if label else "")
        out = os.path.join(work, "out_%d" % len(runs))
        os.makedirs(out)
        runs.append((key, out, [vx, "-quiet=on"] + compare.OUTPUTS[output][2] + extra + ["-od=" + out, src]))
    with ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        list(pool.map(lambda r: compare.run_quietly(r[2], cwd=work), runs))

    results = {}
    for key, out, _ in runs:
        for name in sorted(os.listdir(out)):
            results["%s: %s" % (key, name)] = digest(os.path.join(out, name))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("vx")
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vx_bench_outputs_")
    try:
        results = run(os.path.abspath(args.vx), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if args.update:
        os.makedirs(os.path.dirname(DIGESTS), exist_ok=True)
        with open(DIGESTS, "w") as f:
            for key in sorted(results):
                f.write("%s  %s\n" % (results[key], key))
        print("wrote %d digests" % len(results))
        return 0
    expected = {}
    with open(DIGESTS) as f:
        for line in f:
            sha, key = line.rstrip("\n").split("  ", 1)
            expected[key] = sha
    failed = 0
    for key in sorted(set(expected) | set(results)):
        if expected.get(key) != results.get(key):
            failed += 1
            print("changed: %s (expected %s, got %s)" % (key, expected.get(key), results.get(key)))
    print("%d outputs, %d changed" % (len(results), failed))
    # A run that translated nothing compared nothing.
    return 1 if failed or not results else 0


if __name__ == "__main__":
    sys.exit(main())
