#!/usr/bin/env python3
"""Measures what each test binary of a build costs and writes
tests/test_costs.txt, by which cmake/vx.cmake cuts the CTest tests.

Every GoogleTest binary that CTest runs is run once, whole and unsharded,
with its JSON report, in the folder and with the environment CTest gives
it; the report gives each case's seconds. A case that takes at least
--long seconds becomes a CTest test of its own; the rest of the binary (its
shards, when it has SHARDS) takes the sum of its other cases. The other
CTest tests (scripts, corpus replays) take the seconds of the build's last
ctest run (Testing/Temporary/CTestCostData.txt). Run it on the sanitizer
build of `make test`, on a quiet machine, after a ctest run, when tests
that take long were added or changed:

    cd build/test && ctest -j 8 && cd ../..
    scripts/measure_test_costs.py --build build/test --write

Without --write it prints the file it would write.
"""
import argparse
import json
import math
import os
import signal
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HEADER = """\
# The measured seconds of the tests (sanitizer build), read by
# cmake/vx.cmake: "<binary> <seconds>" for the cases of a test binary but
# its long ones, "<binary> <Suite.Case> <seconds>" for a case long enough to
# be a CTest test of its own, "<test> <seconds>" for another CTest test. Each CTest test's COST is its seconds, so the
# longest start first. Made by scripts/measure_test_costs.py (which says
# when to run it again); scripts/check_test_costs.py (the CTest test
# TestCosts) checks that every case named here exists.
"""


def ctest_tests(build):
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True, capture_output=True, text=True)
    return json.loads(shown.stdout)["tests"]


def is_gtest(test):
    command = test.get("command") or []
    return bool(command) and os.path.basename(command[0]).startswith("test_")


def gtest_binaries(tests, build):
    """{binary path: (name, working directory, environment)} of the tests
    CTest runs that are GoogleTest binaries of the build."""
    binaries = {}
    for test in tests:
        command = test.get("command") or []
        if not is_gtest(test):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        environment = {}
        for entry in properties.get("ENVIRONMENT", []):
            key, _, value = entry.partition("=")
            if not key.startswith("GTEST_"):
                environment[key] = value
        binaries.setdefault(command[0], (os.path.basename(command[0]), properties.get("WORKING_DIRECTORY", build),
                                         environment))
    return binaries


def default_signals():
    # As CTest starts a test: a launcher run in the background hands down
    # SIGINT and SIGQUIT ignored, and the tests of Ctrl-C need them default.
    for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


def case_seconds(binary, name, folder, environment):
    """[(Suite.Case, seconds)] of one whole run of the binary."""
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "report.json")
        env = dict(os.environ, **environment)
        run = subprocess.run([binary, "--gtest_output=json:" + report], cwd=folder, env=env, capture_output=True,
                             text=True, preexec_fn=default_signals)
        if run.returncode != 0 or not os.path.exists(report):
            sys.exit(f"{name} failed (status {run.returncode}); measure a build whose tests pass:\n{run.stdout[-2000:]}")
        with open(report) as f:
            data = json.load(f)
    cases = []
    for suite in data.get("testsuites", []):
        for case in suite.get("testsuite", []):
            cases.append((suite["name"] + "." + case["name"], float(case.get("time", "0s").rstrip("s"))))
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/test", help="the sanitizer build (default build/test)")
    parser.add_argument("--long", type=float, default=8.0, help="seconds from which a case runs alone (default 8)")
    parser.add_argument("--jobs", type=int, default=2, help="binaries measured at once (default 2)")
    parser.add_argument("--write", action="store_true", help="write tests/test_costs.txt")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    tests = ctest_tests(build)
    binaries = gtest_binaries(tests, build)
    last_run = {}
    costs = os.path.join(build, "Testing", "Temporary", "CTestCostData.txt")
    if os.path.exists(costs):
        with open(costs) as f:
            for line in f:
                fields = line.split()
                if len(fields) == 3:
                    last_run[fields[0]] = float(fields[2])
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        measured = dict(zip(binaries, pool.map(lambda b: case_seconds(b, *binaries[b]), binaries)))

    lines = [HEADER]
    for binary in sorted(binaries, key=lambda b: binaries[b][0]):
        name = binaries[binary][0]
        cases = measured[binary]
        own = [(case, seconds) for case, seconds in cases if seconds >= args.long]
        rest = sum(seconds for case, seconds in cases if seconds < args.long)
        lines.append(f"{name} {math.ceil(rest)}\n")
        for case, seconds in sorted(own, key=lambda c: -c[1]):
            lines.append(f"{name} {case} {math.ceil(seconds)}\n")
    for test in sorted(t["name"] for t in tests if not is_gtest(t)):
        if test in last_run:
            lines.append(f"{test} {math.ceil(last_run[test])}\n")
    text = "".join(lines)
    if args.write:
        here = os.path.dirname(os.path.abspath(__file__))
        with open(os.path.join(here, "..", "tests", "test_costs.txt"), "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
