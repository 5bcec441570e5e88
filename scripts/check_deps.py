#!/usr/bin/env python3
"""Checks that everything the build, the demo and the tests take from the
system comes from a Debian package that scripts/install-deps.sh installs, and
from the list that installs it: make demo installs the build's list only, so
what the build or the demo uses must be named there, not in the test list.

What is used is read off the build and the tree, never off a second list:

  - the build (--build DIR): the file paths CMake found (the FILEPATH and
    PATH entries of CMakeCache.txt: libraries, include folders, programs),
    every system header the compiler read (`ninja -t deps`), the libraries
    named on the link lines of build.ninja, and the NEEDED entries of every
    program built there (`readelf -d`, resolved through `ldconfig -p`);
  - the tree: every outside program the tests, scripts and benchmarks call
    (the command words of shell scripts, CMake test commands, and the first
    word of the string literals of C++ and Python sources), resolved with the
    search path of a fresh Debian machine, and every Python module they
    import, resolved to its file by the system's python3.

Each use is judged against one list: what the libraries and programs of the
build read and link, and the configuration make demo makes (configured, not
built, in a temporary folder), against the build's list; what the test
binaries read, link and call against the build's and the test list; bench/
against the bench list (which holds the test list); the fuzz scripts and
harnesses against the fuzz list on top of the build's. The package must be named in its
list, be installed because a named package depends on it, or belong to the
base system (Essential, or Priority required or important). Tools the build
only uses when present (ALLOWED_OPTIONAL) may stand outside.

Exit status 0 when all is covered; 1, with one line per missing package
naming it and what needs it.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Used when present, never needed: ccache and lld speed the build up.
ALLOWED_OPTIONAL = {"ccache", "lld", "lld-14", "lld-15"}
# The search path of a fresh Debian machine: a program found only outside it
# (pyenv, cargo, /usr/local) is not one a fresh machine has.
DEBIAN_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
SYSTEM_PYTHON = "/usr/bin/python3"
# Which list of install-deps.sh a file's use is judged against: the first
# prefix that matches; the files the demo runs (demo_files) and the rest of
# the tree (cmake/, Makefile, CMakeLists.txt) go with the build's list ("").
MODES = [("bench/", "--bench"), ("scripts/fuzz", "fuzz"), ("tests/fuzz/", "fuzz"), ("tests/", "test"),
         ("scripts/", "test")]
# Build outputs that belong to the tests: their objects, programs and links.
TEST_OUTPUTS = re.compile(r"^(?:tests/|fuzz-replay/|registration/test_)")

WORD = re.compile(r"^[A-Za-z][A-Za-z0-9_.+-]*$")
SHELL_WORDS = re.compile(r"(?:^|[|;&(`]|\$\(|\bthen\b|\bdo\b|\belse\b|\bexec\b)\s*([A-Za-z/][A-Za-z0-9_./+-]*)")
STRING_LITERAL = re.compile(r"(?<![A-Za-z0-9_])[rbfRBF]?\"((?:[^\"\\\n]|\\.)*)\"|'((?:[^'\\\n]|\\.)*)'")
PY_IMPORT = re.compile(r"^\s*(?:import\s+([A-Za-z_]\w*)[\w.]*\s*(?:,|\bas\b|#|$)|from\s+([A-Za-z_]\w*)[\w.]*\s+import\b)", re.M)
INLINE_IMPORT = re.compile(r"\bimport\s+([A-Za-z_][A-Za-z0-9_]*)")


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def install_list(script, mode):
    out = run(["sh", script, "--list"] + ([mode] if mode else []))
    if out.returncode != 0:
        sys.exit("check_deps: %s --list failed: %s" % (script, out.stderr.strip()))
    return set(out.stdout.split())


class Packages:
    """The installed packages with what they depend on and provide."""

    def __init__(self):
        fmt = "${Package}\t${Status}\t${Essential}\t${Priority}\t${Provides}\t${Depends}, ${Pre-Depends}\n"
        out = run(["dpkg-query", "-W", "-f", fmt]).stdout
        self.depends, self.base, self.providers = {}, set(), {}
        for line in out.splitlines():
            name, status, essential, priority, provides, depends = (line.split("\t") + [""] * 6)[:6]
            if "install ok installed" not in status:
                continue
            self.depends[name] = depends
            if essential == "yes" or priority in ("required", "important"):
                self.base.add(name)
            for p in provides.split(","):
                p = p.strip().split(" ")[0].split(":")[0]
                if p:
                    self.providers.setdefault(p, set()).add(name)

    def installed(self, name):
        return name in self.depends

    def closure(self, names):
        """Names and every installed package they depend on, recursively."""
        seen, todo = set(), [n for n in names if self.installed(n)]
        while todo:
            name = todo.pop()
            if name in seen:
                continue
            seen.add(name)
            for alternatives in self.depends.get(name, "").split(","):
                for alt in alternatives.split("|"):
                    dep = alt.strip().split(" ")[0].split(":")[0]
                    if not dep:
                        continue
                    for target in [dep] + sorted(self.providers.get(dep, ())):
                        if self.installed(target) and target not in seen:
                            todo.append(target)
        return seen


def owners(paths):
    """Maps each path to the packages that own it (dpkg -S), trying the path
    as given and as resolved, since /lib and /usr/lib are one folder."""
    found = {}
    candidates = {}
    for p in paths:
        forms = {p, os.path.realpath(p)}
        for f in list(forms):
            if f.startswith("/usr/lib/") or f.startswith("/usr/bin/") or f.startswith("/usr/sbin/"):
                forms.add(f[4:])
            elif f.startswith(("/lib/", "/bin/", "/sbin/")):
                forms.add("/usr" + f)
        candidates[p] = forms
    every = sorted({f for forms in candidates.values() for f in forms})
    owned = {}
    # dpkg reads its whole database each run: as few runs as the command
    # line's length allows.
    for i in range(0, len(every), 5000):
        out = run(["dpkg", "-S"] + every[i:i + 5000]).stdout
        for line in out.splitlines():
            if line.startswith("diversion "):
                continue
            pkgs, _, path = line.partition(": ")
            owned.setdefault(path, set()).update(p.strip().split(":")[0] for p in pkgs.split(","))
    for p, forms in candidates.items():
        found[p] = set().union(*(owned.get(f, set()) for f in forms))
    return found


def inside(path, roots):
    path = os.path.realpath(path)
    return any(path == r or path.startswith(r + os.sep) for r in roots)


# ---- what the build uses -------------------------------------------------

def output_mode(output):
    """The list a build output's uses are judged against."""
    if TEST_OUTPUTS.match(output):
        return "test"
    if output.startswith("bench/"):
        return "--bench"
    return ""


