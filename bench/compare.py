#!/usr/bin/env python3
"""vx against the other translators on this machine, for every translation
they share: wall time and peak memory (/usr/bin/time -v) of vx and of each
peer, run in turn in the same session (vx, peer, vx, peer, ...), the median
of several runs, and the two ratios (how many times faster vx is, and what
share of the peer's peak memory it takes).

Inputs are made once per size: a binary STL by bench/make_stl.py, an ASCII
STL and an OBJ written from it by assimp (a peer's own writer), and a
textured quad OBJ with materials by bench/make_wavefront_obj.py.

  bench/compare.py                        every row at 1,000,000 triangles
  bench/compare.py --only "OBJ (assimp)"  rows whose input or output match
  bench/compare.py --linearity            vx at 0.25, 0.5, 1 and 2 million
  bench/compare.py --linearity --only "NURB" --sizes 1000000,4000000,16000000
                                          vx at 1,000, 4,000 and 16,000 NURB patches
  bench/compare.py --runs 5 --cpus 6,7 --vx build/release/translator/frontend/vx

A new importer or exporter adds its formats to INPUTS / OUTPUTS, the peers
that read or write them to PEERS, and its rows to TRANSLATIONS.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The speed and memory the project holds itself to, against the peers marked
# "target" (assimp, osgconv, DRAW, gmsh; ctmconv with a memory target of its
# own): at least this many times faster, at most this share of the peer's
# peak memory. Rows against other peers are for information.
TARGET_SPEED = 5.0
TARGET_MEMORY = 1 / 3

# --- inputs: name -> (file name, how it is made from the size) ----------------
# `make` gets (work directory, triangles) and returns the file it made; an
# input may be made from another (its `needs`).
def make_stl(work, triangles):
    path = os.path.join(work, "grid.stl")
    run_quietly([sys.executable, os.path.join(HERE, "make_stl.py"), path, str(triangles)])
    return path


def make_assimp_ascii_stl(work, triangles):
    path = os.path.join(work, "grid_assimp_ascii.stl")
    run_quietly(["assimp", "export", os.path.join(work, "grid.stl"), path, "-fstl"])
    return path


def make_assimp_obj(work, triangles):
    path = os.path.join(work, "grid_assimp.obj")
    run_quietly(["assimp", "export", os.path.join(work, "grid.stl"), path])
    return path


def make_assimp_3ds(work, triangles):
    path = os.path.join(work, "grid_assimp.3ds")
    run_quietly(["assimp", "export", os.path.join(work, "grid.stl"), path])
    return path


def make_quad_obj(work, triangles):
    path = os.path.join(work, "quads.obj")
    run_quietly([sys.executable, os.path.join(HERE, "make_wavefront_obj.py"), path, "--quads", str(triangles // 2)])
    return path


def make_nff(work, triangles):
    path = os.path.join(work, "grid.nff")
    run_quietly([sys.executable, os.path.join(ROOT, "tests", "fixtures", "nff", "make_nff_fixtures.py"),
                 "--triangles", str(triangles), path])
    return path


# Debian's python3 (numpy, gmsh), whatever python runs this.
SYSTEM_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
NURB_SCRIPT = os.path.join(ROOT, "tests", "fixtures", "wavefront", "make_nurb_fixtures.py")


def make_nurb_patches(work, triangles):
    """Holed bicubic patches, one per 1,000 triangles of the size (vx makes
    about 3,400 triangles of each)."""
    path = os.path.join(work, "patches.obj")
    run_quietly([SYSTEM_PYTHON, NURB_SCRIPT, "patches", str(max(1, triangles // 1000)), path])
    return path


def gmsh_present():
    return subprocess.run([SYSTEM_PYTHON, "-c", "import gmsh"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


# The vx program the run times; an input may be written by it.
VX_PROGRAM = None


def make_flt_quads(work, triangles):
    """The quad OBJ as the OpenFlight database `vx -o=flt` writes."""
    folder = os.path.join(work, "flt")
    os.makedirs(folder, exist_ok=True)
    run_quietly([VX_PROGRAM, "-quiet=on", "-o=flt", "-od=" + folder, os.path.join(work, "quads.obj")], cwd=work)
    return os.path.join(folder, "quads.flt")
def make_dxf_faces(work, triangles):
    """3DFACE entities, one per triangle, written as an ASCII DXF."""
    path = os.path.join(work, "faces.dxf")
    # ezdxf is Debian's: the system's python3, whatever python runs this.
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    run_quietly([python, os.path.join(HERE, "make_dxf_bench.py"), "faces", path, str(triangles)])
    return path


def make_truespace(work, triangles):
    path = os.path.join(work, "grid.cob")
    run_quietly([sys.executable, os.path.join(HERE, "make_truespace_cob.py"), path, "--triangles", str(triangles)])
    return path


def make_lwob(work, triangles):
    path = os.path.join(work, "quads.lwo")
    run_quietly([sys.executable, os.path.join(HERE, "make_lightwave_lwob.py"), path, "--quads", str(triangles // 2)])
    return path


# OCCT's DRAW (occt-draw) loads its toolkits as libTK*.so, which Debian
# installs only with their version suffix: links in the work folder.
def occt_library_links(work):
    links = os.path.join(work, "occt_lib")
    if not os.path.isdir(links):
        os.makedirs(links)
        folder = "/usr/lib/x86_64-linux-gnu"
        for name in os.listdir(folder):
            if name.startswith("libTK") and name.endswith(".so.7"):
                os.symlink(os.path.join(folder, name), os.path.join(links, name[:-2]))
    return links


def run_occt_draw(work, script_text, name):
    script = os.path.join(work, name)
    with open(script, "w") as f:
        f.write(script_text)
    return ["env", "LD_LIBRARY_PATH=" + occt_library_links(work), "occt-draw", "-b", "-f", script]


def make_occt_iges(work, triangles):
    """Spheres and cylinders side by side (a pair per 1,000 triangles of the
    size), written by DRAW as trimmed surfaces: 10.9 MB at the default size."""
    path = os.path.join(work, "shapes.igs")
    pairs = max(1, triangles // 1000)
    run_quietly(run_occt_draw(work, """pload MODELING DATAEXCHANGE
