#!/usr/bin/env python3
"""The Softimage scene road through vx both ways, checked by assimp.

    soft_scene_chain.py VX SOURCE_DIR

In a scratch directory: the car of tests/fixtures/softimage/make_soft_car.py
is saved by `vx -o=soft` as a scene into a database laid out by
tests/fixtures/make_softimage_db.py (db/SCENES/car.1-0.dsc); `vx -i=soft`
reads that scene back and writes it as Wavefront; `assimp info` must find
the faces and the minimum and maximum points of car.obj in what comes back.
Exit status 0 when it does, 1 otherwise (with the listings).
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(args, cwd, env=None):
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, timeout=600)


def listing(result, label):
    m = re.search(re.escape(label) + r"\s*(.*)", result.stdout)
    return m.group(1).strip() if m else None


def fail(message, *results):
    print("FAIL: " + message)
    for r in results:
        print("--- " + " ".join(r.args) + " (status %d)" % r.returncode)
        print(r.stdout[-4000:])
        print(r.stderr[-4000:])
    return 1


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    vx, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    fixtures = os.path.join(source, "tests", "fixtures")
    resources = os.path.join(source, "dbdk", "data")
    if not os.path.exists("/usr/bin/assimp"):
        print("assimp-utils is needed (scripts/install-deps.sh)")
        return 1
    work = tempfile.mkdtemp(prefix="vx_soft_chain_")
    try:
        env = dict(os.environ, LM_SEARCHPATH_DEFAULT=work)
        for name in ("setup.ini", "envvar.ini"):
            open(os.path.join(work, name), "w").close()
        subprocess.run([sys.executable, os.path.join(fixtures, "softimage", "make_soft_car.py"), work], check=True)
        subprocess.run([sys.executable, os.path.join(fixtures, "make_softimage_db.py"), os.path.join(work, "db")],
                       check=True)

        saved = run([vx, "-o=soft", "-out-soft-output-scene-file=on", "-out-soft-resource-directory=" + resources,
                     "-out-soft-database-directory=db", "car.obj"], work, env)
        scene = os.path.join(work, "db", "SCENES", "car.1-0.dsc")
        if saved.returncode != 0 or not os.path.exists(scene):
            return fail("the scene road saved no db/SCENES/car.1-0.dsc", saved)

        back = run([vx, "-i=soft", "-in-soft-resource-dir-path=" + resources, "-o=wave", "-od=out", scene], work, env)
        written = sorted(glob.glob(os.path.join(work, "out", "*.obj")))
        if back.returncode != 0 or not written:
            return fail("vx -i=soft wrote no Wavefront file from the scene", back)

        want = run(["/usr/bin/assimp", "info", "car.obj"], work)
        got = run(["/usr/bin/assimp", "info", written[0]], work)
        if want.returncode != 0 or got.returncode != 0:
            return fail("assimp could not read a file", want, got)
        for label in ("Faces:", "Minimum point", "Maximum point"):
            if listing(got, label) != listing(want, label):
                return fail("%s %s, the input has %s" % (label, listing(got, label), listing(want, label)), got, want)
        print("faces %s, box %s .. %s kept" % (listing(want, "Faces:"), listing(want, "Minimum point"),
                                              listing(want, "Maximum point")))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
