#!/usr/bin/env python3
"""Checks tests/test_costs.txt against the test binaries of a build: every
case it names as a CTest test of its own is a case of its binary. A case
renamed or removed would otherwise leave a CTest test that runs nothing and
passes (its binary's other tests run without it all the same).

    scripts/check_test_costs.py --build build/test

Exit status 0 when every case named exists; 1, naming each that does not.
"""
import argparse
import os
import subprocess
import sys


def named_cases(costs):
    """{binary: [Suite.Case]} of the file's long cases."""
    cases = {}
    with open(costs) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 3 and not line.startswith("#"):
                cases.setdefault(fields[0], []).append(fields[1])
    return cases


def find_binary(build, name):
    for folder, _, files in os.walk(os.path.join(build, "tests")):
        if name in files:
            return os.path.join(folder, name)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    faults = []
    for binary, cases in sorted(named_cases(os.path.join(here, "..", "tests", "test_costs.txt")).items()):
        path = find_binary(args.build, binary)
        if not path:
            faults.append(f"{binary}: no such test binary in {args.build}")
            continue
        listed = subprocess.run([path, "--gtest_list_tests", "--gtest_filter=" + ":".join(cases)], capture_output=True,
                                text=True, check=True).stdout
        found = set()
        suite = ""
        for line in listed.splitlines():
            if not line.startswith(" "):
                suite = line.strip()
            else:
                found.add(suite + line.split("#")[0].strip())
        faults += [f"{binary}: no case {case} (tests/test_costs.txt)" for case in cases if case not in found]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