def cache_paths(build, mode_of_variable=lambda name: ""):
    """The paths CMake found: mode -> path -> why."""
    paths = {}
    for line in open(os.path.join(build, "CMakeCache.txt"), errors="replace"):
        m = re.match(r"^([A-Za-z0-9_]+):(FILEPATH|PATH)=(/.*)$", line.strip())
        if m and os.path.exists(m.group(3)) and m.group(1) != "CMAKE_INSTALL_PREFIX":
            paths.setdefault(mode_of_variable(m.group(1)), {}).setdefault(m.group(3), "CMakeCache.txt " + m.group(1))
    return paths


def header_paths(build):
    """The headers the compiler read, by the object that read them."""
    out = run(["ninja", "-C", build, "-t", "deps"]).stdout
    paths = {}
    mode = ""
    for line in out.splitlines():
        s = line.strip()
        if not line.startswith(" ") and ": #deps" in line:
            mode = output_mode(line.split(": #deps", 1)[0])
        elif line.startswith("    ") and s.startswith("/"):
            paths.setdefault(mode, {}).setdefault(os.path.normpath(s), "headers the compiler read")
    return paths


def link_paths(build):
    """The libraries on the link lines, by what they link."""
    paths = {}
    ninja_file = os.path.join(build, "build.ninja")
    if not os.path.exists(ninja_file):
        return paths
    mode = ""
    for line in open(ninja_file, errors="replace"):
        if line.startswith("build "):
            mode = output_mode(line[len("build "):].split(":", 1)[0].split()[0])
        elif line.lstrip().startswith("LINK_LIBRARIES ="):
            for word in line.split("=", 1)[1].split():
                if word.startswith("/") and os.path.exists(word):
                    paths.setdefault(mode, {}).setdefault(word, "link lines of build.ninja")
    return paths


