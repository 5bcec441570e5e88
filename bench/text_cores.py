#!/usr/bin/env python3
"""Large files on every core: the four translations of a million triangles
whose text vx reads or writes on all the processors it may use, timed in
one run side by side with assimp and with cp, and vx again pinned to one
CPU (taskset -c 0), so that one table shows what the cores give and what a
single core costs.

  bench/text_cores.py                  1,000,000 triangles, 3 runs of each
  bench/text_cores.py --runs 5 --triangles 2000000
  bench/text_cores.py --vx build/release/translator/frontend/vx --keep --work /tmp/w

Rows: ASCII STL (written by assimp from make_stl.py's grid) to OBJ, that
binary STL to OBJ, make_wavefront_obj.py's quad OBJ to binary STL, and
make_nff_fixtures.py's NFF to binary STL. Each round runs, in turn: vx on
every core, vx on one, `assimp export` (one thread), and the plain I/O of
the row with cp (the input copied to /dev/null, then vx's output copied to
a new file). Every figure is the median of the runs: wall seconds, CPU
seconds (user + system) and peak MiB (/usr/bin/time -v). The last columns
are how many times faster vx is than assimp in wall time, the share of
assimp's peak memory vx takes, and vx's wall time as a multiple of cp's.
The first lines name the machine (lscpu) and the load average before and
after: on a machine others share, read the CPU seconds and the one-core
row; wall times then wait for the CPU as much as they measure the work.
"""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import compare  # noqa: E402  (the input makers and the timed run)

# (label, input made by compare.py, vx options, assimp's output format, output extension)
ROWS = [
    ("ASCII STL -> OBJ", "STL ASCII (assimp)", ["-o=wave"], "obj", ".obj"),
    ("binary STL -> OBJ", "STL binary", ["-o=wave"], "obj", ".obj"),
    ("quad OBJ -> binary STL", "OBJ quads, vt, vn, mtl", ["-o=stl", "-out-stl-binary-output=on"], "stlb", ".stl"),
    ("NFF -> binary STL", "NFF polygons", ["-o=stl", "-out-stl-binary-output=on"], "stlb", ".stl"),
]


def machine():
    model, cores = platform.processor() or "?", os.cpu_count() or 0
    try:
        text = subprocess.run(["lscpu"], stdout=subprocess.PIPE, text=True).stdout
        for line in text.splitlines():
            if line.startswith("Model name:"):
                model = line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "%s, %d CPUs" % (model, cores)


def run(argv, cwd, output, cpus=""):
    """(wall, cpu, MiB) of one run that must leave its output."""
    result, wall, cpu, peak = compare.timed(argv, cwd, cpus)
    if result.returncode != 0 or not compare.wrote_output(output):
        raise RuntimeError("failed (status %d): %s\n%s" % (result.returncode, " ".join(argv), result.stderr[-1500:]))
    return wall, cpu, peak


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def median(samples, i):
    return statistics.median(s[i] for s in samples)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vx", default=os.path.join(ROOT, "build", "release", "translator", "frontend", "vx"))
    parser.add_argument("--triangles", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", default=None, help="where the inputs and outputs go (a temporary folder)")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    for tool in ("/usr/bin/time", "assimp", "taskset", "cp"):
        if not shutil.which(tool):
            sys.exit("text_cores: %s is missing (scripts/install-deps.sh --bench)" % tool)
    vx = os.path.abspath(args.vx)
    if not os.access(vx, os.X_OK):
        sys.exit("text_cores: no vx program at %s (make demo builds build/release)" % vx)

    work = tempfile.mkdtemp(prefix="vx_text_cores_", dir=args.work)
    try:
        # vx reads no defaults from the work folder's empty option files.
        conf = fresh(os.path.join(work, "conf"))
        for name in ("setup.ini", "envvar.ini"):
            open(os.path.join(conf, name), "w").close()
        os.environ["LM_SEARCHPATH_DEFAULT"] = conf
        compare.VX_PROGRAM = vx
        made = {}

        print("%s; %d triangles, median of %d runs, in turn; load average %.1f at the start, %s" % (
            machine(), args.triangles, args.runs, os.getloadavg()[0], time.strftime("%Y-%m-%d %H:%M")))
        print()
        print("| translation | input MB | vx s (CPU s) | vx MiB | vx on 1 CPU s (CPU s) | assimp s (CPU s) "
              "| assimp MiB | cp s | x faster than assimp | memory share | vx / cp |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for label, input_name, options, assimp_format, extension in ROWS:
            src = compare.make_input(input_name, work, args.triangles, made)
            out = os.path.join(work, "out")
            samples = {"vx": [], "one": [], "assimp": [], "cp": []}
            for _ in range(args.runs):
                command = [vx, "-quiet=on"] + options + ["-od=" + fresh(out), src]
                samples["vx"].append(run(command, work, out))
                samples["one"].append(run([vx, "-quiet=on"] + options + ["-od=" + fresh(out), src], work, out, "0"))
                written = os.path.join(out, os.path.splitext(os.path.basename(src))[0] + extension)
                copy = os.path.join(work, "copy" + extension)
                samples["cp"].append(run(["sh", "-c", 'cp "$1" /dev/null && cp "$2" "$3"', "cp", src, written, copy],
                                         work, copy))
                os.remove(copy)
                peer = os.path.join(work, "assimp" + extension)
                samples["assimp"].append(run(["assimp", "export", src, peer, "-f" + assimp_format], work, peer))
                os.remove(peer)
            vx_wall, assimp_wall, cp_wall = (median(samples[k], 0) for k in ("vx", "assimp", "cp"))
            print("| %s | %.0f | %.2f (%.2f) | %.0f | %.2f (%.2f) | %.2f (%.2f) | %.0f | %.2f | %.1fx | %.2f | %.1fx |" % (
                label, os.path.getsize(src) / 1e6, vx_wall, median(samples["vx"], 1), median(samples["vx"], 2),
                median(samples["one"], 0), median(samples["one"], 1), assimp_wall, median(samples["assimp"], 1),
                median(samples["assimp"], 2), cp_wall, assimp_wall / vx_wall, median(samples["vx"], 2) /
                median(samples["assimp"], 2), vx_wall / cp_wall), flush=True)
        print()
        print("load average %.1f at the end" % os.getloadavg()[0])
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
