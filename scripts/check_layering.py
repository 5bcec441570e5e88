#!/usr/bin/env python3
"""Checks that the libraries of the tree include and call each other in one
direction only.

The order of the libraries, bottom to top, is the table LAYERS below. A
library may include the headers of, and link against, libraries on a lower
layer only; libraries on one layer (the importers and exporters, ray tracing
and collision) never reach each other. The check reads:

  - every source file under the library folders: each `#include "a/b/c.h"`
    of a repository header must point into the same library or a lower one;
  - every CMakeLists.txt with vx_library(<name> ... DEPS ...): each DEP must
    be a lower library, and the DEPS graph must have no cycle;
  - with --build <dir>: the link graph CMake generated there
    (vx_libraries.txt, the libraries as finally linked) against the same
    rules, and, for every static library built there, the symbols it leaves
    undefined: each must be defined by the library itself, a lower library
    or the system, never by a library above it;
  - weak definitions (`__attribute__((weak))`, LX_STAND_IN) and stand-in
    files named pending_*, which are not allowed anywhere in the libraries.

Exit status 0 when the tree keeps the order; 1, with one line per offence
naming the file and the include (or library and symbol), when it does not.
"""
import argparse
import os
import re
import subprocess
import sys

# Bottom to top. Each entry: (layer name, folder prefixes). A folder belongs
# to the layer of its longest matching prefix; one library per folder, as
# cmake/vx.cmake builds them.
LAYERS = [
    ("runtime", ["toolkit/runtime"]),
    ("images", ["toolkit/images"]),
    ("scene", ["toolkit/scene"]),
    ("nurbs", ["toolkit/nurbs"]),
    ("animation", ["toolkit/animation"]),
    ("surfaces", ["toolkit/surfaces"]),
    ("geometry", ["toolkit/geometry"]),
    ("render", ["toolkit/render"]),
    ("raytrace, collision", ["toolkit/raytrace", "toolkit/collision"]),
    ("export", ["toolkit/export"]),
    ("files", ["toolkit/files"]),
    ("frontend", ["translator/frontend"]),
    ("format libraries", ["dbdk", "metafile3d/reader", "translator/importers/common"]),
    ("database", ["dbdk/database"]),
    ("converters", ["translator/importers", "translator/exporters", "translator/softimage", "metafile3d"]),
]

