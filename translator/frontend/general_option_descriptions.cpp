// What each general option does, for the options reference.
#include "translator/frontend/option_descriptions.h"

namespace {

// Supplies the reference text of the general options as a constant table of name and description,
// which the function at the end hands out whole. Names stand without the leading dash, while the
// descriptions write it when they refer to another option, as in `-i`; backticks mark words to be
// typed literally. Row order carries meaning: the text of "out-anim-reduce-keys" speaks of "the
// thresholds below", so the distance and angular rows must stay after it. Some texts also state
// defaults held in frontend_globals.cpp, such as no welding (-1) or smoothing off at angle 0, and
// must change with them.
constexpr Option_Description kGeneral[] = {
    {"i", "The format of the input files. Without it each file's format is found from its extension or contents, but for 3DMF files, Lumscript files and Softimage scenes (.dsc), which need it."},
    {"in", "The same as `-i`."},
    {"o", "The format to write. Each input is written to a file of the same base name with this format's extension."},
    {"out", "The same as `-o`."},
    {"of", "Read every input into one scene and write that scene once, to this file name."},
    {"id", "The folder to read input files from: a relative input name is looked for there by its last part."},
    {"od", "The folder the output files are written to; without it, the current folder."},
    {"quiet", "`on`: print no progress, statistics or information; warnings and errors are still printed."},
    {"backupfiles", "`on`: an output that replaces an existing file first keeps the old one as a backup (`.bak`)."},
    {"confirmoverwrites",
     "Ask at the terminal before the toolkit replaces a file. A translation replaces its outputs and images without "
     "asking; only files a script has the toolkit write (listings, maps) are asked about, and nothing is asked "
     "without a terminal on standard input."},
    {"always-use-triangulator2",
     "`on`: break every polygon into triangles with the toolkit's own triangulator instead of the GLU tessellator."},
    {"always-assume-complex-polys",
     "`on`: the toolkit's own triangulator takes its sweep, which copes with crossing edges, for every polygon "
     "(slower)."},
    {"weldvertices",
     "Before writing, merge the vertices of each object that lie closer than this distance. Not given: no welding."},
    {"unifynormals", "`on`: before writing, turn polygons so that neighbours in each object face the same way."},
    {"flipnormals",
     "Before writing, turn each object's polygons to face `outward` or `inward` of its volume; `disabled` leaves "
     "them."},
    {"autosmooth",
     "Before writing, compute vertex normals, smoothing across edges whose polygons meet at less than this angle "
     "(degrees). 0: off."},
    {"weldothers",
     "Before writing, merge each object's normals, colours, texture coordinates and tangents that differ by less "
     "than this. Not given: off."},
    {"flipallnormals", "`on`: before writing, reverse the facing of every polygon."},
    {"removedblsided",
     "Before writing, remove each polygon that repeats another (same corners in any order, within this distance). "
     "Not given: off."},
    {"nurbs-tesellation-method",
     "How NURBS surfaces and curves are broken into polygons and lines: `uniform` (fixed steps) or `adaptive` (to a "
     "deviation)."},
    {"nurbs-uniform-u-subdiv", "Uniform NURBS tessellation: the steps along a surface's U direction."},
    {"nurbs-uniform-v-subdiv", "Uniform NURBS tessellation: the steps along a surface's V direction."},
    {"nurbs-adaptive-surface-deviation",
     "Adaptive NURBS tessellation: how far the polygons may stray from the surface (smaller: more polygons)."},
    {"nurbs-adaptive-curve-deviation",
     "Adaptive NURBS tessellation: how far the lines may stray from a curve (smaller: more points)."},
    {"out-anim-resamplekeyframes",
     "`on`: the 3D Studio, LightWave and Softimage writers write animation as keys resampled at every frame."},
    {"out-anim-ena-trans-kf-resampling", "`on`: resampling includes position keys."},
    {"out-anim-ena-scale-kf-resampling", "`on`: resampling includes scale keys."},
    {"out-anim-ena-rotate-kf-resampling", "`on`: resampling includes rotation keys."},
    {"out-anim-time-interval",
     "The frames resampled: the whole `animation`, or only from the first to the last key (`keylistextents`)."},
    {"out-anim-reduce-keys",
     "`on`: after resampling, drop keys that the neighbouring keys already give within the thresholds below."},
    {"out-anim-reduction-distance-threshold",
     "Key reduction: a position or scale key within this distance of its neighbours' line is dropped."},
    {"out-anim-reduction-angular-threshold",
     "Key reduction: a rotation key within this angle (degrees) of its neighbours' path is dropped."},
    {"out-line-ending", "The line ending of text files written: `cr`, `lf` or `crlf`."},
};

}  // namespace

// Returns a view of the table, not a copy. The array has static storage, so the span stays valid
// for the whole run and callers have nothing to free. Its length comes from the array type, so a
// row added to or removed from the table is picked up without a count to maintain. The table is
// constexpr and therefore ready before any dynamic initialisation, which lets this be called even
// from another file's static initialiser. The elements are const: a caller that wants to sort or
// filter the rows must do so on its own copy, and the table's order is what it sees here.
std::span<const Option_Description> General_Option_Descriptions() { return kGeneral; }