def elf_programs(build):
    for dirpath, _, files in os.walk(build):
        for f in files:
            p = os.path.join(dirpath, f)
            if os.access(p, os.X_OK) and not os.path.islink(p) and os.path.isfile(p):
                with open(p, "rb") as fh:
                    if fh.read(4) == b"\x7fELF":
                        yield p


def needed_paths(build):
    libs = {}
    for line in run(["ldconfig", "-p"]).stdout.splitlines():
        m = re.match(r"^\s*(\S+) \(([^)]*)\) => (\S+)$", line)
        if m and "x86-64" in m.group(2) or (m and "64" in m.group(2)):
            libs.setdefault(m.group(1), m.group(3))
    paths = {}
    for prog in elf_programs(build):
        rel = os.path.relpath(prog, build)
        out = run(["readelf", "-d", prog]).stdout
        for soname in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out):
            if soname in libs:
                paths.setdefault(output_mode(rel), {}).setdefault(libs[soname], "NEEDED by " + rel)
    return paths


def demo_configuration(root):
    """The cmake arguments make demo configures its build with."""
    text = open(os.path.join(root, "Makefile")).read()
    m = re.search(r"^demo:.*?\n((?:\t.*\n)+)", text, re.M | re.S)
    for line in (m.group(1).splitlines() if m else []):
        c = re.search(r"\$\(CMAKE_GEN\)\s+-B\s+\S+\s+(.*?)\s*(?:>|$)", line)
        if c:
            return c.group(1).split()
    sys.exit("check_deps: found no configuration of the demo build in the Makefile")


def variables_found_in(root, folder):
    """The cache variables the find_ calls of a folder's CMake files set."""
    names = set()
    for dirpath, _, files in os.walk(os.path.join(root, folder)):
        for f in files:
            if f == "CMakeLists.txt" or f.endswith(".cmake"):
                text = open(os.path.join(dirpath, f), errors="replace").read()
                names.update(re.findall(r"\bfind_(?:library|program|path|file)\s*\(\s*([A-Za-z0-9_]+)", text))
    return names


def demo_build_uses(root):
    """What make demo's configuration finds and links, read off a
    configuration made in a temporary folder (not built): the build's list
    must cover it, bench/'s own finds and links apart."""
    bench_variables = variables_found_in(root, "bench")
    with tempfile.TemporaryDirectory() as tmp:
        out = run(["cmake", "-G", "Ninja", "-S", root, "-B", tmp, "-Wno-dev"] + demo_configuration(root))
        if out.returncode != 0:
            sys.exit("check_deps: configuring the demo build failed:\n" + out.stdout + out.stderr)
        uses = cache_paths(tmp, lambda name: "--bench" if name in bench_variables else "")
        for mode, found in link_paths(tmp).items():
            for p, why in found.items():
                uses.setdefault(mode, {}).setdefault(p, "make demo's " + why)
    return uses


# ---- what the tests and scripts call -------------------------------------

LIST_NAMES = {"": "", "test": " test", "fuzz": " fuzz", "--bench": " --bench"}


def demo_files(root):
    """The scripts make demo runs, and the files of the tree they run."""
    files = {"scripts/install-deps.sh", "scripts/demo.sh"}
    text = open(os.path.join(root, "scripts", "demo.sh"), errors="replace").read()
    files.update(re.findall(r"\$root/([A-Za-z0-9_./-]+)", text))
    return files


def tree_files(root):
    for top in ("tests", "scripts", "bench", "cmake"):
        for dirpath, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in ("corpus", "__pycache__")]
            for f in files:
                yield os.path.join(dirpath, f)
    for f in ("Makefile", "CMakeLists.txt"):
        yield os.path.join(root, f)


RUNNERS = re.compile(r"(?:have|which|tool|run|program|command|spawn|system|popen|exec|call|check_output|Popen)\w*\s*\(\s*$",
                     re.I)