param write.iges.brep.mode 0
set parts {}
for {set i 0} {$i < %d} {incr i} {
  psphere s$i 1
  ttranslate s$i [expr {($i %% 40) * 3}] [expr {($i / 40) * 3}] 0
  pcylinder c$i 1 2
  ttranslate c$i [expr {($i %% 40) * 3}] [expr {($i / 40) * 3}] 5
  lappend parts s$i c$i
}
eval compound $parts all
brepiges all %s
exit
""" % (pairs, path), "make_iges.tcl"))
    return path


def occt_stl_command(src, dst):
    """DRAW reads the IGES file into shapes, meshes them with a deflection
    of 0.01 and writes the mesh as binary STL."""
    work = os.path.dirname(src)
    return run_occt_draw(work, "pload MODELING DATAEXCHANGE\nigesbrep %s shape *\nincmesh shape 0.01\n"
                         "writestl shape %s\nexit\n" % (src, dst), "iges_to_stl.tcl")


INPUTS = {
    # name: (format, maker, tools it needs, inputs it is made from)
    "STL binary": ("stlb", make_stl, [], []),
    "STL ASCII (assimp)": ("stl", make_assimp_ascii_stl, ["assimp"], ["STL binary"]),
    "OBJ (assimp)": ("obj", make_assimp_obj, ["assimp"], ["STL binary"]),
    "OBJ quads, vt, vn, mtl": ("obj", make_quad_obj, [], []),
    "3DS (assimp)": ("3ds", make_assimp_3ds, ["assimp"], ["STL binary"]),
    "NFF polygons": ("nff", make_nff, [], []),
    "FLT quads (vx -o=flt)": ("flt", make_flt_quads, [], ["OBJ quads, vt, vn, mtl"]),
    "IGES spheres, cylinders (OCCT)": ("iges", make_occt_iges, ["occt-draw"], []),
    "DXF 3DFACE": ("dxf", make_dxf_faces, [], []),
    "trueSpace COB": ("cob", make_truespace, [], []),
    "LightWave LWOB quads": ("lwo", make_lwob, [], []),
    "OBJ holed bicubic NURB patches": ("obj-nurbs", make_nurb_patches, [], []),
}

# Formats: "stl" ASCII STL, "stlb" binary STL, "obj" Wavefront OBJ (and MTL),
# "slp" Pro/Engineer render file, "3ds" 3D Studio scene, "nff" Haines NFF,
# "x" DirectX (assimp writes the text form only; vx's binary form is timed
# against it too), "obj-nurbs" OBJ free-form surfaces, "iges" IGES;
# "stlb-draw" binary STL that DRAW writes from IGES after meshing
# (`igesbrep; incmesh 0.01; writestl`).

# --- outputs: name -> (format, extension, vx options) -------------------------
OUTPUTS = {
    "OBJ": ("obj", ".obj", ["-o=wave"]),
    "STL ASCII": ("stl", ".stl", ["-o=stl"]),
    "STL binary": ("stlb", ".stl", ["-o=stl", "-out-stl-binary-output=on"]),
    "SLP": ("slp", ".slp", ["-o=slp"]),
    "3DS": ("3ds", ".3ds", ["-o=3ds"]),
    "X text": ("x", ".x", ["-o=xof", "-out-xof-binary-output=off"]),
    "X binary": ("x", ".x", ["-o=xof"]),
    # vx writes ASCII STL; osgconv has no STL writer for OpenFlight input
    # worth timing, so it writes its own binary scene (.osgb).
    "STL ASCII (peer: OSGB)": ("stl-or-osgb", ".osgb", ["-o=stl"]),
    # The NURB patches meshed on output with a surface deviation of 0.005 of
    # each patch's size: about 0.01 on the unit solids of the IGES input,
    # DRAW's deflection.
    "STL binary (peer: DRAW incmesh 0.01)": ("stlb-draw", ".stl",
                                             ["-o=stl", "-out-stl-binary-output=on",
                                              "-nurbs-adaptive-surface-deviation=0.005"]),
    # osgconv writes its own binary scene (.osgb) from a LightWave object.
    "STL binary (peer: OSGB)": ("stlb-or-osgb", ".osgb", ["-o=stl", "-out-stl-binary-output=on"]),
    "OpenFlight": ("flt", ".flt", ["-o=flt"]),
}

# --- peers: what they read and write, and how one translation is run ----------
# `command` gets (input path, output path, output format) and returns argv;
# `present` says whether the peer is installed.
BLENDER_SCRIPT = (
    "import bpy, sys; a = sys.argv[sys.argv.index('--') + 1:]; "
    "bpy.ops.wm.read_factory_settings(use_empty=True); "
    "bpy.ops.wm.obj_import(filepath=a[0]); bpy.ops.wm.obj_export(filepath=a[1])"
)

PEERS = {
    "assimp": {
        "reads": {"stl", "stlb", "obj", "3ds", "nff", "dxf", "cob"},
        "writes": {"obj", "stl", "stlb", "3ds", "x"},
        "command": lambda src, dst, fmt: ["assimp", "export", src, dst, "-f" + fmt],
        "present": lambda: shutil.which("assimp") is not None,
        "missing": "assimp-utils is not installed",
        "target": True,
    },
    "ctmconv": {
        "reads": {"stlb", "obj"},  # binary STL only (it exits 0 on ASCII STL without writing)
        "writes": {"obj", "stlb"},
        "command": lambda src, dst, fmt: ["ctmconv", src, dst],
        "present": lambda: shutil.which("ctmconv") is not None,
        "missing": "openctm-tools is not installed",
        "target": True,
        # It keeps little besides the mesh: vx is held to no more than its peak.
        "memory_target": 1.0,
    },
    "osgconv": {
        "reads": {"flt", "lwo", "obj"},
        "writes": {"stl-or-osgb", "stlb-or-osgb", "flt"},
        "command": lambda src, dst, fmt: ["osgconv", src, dst],
        "present": lambda: shutil.which("osgconv") is not None,
        "missing": "openscenegraph is not installed",
        "target": True,
    },
    "occt-draw": {
        "reads": {"iges"},
        "writes": {"stlb-draw"},
        "command": lambda src, dst, fmt: occt_stl_command(src, dst),
        "present": lambda: shutil.which("occt-draw") is not None,
        "missing": "occt-draw is not installed",
        "target": True,
    },
    # gmsh meshes the same patches, each trimmed by its hole, at about vx's
    # triangle count and writes ASCII STL (make_nurb_fixtures.py gmsh).
    "gmsh": {
        "reads": {"obj-nurbs"},
        "writes": {"stl"},
        "command": lambda src, dst, fmt: [SYSTEM_PYTHON, NURB_SCRIPT, "gmsh", src, dst],
        "present": gmsh_present,
        "missing": "python3-gmsh is not installed",
        "target": True,
    },
    "blender": {
        "reads": {"obj"},
        "writes": {"obj"},
        "command": lambda src, dst, fmt: ["blender", "-b", "--factory-startup", "--python-expr", BLENDER_SCRIPT,
                                          "--", src, dst],
        "present": lambda: shutil.which("blender") is not None,
        "missing": "Blender is not installed",
    },
}

# --- the translations: (input, output, extra vx options, label) ----------------
# Every pair vx and a peer share; a row without a peer is listed as a note.
TRANSLATIONS = [
    ("STL binary", "OBJ", [], ""),
    ("STL binary", "OBJ", ["-in-stl-weld-vertices=on"], "welded"),
    ("STL binary", "STL ASCII", [], ""),
    ("STL binary", "STL binary", [], ""),
    ("STL binary", "SLP", [], ""),
    ("STL ASCII (assimp)", "OBJ", [], ""),
    ("STL ASCII (assimp)", "STL binary", [], ""),
    ("OBJ (assimp)", "OBJ", [], ""),
    ("OBJ (assimp)", "STL ASCII", [], ""),
    ("OBJ (assimp)", "STL binary", [], ""),
    ("OBJ quads, vt, vn, mtl", "OBJ", [], ""),
    ("OBJ quads, vt, vn, mtl", "STL ASCII", [], ""),
    ("OBJ quads, vt, vn, mtl", "STL binary", [], ""),
    ("3DS (assimp)", "STL binary", [], ""),
    ("3DS (assimp)", "OBJ", [], ""),
    ("STL binary", "3DS", [], ""),
    ("OBJ (assimp)", "3DS", [], ""),
    ("OBJ quads, vt, vn, mtl", "3DS", [], ""),
    ("OBJ quads, vt, vn, mtl", "X text", [], ""),
    ("OBJ quads, vt, vn, mtl", "X binary", [], ""),
    ("OBJ (assimp)", "X text", [], ""),
    ("NFF polygons", "STL ASCII", [], ""),
    ("NFF polygons", "STL binary", [], ""),
    ("FLT quads (vx -o=flt)", "STL ASCII (peer: OSGB)", [], ""),
    ("IGES spheres, cylinders (OCCT)", "STL binary (peer: DRAW incmesh 0.01)", [], ""),
    ("DXF 3DFACE", "STL binary", [], ""),
    ("trueSpace COB", "STL ASCII", ["-i=true"], ""),
    ("LightWave LWOB quads", "STL binary (peer: OSGB)", ["-i=lw"], ""),
    ("OBJ quads, vt, vn, mtl", "OpenFlight", [], ""),
    ("OBJ holed bicubic NURB patches", "STL ASCII", [], ""),
    # No peer; for the linearity run, whose largest ASCII output would be 11 GB.
    ("OBJ holed bicubic NURB patches", "STL binary", [], ""),
]

LINEARITY_SIZES = [250_000, 500_000, 1_000_000, 2_000_000]


def run_quietly(argv, cwd=None):
    result = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise RuntimeError("failed: %s\n%s" % (" ".join(argv), result.stderr[-2000:]))


TIME_KIND = "wall"  # or "cpu": user + system seconds (--cpu-time)


def count_instructions(argv, cwd, output):
    """Instructions one run executes (valgrind's callgrind): (count, 0), or
    None when it failed. Unlike times, counts do not depend on the load."""
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", result.stderr)
    if result.returncode != 0 or not found or not os.listdir(output):
        sys.stderr.write("  failed (status %d): %s\n%s\n" % (result.returncode, " ".join(argv), result.stderr[-1500:]))
        return None
    return int(found.group(1)), 0.0


def make_input(name, work, triangles, made):
    """The input `name` in `work` (made once, with the inputs it is made
    from, `made` keeping their paths): its path."""
    if name not in made:
        for need in INPUTS[name][3]:
            make_input(need, work, triangles, made)
        made[name] = INPUTS[name][1](work, triangles)
    return made[name]


def timed(argv, cwd, cpus=""):
    """One run under /usr/bin/time -v, pinned to the CPUs when given: the
    finished process, its wall and CPU (user + system) seconds and its peak
    MiB."""
    prefix = ["taskset", "-c", cpus] if cpus else []
    result = subprocess.run(["/usr/bin/time", "-v"] + prefix + argv, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    found = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", result.stderr)
    wall = 0.0
    for part in (found.group(1) if found else "0").split(":"):
        wall = wall * 60 + float(part)
    cpu = sum(float(m.group(1)) for m in re.finditer(r"(?:User|System) time \(seconds\): (\S+)", result.stderr))
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    return result, wall, cpu, (int(peak.group(1)) if peak else 0) / 1024.0


def wrote_output(output):
    """Whether a run left its output: a file, or a folder with a file in it."""
    if os.path.isdir(output):
        return any(os.path.getsize(os.path.join(output, f)) > 0 for f in os.listdir(output))
    return os.path.isfile(output) and os.path.getsize(output) > 0


def measure(argv, cwd, cpus, output, read_only=False):
    """One run under /usr/bin/time -v: (seconds, peak MiB), or None when the
    program failed or left no output (a file, or a folder with a file in it).
    A read-only run writes nothing, and vx ends it with status 1 (the file is
    read and not translated); a crash still fails it."""
    result, wall, cpu, peak = timed(argv, cwd, cpus)
    wrote = wrote_output(output)
    if read_only:
        wrote = True
        if result.returncode == 1 and "Sanitizer" not in result.stderr:
            result.returncode = 0
    if result.returncode != 0 or not wrote:
        sys.stderr.write("  failed (status %d%s): %s\n%s\n" % (result.returncode, "" if wrote else ", no output",
                                                              " ".join(argv), result.stderr[-1500:]))
        return None
    return (cpu if TIME_KIND == "cpu" else wall), peak


def output_bytes(output):
    """The size of what a run wrote: a file, or every file in a folder."""
    if os.path.isdir(output):
        return sum(os.path.getsize(os.path.join(output, f)) for f in os.listdir(output)
                   if os.path.isfile(os.path.join(output, f)))
    return os.path.getsize(output) if os.path.isfile(output) else 0


def baseline_command(src, size, dst):
    """Plain I/O of a row: read the input, write as many bytes as vx wrote."""
    return ["sh", "-c", 'cat "$1" > /dev/null; head -c "$2" /dev/zero > "$3"', "baseline", src, str(size), dst]


def median_of(samples):
    if not samples or any(s is None for s in samples):
        return None
    return statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples)


class Bench:
    def __init__(self, args):
        self.args = args
        self.vx = os.path.abspath(args.vx)
        self.notes = []

    def inputs_for(self, work, triangles, wanted):
        """Makes the inputs the rows need (and what they are made from)."""
        made = {}

        def make(name):
            if name in made:
                return made[name]
            fmt, maker, tools, needs = INPUTS[name]
            missing = [t for t in tools if shutil.which(t) is None]
            if missing:
                made[name] = None
                self.note("input '%s' not made: %s missing" % (name, ", ".join(missing)))
                return None
            for need in needs:
                if make(need) is None:
                    made[name] = None
                    return None
            made[name] = maker(work, triangles)
            return made[name]

        for name in wanted:
            make(name)
        return made

    def note(self, text):
        if text not in self.notes:
            self.notes.append(text)

    def vx_command(self, src, out_dir, output, extra):
        return [self.vx, "-quiet=on"] + OUTPUTS[output][2] + extra + ["-od=" + out_dir, src]

    def peers_for(self, input_name, output):
        in_fmt = INPUTS[input_name][0]
        out_fmt = OUTPUTS[output][0]
        peers = []
        for name, peer in PEERS.items():
            if in_fmt not in peer["reads"] or out_fmt not in peer["writes"]:
                continue
            if not peer["present"]():
                self.note("%s -> %s: %s skipped (%s)" % (input_name, output, name, peer["missing"]))
                continue
            peers.append(name)
        return peers

    def compare(self, triangles):
        rows = self.selected()
        work = tempfile.mkdtemp(prefix="vx_compare_", dir=self.args.work)
        try:
            inputs = self.inputs_for(work, triangles, {r[0] for r in rows})
            table = []
            for input_name, output, extra, label in rows:
                src = inputs.get(input_name)
                if src is None:
                    continue
                peers = self.peers_for(input_name, output)
                if not peers:
                    self.note("%s -> %s: no peer on this machine translates it; not timed" % (input_name, output))
                    continue
                out_fmt = OUTPUTS[output]
                for peer in peers:
                    vx_runs, peer_runs, base_runs = [], [], []
                    for i in range(self.args.runs):
                        out_dir = os.path.join(work, "vx_out")
                        shutil.rmtree(out_dir, ignore_errors=True)
                        os.makedirs(out_dir)
                        read_only = out_fmt[0] == "read"
                        vx_runs.append(measure(self.vx_command(src, out_dir, output, extra), work, self.args.cpus,
                                               out_dir, read_only))
                        if not read_only:
                            size = output_bytes(out_dir)
                            base = os.path.join(work, "baseline_out")
                            base_runs.append(measure(baseline_command(src, size, base), work, self.args.cpus, base)
                                             if size else None)
                            if os.path.exists(base):
                                os.remove(base)
                        dst = os.path.join(work, "peer_out" + out_fmt[1])
                        peer_runs.append(measure(PEERS[peer]["command"](src, dst, out_fmt[0]), work,
                                                 self.args.cpus, dst, read_only))
                        for leftover in ("peer_out" + out_fmt[1], "peer_out.mtl"):
                            if os.path.exists(os.path.join(work, leftover)):
                                os.remove(os.path.join(work, leftover))
                    row = (input_name, output + (" (%s)" % label if label else ""), peer, median_of(vx_runs),
                           median_of(peer_runs), median_of(base_runs))
                    table.append(row)
                    print_row(row, flush=True)
            return table
        finally:
            if not self.args.keep:
                shutil.rmtree(work, ignore_errors=True)

    def selected(self):
        if not self.args.only:
            return TRANSLATIONS
        wanted = [w.strip() for w in self.args.only.split(",")]
        return [r for r in TRANSLATIONS
                if any(w in part for w in wanted for part in (r[0], r[1], r[3], "%s -> %s" % (r[0], r[1])))]

    def linearity(self):
        rows = [r for r in self.selected() if r[1] in OUTPUTS]
        results = {}
        for triangles in LINEARITY_SIZES:
            work = tempfile.mkdtemp(prefix="vx_linear_", dir=self.args.work)
            try:
                inputs = self.inputs_for(work, triangles, {r[0] for r in rows})
                for input_name, output, extra, label in rows:
                    src = inputs.get(input_name)
                    if src is None:
                        continue
                    runs = []
                    for i in range(1 if self.args.instructions else self.args.runs):
                        out_dir = os.path.join(work, "vx_out")
                        shutil.rmtree(out_dir, ignore_errors=True)
                        os.makedirs(out_dir)
                        command = self.vx_command(src, out_dir, output, extra)
                        if self.args.instructions:
                            runs.append(count_instructions(command, work, out_dir))
                        else:
                            runs.append(measure(command, work, self.args.cpus, out_dir,
                                                OUTPUTS[output][0] == "read"))
                    key = (input_name, output + (" (%s)" % label if label else ""))
                    results.setdefault(key, {})[triangles] = median_of(runs)
                    sys.stderr.write("  %s -> %s at %d: %s\n" % (key[0], key[1], triangles, results[key][triangles]))
            finally:
                if not self.args.keep:
                    shutil.rmtree(work, ignore_errors=True)
        return results


def fmt(value, pattern):
    return pattern % value if value is not None else "-"


HEADER = ("| input | output | peer | vx s | vx MiB | peer s | peer MiB | speed (x faster) | memory (share) "
          "| baseline s | vx / baseline |")
RULE = "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"
# A row this close to its plain I/O is as fast as the machine lets it be,
# whatever the peer's speed.
BASELINE_DONE = 3.0


def print_row(row, flush=False):
    input_name, output, peer, vx, other, base = row
    speed = memory = over_base = None
    if vx and other:
        speed = other[0] / vx[0] if vx[0] > 0 else None
        memory = vx[1] / other[1] if other[1] > 0 else None
    if vx and base and base[0] > 0:
        over_base = vx[0] / base[0]
    marks = ""
    if speed is not None and memory is not None and PEERS[peer].get("target"):
        fast = speed >= TARGET_SPEED or (over_base is not None and over_base <= BASELINE_DONE)
        marks = " ok" if fast and memory <= PEERS[peer].get("memory_target", TARGET_MEMORY) else " BELOW TARGET"
    print("| %s | %s | %s | %s | %s | %s | %s | %s | %s%s | %s | %s |" % (
        input_name, output, peer, fmt(vx and vx[0], "%.2f"), fmt(vx and vx[1], "%.0f"),
        fmt(other and other[0], "%.2f"), fmt(other and other[1], "%.0f"),
        fmt(speed, "%.1fx"), fmt(memory, "%.2f"), marks, fmt(base and base[0], "%.2f"),
        fmt(over_base, "%.1fx")), flush=flush)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vx", default=os.path.join(ROOT, "build", "release", "translator", "frontend", "vx"))
    parser.add_argument("--triangles", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpus", default="6,7" if shutil.which("taskset") else "",
                        help="taskset CPU list every run is pinned to ('' for none)")
    parser.add_argument("--only", default="",
                        help="rows whose input, output, label or 'input -> output' contain this text "
                             "(several, separated by commas)")
    parser.add_argument("--linearity", action="store_true", help="vx alone at 0.25, 0.5, 1 and 2 million triangles")
    parser.add_argument("--sizes", default="",
                        help="with --linearity: the sizes instead, comma-separated triangle counts")
    parser.add_argument("--work", default=None, help="where the inputs and outputs go (a temporary folder)")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--instructions", action="store_true",
                        help="with --linearity: instructions executed (valgrind) instead of times")
    parser.add_argument("--cpu-time", action="store_true",
                        help="user + system CPU seconds instead of wall time (steadier on a busy machine)")
    args = parser.parse_args()
    global TIME_KIND
    TIME_KIND = "cpu" if args.cpu_time else "wall"

    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("compare: /usr/bin/time is missing (Debian package 'time')")
    if not os.access(args.vx, os.X_OK):
        sys.exit("compare: no vx program at %s (make demo builds build/release)" % args.vx)
    bench = Bench(args)
    global VX_PROGRAM
    VX_PROGRAM = os.path.abspath(args.vx)

    if args.sizes:
        LINEARITY_SIZES[:] = [int(n) for n in args.sizes.split(",")]
    if args.linearity:
        sizes = LINEARITY_SIZES
        if args.instructions:
            print("vx alone, millions of instructions executed (valgrind), per size:\n")
            print("| input | output | " + " | ".join("%gM" % (n / 1e6) for n in sizes) +
                  " | per triangle, %gM / %gM |" % (sizes[0] / 1e6, sizes[-1] / 1e6))
        else:
            print("vx alone, %s seconds and peak MiB, median of %d runs%s; load average %.1f on %d CPUs:\n" % (
                TIME_KIND, args.runs, ", pinned to CPUs " + args.cpus if args.cpus else "", os.getloadavg()[0],
                os.cpu_count() or 0))
            print("| input | output | " + " | ".join("%gM s, MiB" % (n / 1e6) for n in sizes) +
                  " | s per M triangles, %gM / %gM |" % (sizes[0] / 1e6, sizes[-1] / 1e6))
        print("|---|---|" + "---:|" * len(sizes) + "---:|")
        results = bench.linearity()
        for (input_name, output), by_size in results.items():
            small, large = by_size.get(sizes[0]), by_size.get(sizes[-1])
            per = "-"
            if args.instructions:
                cells = [("%.0f" % (by_size[n][0] / 1e6)) if by_size.get(n) else "-" for n in sizes]
                if small and large:
                    per = "%.0f / %.0f" % (small[0] / sizes[0], large[0] / sizes[-1])
            else:
                cells = [("%.2f, %.0f" % by_size[n]) if by_size.get(n) else "-" for n in sizes]
                if small and large:
                    per = "%.2f / %.2f" % (small[0] / (sizes[0] / 1e6), large[0] / (sizes[-1] / 1e6))
            print("| %s | %s | %s | %s |" % (input_name, output, " | ".join(cells), per), flush=True)
    else:
        print("%d triangles, %s seconds, median of %d runs each, vx and peer in turn%s; load average %.1f on %d CPUs:\n" % (
            args.triangles, TIME_KIND, args.runs, ", pinned to CPUs " + args.cpus if args.cpus else "",
            os.getloadavg()[0], os.cpu_count() or 0))
        print(HEADER)
        print(RULE)
        bench.compare(args.triangles)
    if bench.notes:
        print()
        for text in bench.notes:
            print("- " + text)


if __name__ == "__main__":
    main()