# Folders of library sources; everything else (tests, bench, tools, scripts)
# is a client and may include any library.
LIBRARY_ROOTS = ["toolkit", "translator", "metafile3d", "dbdk"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc", ".def")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
WEAK = re.compile(r"__attribute__\s*\(\(\s*weak|\bLX_STAND_IN\b|#\s*pragma\s+weak")
VX_LIBRARY = re.compile(r"vx_library\s*\(\s*([A-Za-z0-9_]+)(.*?)\)", re.S)
CMAKE_WORD = re.compile(r"[A-Za-z0-9_${}]+")


def layer_prefixes():
    table = []
    for index, (_, prefixes) in enumerate(LAYERS):
        for prefix in prefixes:
            table.append((prefix, index))
    # Longest prefix first, so that metafile3d/reader wins over metafile3d.
    table.sort(key=lambda item: -len(item[0]))
    return table


PREFIXES = layer_prefixes()


def library_of(path):
    """(library folder, layer index) of a repository path, or (None, None)."""
    parts = path.split("/")
    for prefix, index in PREFIXES:
        depth = prefix.count("/") + 1
        if parts[:depth] == prefix.split("/"):
            # Importers and exporters: one library per format folder.
            if prefix in ("translator/importers", "translator/exporters") and len(parts) > depth + 1:
                return "/".join(parts[: depth + 1]), index
            return prefix, index
    if parts[0] in LIBRARY_ROOTS and len(parts) > 1:
        return "/".join(parts[:2]), None
    return None, None


def layer_name(index):
    return LAYERS[index][0] if index is not None else "no layer"


def source_files(root):
    for top in LIBRARY_ROOTS:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                yield os.path.relpath(os.path.join(folder, name), root)


def check_sources(root, offences):
    for path in source_files(root):
        name = os.path.basename(path)
        lib, level = library_of(path)
        if lib and (name.startswith("pending_") or os.path.splitext(name)[0].endswith("_pending")):
            offences.append(f"{path}: stand-in file; give the default its owner's name (see README, Architecture)")
        if not path.endswith(SOURCE_SUFFIXES):
            continue
        if lib and level is None:
            offences.append(f"{path}: folder {lib} has no place in the library order of scripts/check_layering.py")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                if WEAK.search(line) and not line.lstrip().startswith("//"):
                    offences.append(f"{path}:{number}: weak definition; use a seam or a strong default")
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if not os.path.exists(os.path.join(root, target)):
                    continue  # a header beside the file or a system one
                other, other_level = library_of(target)
                if other is None or other == lib:
                    continue
                if other_level is None or other_level >= level:
                    offences.append(
                        f'{path}:{number}: #include "{target}" reaches {other} ({layer_name(other_level)}) '
                        f"from {lib} ({layer_name(level)})"
                    )


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def cmake_libraries(root):
    """{library name: (folder, [deps])} from every vx_library call."""
    libraries = {}
    for top in LIBRARY_ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            if "CMakeLists.txt" not in files:
                continue
            rel = os.path.relpath(folder, root)
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = strip_cmake_comments(f.read())
            for m in VX_LIBRARY.finditer(text):
                words = CMAKE_WORD.findall(m.group(2))
                deps, section = [], None
                for w in words:
                    if w in ("SOURCES", "DEPS", "SYSTEM"):
                        section = w
                    elif section == "DEPS" and not w.startswith("$"):
                        deps.append(w)
                libraries[m.group(1)] = (rel, deps)
    return libraries


def find_cycle(graph):
    """One cycle of the graph as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check_graph(libraries, graph, what, offences):
    for name in sorted(graph):
        folder = libraries.get(name, (None,))[0]
        _, level = library_of(folder) if folder else (None, None)
        for dep in graph[name]:
            if dep not in libraries:
                continue  # a system or imported library
            dep_folder = libraries[dep][0]
            _, dep_level = library_of(dep_folder)
            if level is None or dep_level is None or dep_level >= level:
                offences.append(
                    f"{folder}/CMakeLists.txt: {what} of {name} names {dep} ({layer_name(dep_level)}), "
                    f"not below {name} ({layer_name(level)})"
                )
    cycle = find_cycle({k: [d for d in v if d in libraries] for k, v in graph.items()})
    if cycle:
        offences.append(f"{what}: cycle between libraries: {' -> '.join(cycle)}")


def read_build_libraries(build):
    """{name: (folder, archive, [link libraries])} from vx_libraries.txt."""
    path = os.path.join(build, "vx_libraries.txt")
    if not os.path.exists(path):
        return None
    result = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 4:
                continue
            name, folder, archive, links = fields[:4]
            result[name] = (folder, archive, [l for l in links.split(";") if l])
    return result


def archive_symbols(archives):
    """{archive: (defined externals, [(member, undefined symbol)])} of static
    libraries. One nm reads them all: each nm run loads the linker plugins
    it finds (LLVM's among them), which costs more than reading an archive."""
    tables = {archive: (set(), []) for archive in archives}
    if not archives:
        return tables
    out = subprocess.run(["nm", "--format=posix", "-A"] + list(archives), capture_output=True, text=True, check=True)
    for line in out.stdout.splitlines():
        # "lib.a[member.o]: symbol T value size"
        head, _, rest = line.partition(": ")
        fields = rest.split()
        if len(fields) < 2:
            continue
        bracket = head.find("[")
        archive, member = (head[:bracket], head[bracket + 1 : -1]) if bracket >= 0 else (head, head)
        if archive not in tables:
            continue
        defined, undefined = tables[archive]
        if fields[1] == "U":
            undefined.append((member, fields[0]))
        elif fields[1] in "TDBRVWGSCui":
            defined.add(fields[0])
    return tables


def check_symbols(built, offences):
    present = {name: info for name, info in built.items() if os.path.exists(info[1])}
    by_archive = archive_symbols([info[1] for info in present.values()])
    tables = {name: by_archive[info[1]] for name, info in present.items()}
    owners_of = {}
    for name, (defined, _) in tables.items():
        for sym in defined:
            owners_of.setdefault(sym, set()).add(name)
    for name, (defined, undefined) in sorted(tables.items()):
        _, level = library_of(present[name][0])
        reported = set()
        for member, sym in undefined:
            if sym in defined or sym in reported:
                continue
            owners = owners_of.get(sym, set())
            if not owners:
                continue  # the system's, or a program's
            if level is not None and any(
                (lambda l: l is not None and l < level)(library_of(present[o][0])[1]) for o in owners
            ):
                continue
            reported.add(sym)
            pretty = subprocess.run(["c++filt", sym], capture_output=True, text=True).stdout.strip()
            offences.append(
                f"{present[name][0]} ({member}) calls {pretty}, defined in {', '.join(sorted(owners))} above it; "
                f"call up through a seam"
            )


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--build", help="build tree: also check its link graph and the archives' symbols")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    offences = []
    check_sources(root, offences)
    libraries = cmake_libraries(root)
    check_graph(libraries, {n: deps for n, (_, deps) in libraries.items()}, "DEPS", offences)
    if args.build:
        built = read_build_libraries(args.build)
        if built is None:
            offences.append(f"{args.build}: no vx_libraries.txt; configure with cmake first")
        else:
            names = {n: (folder, []) for n, (folder, _, _) in built.items()}
            check_graph(names, {n: links for n, (_, _, links) in built.items()}, "link libraries", offences)
            check_symbols(built, offences)

    for line in offences:
        print(line)
    if offences:
        print(f"{len(offences)} offence(s) against the library order (scripts/check_layering.py, LAYERS)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