COMMAND_SHAPE = re.compile(r"^\S+\s+.*(?:\s-|'|>|\||&&)")


def opens_list(before):
    """True when the text before a literal ends with a list's "[" (not a
    subscript such as k["time"])."""
    b = before.rstrip()
    if not b.endswith("["):
        return False
    b = b[:-1].rstrip()
    return not b or not (b[-1].isalnum() or b[-1] in "_])\"'")


def literal_commands(text):
    """First words of the string literals that are shaped like a command: an
    absolute program path, a word with options, quotes or redirections after
    it, or a lone word that opens a list or is handed to a runner."""
    for m in STRING_LITERAL.finditer(text):
        literal = m.group(1) if m.group(1) is not None else (m.group(2) or "")
        before = text[max(0, m.start() - 40):m.start()]
        for stage in re.split(r"\||&&|;", literal):
            parts = stage.split()
            if not parts:
                continue
            word = parts[0].strip("'\"")
            if word.startswith("/"):
                yield word
            elif len(parts) > 1 and COMMAND_SHAPE.match(literal.strip()):
                yield word
            elif len(parts) == 1 and stage is literal and (opens_list(before) or RUNNERS.search(before)):
                yield word


def command_words(path, text):
    """Words that may name a program: the command positions of shell text and
    CMake test commands, and the command-shaped string literals of sources."""
    words = set()
    cmake = path.endswith((".txt", ".cmake"))
    if cmake or path.endswith((".sh", "Makefile")) or text.startswith("#!/bin/sh"):
        for line in text.splitlines():
            line = line.split("#", 1)[0] if not line.lstrip().startswith("#!") else ""
            # CMake runs programs only through COMMAND; its own commands
            # (file(), if(... import ...)) are not programs.
            if not cmake:
                words.update(m.group(1) for m in SHELL_WORDS.finditer(line))
            m = re.search(r"\bCOMMAND\s+(\S+)", line)
            if m:
                words.add(m.group(1))
    if path.endswith((".cpp", ".h", ".py", ".cc")):
        words.update(literal_commands(text))
    return words


def python_modules(path, text):
    mods = set()
    if path.endswith(".py"):
        mods.update(a or b for a, b in PY_IMPORT.findall(text))
    for m in re.finditer(r"python3?\s+-c\s+[\"']([^\"']*)", text):
        mods.update(INLINE_IMPORT.findall(m.group(1)))
    return mods


def resolve_programs(words, roots):
    paths = {}
    for w in words:
        if w.startswith("/"):
            p = w if os.path.isfile(w) and os.access(w, os.X_OK) else None
        elif WORD.match(w):
            p = shutil.which(w, path=DEBIAN_PATH)
        else:
            p = None
        if p and not inside(p, roots):
            paths[p] = w
    return paths


def resolve_modules(mods, root):
    if not mods or not os.path.exists(SYSTEM_PYTHON):
        return {}, []
    local = set()
    for dirpath, _, files in os.walk(root):
        local.update(f[:-3] for f in files if f.endswith(".py"))
    names = sorted(m for m in mods if m not in local)
    code = ("import importlib.util,sys\n"
            "for n in sys.argv[1:]:\n"
            "  if n in sys.stdlib_module_names or n in sys.builtin_module_names: continue\n"
            "  try: s=importlib.util.find_spec(n)\n"
            "  except Exception: s=None\n"
            "  print(n, s.origin if s and s.origin else ('MISSING' if s is None else 'NAMESPACE'))\n")
    out = run([SYSTEM_PYTHON, "-c", code] + names).stdout
    paths, missing = {}, []
    for line in out.splitlines():
        name, _, origin = line.partition(" ")
        if origin == "MISSING":
            missing.append(name)
        elif origin.startswith("/"):
            paths[origin] = "python module " + name
    return paths, missing


