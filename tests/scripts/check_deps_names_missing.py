#!/usr/bin/env python3
"""The dependency check must fail, naming the package, when install-deps.sh
leaves out a package the build or the tests use. Runs the check against a
copy of the script with a library the build links (libgif-dev), a program a
test calls (admesh) and a Python module a fixture script imports
(python3-ezdxf) taken out."""
import os
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = sys.argv[1]
removed = ["libgif-dev", "admesh", "python3-ezdxf"]

with tempfile.TemporaryDirectory() as tmp:
    copy = os.path.join(tmp, "install-deps.sh")
    lines = open(os.path.join(root, "scripts", "install-deps.sh")).read().splitlines()
    kept = [l for l in lines if l.strip() not in removed]
    assert len(lines) - len(kept) == len(removed), "install-deps.sh no longer names each package on its own line"
    open(copy, "w").write("\n".join(kept) + "\n")
    out = subprocess.run([sys.executable, os.path.join(root, "scripts", "check_deps.py"), "--build", build,
                          "--source", root, "--install-script", copy], capture_output=True, text=True)
    print(out.stdout, out.stderr)
    failures = []
    if out.returncode != 1:
        failures.append("the check exited %d, not 1" % out.returncode)
    for p in removed:
        if "package %s " % p not in out.stdout and " or %s " % p not in out.stdout:
            failures.append("the check did not name %s" % p)
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)
