#!/usr/bin/env python3
"""The dependency check must fail, naming the package, when install-deps.sh
leaves out a package the build or the tests use, or names a package the build
needs only in the test list (make demo installs the build's list alone).
Runs the check against a copy of the script with a library the build links
(libgif-dev), a program a test calls (admesh) and a Python module a fixture
script imports (python3-ezdxf) taken out, and a library the build links
(libtiff-dev) moved from the build's list to the test list. The uses are
those the dependency check found and kept (check_deps.py --save-uses): the
copy changes what is judged, not what is used.

  check_deps_names_missing.py BUILD USES"""
import os
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build, uses = sys.argv[1], sys.argv[2]
removed = ["libgif-dev", "admesh", "python3-ezdxf"]
moved = "libtiff-dev"

with tempfile.TemporaryDirectory() as tmp:
    copy = os.path.join(tmp, "install-deps.sh")
    lines = open(os.path.join(root, "scripts", "install-deps.sh")).read().splitlines()
    kept = [l for l in lines if l.strip() not in removed + [moved]]
    assert len(lines) - len(kept) == len(removed) + 1, "install-deps.sh no longer names each package on its own line"
    test_list = kept.index('TEST_PACKAGES="')
    kept.insert(test_list + 1, moved)
    open(copy, "w").write("\n".join(kept) + "\n")
    out = subprocess.run([sys.executable, os.path.join(root, "scripts", "check_deps.py"), "--build", build,
                          "--source", root, "--install-script", copy, "--uses", uses], capture_output=True, text=True)
    print(out.stdout, out.stderr)
    failures = []
    if out.returncode != 1:
        failures.append("the check exited %d, not 1" % out.returncode)
    for p in removed:
        if "package %s " % p not in out.stdout and " or %s " % p not in out.stdout:
            failures.append("the check did not name %s" % p)
    # The moved library is named against the build's list (no list word
    # after the script's name), and never against the test list.
    script_name = os.path.relpath(copy, root)
    if "package %s is not installed by %s (" % (moved, script_name) not in out.stdout:
        failures.append("the check did not name %s as missing from the build's list" % moved)
    if "package %s is not installed by %s test (" % (moved, script_name) in out.stdout:
        failures.append("the check named %s against the test list" % moved)
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)