def gather_uses(build, root, script):
    """What the build, make demo's configuration and the tree use, by the list
    each use is judged against: ({mode: {path: why}}, {offence}), the
    offences being Python modules no package provides."""
    # what needs checking, under each mode: path -> why. The test build's
    # own configuration is the tests'; make demo's is read off a
    # configuration of its own.
    uses = {}
    found_in_build = [{"test": cache_paths(build).get("", {})}, header_paths(build), link_paths(build),
                      needed_paths(build), demo_build_uses(root)]
    for found in found_in_build:
        for mode, paths in found.items():
            for p, why in paths.items():
                if not inside(p, (root, build)):
                    uses.setdefault(mode, {}).setdefault(p, why)

    demo = demo_files(root)
    importers = {}
    for path in tree_files(root):
        if not os.path.isfile(path) or os.path.getsize(path) > 2_000_000:
            continue
        rel = os.path.relpath(path, root)
        if rel == "scripts/install-deps.sh" or os.path.samefile(path, script):
            continue  # it names packages, one a line, not programs
        mode = "" if rel in demo else next((m for prefix, m in MODES if rel.startswith(prefix)), "")
        try:
            text = open(path, encoding="utf-8", errors="replace").read()
        except OSError:
            continue
        bucket = uses.setdefault(mode, {})
        for p, word in resolve_programs(command_words(rel, text), (root, build)).items():
            bucket.setdefault(p, "%s calls %s" % (rel, word))
        for m in python_modules(rel, text):
            importers.setdefault(m, []).append((rel, mode))

    found, missing = resolve_modules(set(importers), root)
    for p, why in found.items():
        for rel, mode in importers[why.split()[-1]]:
            uses.setdefault(mode, {}).setdefault(p, "%s: %s" % (rel, why))
    offences = {"%s: python module %s is not installed" % (importers[m][0][0], m) for m in missing}
    return uses, offences


def judge(uses, offences, root, script):
    """Prints each use no package of the script's lists covers; 1 when any."""
    pkgs = Packages()
    named = {mode: install_list(script, mode) for mode in ("", "test", "fuzz", "--bench")}
    accepted = {}
    for mode, names in named.items():
        if mode:
            names = names | named[""]
        if mode == "--bench":
            names = names | named["test"]
        accepted[mode] = pkgs.closure(names) | pkgs.base | ALLOWED_OPTIONAL

    offences = set(offences)
    for mode, paths in uses.items():
        owned = owners(sorted(paths))
        for p, why in sorted(paths.items()):
            pk = owned.get(p, set())
            if not pk:
                # Files no package owns (generated by a package's scripts, or
                # left by hand) are judged by the folder they lie in.
                if p.startswith(("/usr/local/", "/opt/", "/root/", "/home/")):
                    offences.add("%s: %s is from no Debian package" % (why, p))
                continue
            if not (pk & accepted[mode]):
                name = " or ".join(sorted(pk))
                offences.add("package %s is not installed by %s%s (%s needs %s)"
                             % (name, os.path.relpath(script, root), LIST_NAMES[mode], why, p))
    for line in sorted(offences):
        print(line)
    if offences:
        print("check_deps: %d use(s) not covered by %s" % (len(offences), os.path.relpath(script, root)))
        return 1
    print("check_deps: every system file the build and the tests use comes from a package install-deps.sh installs")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", required=True, help="a configured and built tree")
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--install-script", help="default: <source>/scripts/install-deps.sh")
    # Finding what is used is most of the check's time: a run may keep it
    # for another that judges the same uses against another script.
    ap.add_argument("--save-uses", metavar="FILE", help="also write what is used to FILE")
    ap.add_argument("--uses", metavar="FILE", help="judge the uses a run wrote with --save-uses")
    args = ap.parse_args()
    root = os.path.realpath(args.source)
    build = os.path.realpath(args.build)
    script = args.install_script or os.path.join(root, "scripts", "install-deps.sh")

    if args.uses:
        with open(args.uses) as f:
            saved = json.load(f)
        uses, offences = saved["uses"], set(saved["offences"])
    else:
        if args.save_uses and os.path.exists(args.save_uses):
            os.remove(args.save_uses)
        uses, offences = gather_uses(build, root, script)
        if args.save_uses:
            with open(args.save_uses + ".part", "w") as f:
                json.dump({"uses": uses, "offences": sorted(offences)}, f)
            os.replace(args.save_uses + ".part", args.save_uses)
    return judge(uses, offences, root, script)


if __name__ == "__main__":
    sys.exit(main())
