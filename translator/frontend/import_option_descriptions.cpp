// What each "in-" option does, for the options reference. Where a reader
// takes an option and acts on nothing, the line says so.
#include "translator/frontend/option_descriptions.h"

namespace {

// Shared wording.
#define VX_NO_EFFECT "Taken, but has no effect in this build."
// Stands alone as the whole description of the options that use it, so a change of wording here
// reaches several formats at once and must stay true for each of their readers. The option's name
// does not decide whether it fits: in-nff-report-statistics sounds the same but carries the
// no-effect text, and in-dxf-list-parsing-stats has wording of its own because it speaks of
// entities. Check what the reader does before giving this text to a new entry.
#define VX_STATS "`on`: print counts of what was read when the file is done."
// Shared by the DXF, trueSpace and Wavefront entries, whose readers are described as warning about
// records they skip or mend. Similar names elsewhere mean something else: in-3ds-print-warn
// concerns chunks that are not read, so it is spelled out in its own row, and in-3dmf-print-warn
// carries the no-effect text. An edit here should hold for all three users; a difference in one
// reader belongs in that reader's row.
#define VX_WARN "`on`: print a warning for each record that is skipped or mended."
#define VX_SMOOTH_ANGLE "The angle (degrees) below which neighbouring polygons share smoothed normals."
// Serves both the 3DMF and the Strata entries, which is why the folder option appears with dots in
// place of its format prefix. The third choice is the one the matching texture-dest-directory rows
// call use-specific-directory. The last sentence, that an image takes the next free name, is also
// the reason the two confirm-txtr-overwrites rows give for having no effect, so these texts must
// change together. The pieces are joined into one literal: each needs its own trailing space, and
// a backslash must be the last character of every line but the final one.
#define VX_TEXTURE_DIR_TYPE                                                                                     \
  "Where the images the file holds by their pixels go: where the run writes its outputs (`-od`, a `-of` name's " \
  "folder, else the folder vx runs in), the input file's folder, or the `-...-texture-dest-directory` folder. "  \
  "An image takes the next free name where another file stands at its own."

// Each row pairs an option name, written without its leading dash, with its text; options
// mentioned inside a text do carry the dash. The compiler checks none of those mentions, so
// renaming an option means searching the texts too. Adjacent literals join, which lets long texts
// span lines and lets in-wave-read-material-file add a sentence to the shared wording; a comma
// lost after a name would merge name and text. Similar names can act differently:
// -in-sspro-read-lights = on alone leaves only lights being read, while -in-3dmf-read-lights = on
// alone only stops textures from being attached.
constexpr Option_Description kImport[] = {
    // 3D Studio
    {"in-3ds-smooth", "`on`: give meshes smoothed normals by their smoothing groups; `off`: faceted."},
    {"in-3ds-print-stats", VX_STATS},
    {"in-3ds-print-warn", "`on`: warn about chunks of the file that are not read."},
    {"in-3ds-debug", "`on`: write a trace of the chunks read to `debug3ds.txt` (in `LM_WORKING_DIR` if set)."},
    {"in-3ds-read-cameras", "`on`: read the cameras."},
    {"in-3ds-read-lights", "`on`: read the lights."},
    {"in-3ds-read-objects", "`on`: read the meshes."},
    {"in-3ds-read-materials", "`on`: read the materials."},
    {"in-3ds-read-other", "`on`: read the background (colour or bitmap), fog and depth cueing."},
    {"in-3ds-read-hierarchy", "`on`: read the keyframer: the object hierarchy, dummy nodes and animation."},
    {"in-3ds-import-keyframe0-only", "`on`: read only the first key of each animation track (a still scene)."},

    // QuickDraw 3D metafile
    {"in-3dmf-print-stats", VX_STATS},
    {"in-3dmf-ignore-transparency", "`on`: read every surface as opaque, whatever transparency the file gives."},
    {"in-3dmf-print-warn", VX_NO_EFFECT},
    {"in-3dmf-debug", "`on`: write a trace of the objects read to a debug file."},
    {"in-3dmf-confirm-txtr-overwrites",
     "Meant to ask before a texture image replaces a file; an image the file holds never replaces one (it takes "
     "the next free name), so it has no effect."},
    {"in-3dmf-read-cameras",
     "Has no effect of its own (cameras are always read); but giving any `-in-3dmf-read-...` option turns off "
     "textures unless `-in-3dmf-read-materials = on`."},
    {"in-3dmf-read-lights",
     "Has no effect of its own (lights are always read); but giving any `-in-3dmf-read-...` option turns off "
     "textures unless `-in-3dmf-read-materials = on`."},
    {"in-3dmf-read-geometry",
     "Has no effect of its own (geometry is always read); but giving any `-in-3dmf-read-...` option turns off "
     "textures unless `-in-3dmf-read-materials = on`."},
    {"in-3dmf-read-materials",
     "`on`: attach the file's texture images (written as TIFF files) to surfaces. Until a `-in-3dmf-read-...` "
     "option is given, they are attached."},
    {"in-3dmf-texture-dest-directory",
     "The folder texture images are written to with `-in-3dmf-texture-dest-directory-type = use-specific-directory`."},
    {"in-3dmf-texture-dest-directory-type", VX_TEXTURE_DIR_TYPE},

    // Alias triangle file
    {"in-alias-verbose", "`on`: print each object's name, triangle count and texture as it is read."},
    {"in-alias-list-objects", "`on`: only list the objects of the file; nothing is imported."},

    // CAD-3D
    {"in-cad3d-verbose", "`on`: print each object's name and its vertex and face counts (not with `-quiet`)."},
    {"in-cad3d-calcnormals", "`on`: compute smoothed vertex normals, by `-in-cad3d-smoothing-angle`."},
    {"in-cad3d-list-objects", "`on`: only list the objects of the file; nothing is imported."},
    {"in-cad3d-smoothing-angle", VX_SMOOTH_ANGLE},

    // USGS DEM
    {"in-dem-center-at-origin", "`on`: move the terrain so that its centre is at the origin."},
    {"in-dem-print-statistics", VX_STATS},
    {"in-dem-add-default-camera", "`on`: add a camera looking at the terrain."},
    {"in-dem-skip-factor", "Use every Nth elevation sample in each direction (1: all; larger: a coarser terrain)."},
    {"in-dem-sub-grid-size",
     "The terrain is cut into objects of this many samples a side; 5 to 100 (another value is replaced by 30 with a "
     "message)."},
    {"in-dem-height-scaling-factor", "Multiplies every elevation."},
    {"in-dem-list-header-info", "`on`: print the file's header: description, profiles, coordinate system and corners."},
    {"in-dem-add-2d-txtr-coords", "`on`: give the terrain texture coordinates spread over its extent."},
    {"in-dem-add-default-3d-texture",
     "`on` (with `-in-dem-add-default-2d-texture` `off`): give the terrain a default solid (3D) \"mountain\" "
     "texture, coloured by height. With both on, or both off, the terrain gets no surface."},
    {"in-dem-add-default-2d-texture",
     "`on` (with `-in-dem-add-default-3d-texture` `off`): give the terrain the image texture `default.tif`, repeated "
     "across it. With both on, or both off, the terrain gets no surface."},
    {"in-dem-create-one-object",
     "`on`: make the terrain one object instead of one per sub-grid. Always on when writing 3D Studio."},
    {"in-dem-triangulate-data", "`on`: make triangles instead of four-sided polygons."},
    {"in-dem-texture-2d-u-repeat", "How many times the default 2D texture repeats across the terrain in U."},
    {"in-dem-texture-2d-v-repeat", "How many times the default 2D texture repeats across the terrain in V."},

    // VistaPro DEM
    {"in-vpro-print-statistics", VX_STATS},
    {"in-vpro-add-default-camera", "`on`: add a camera looking at the terrain."},
    {"in-vpro-skip-factor", "Use every Nth elevation sample in each direction (1: all; larger: a coarser terrain)."},
    {"in-vpro-sub-grid-size",
     "The terrain is cut into objects of this many samples a side; 5 to 100 (another value is replaced by 30 with a "
     "message)."},
    {"in-vpro-height-scaling-factor", "Multiplies every elevation."},
    {"in-vpro-add-2d-txtr-coords", "`on`: give the terrain texture coordinates spread over its extent."},
    {"in-vpro-add-default-3d-texture",
     "`on` (with `-in-vpro-add-default-2d-texture` `off`): give the terrain a default solid (3D) \"mountain\" "
     "texture, coloured by height. With both on, or both off, the terrain gets no surface."},
    {"in-vpro-add-default-2d-texture",
     "`on` (with `-in-vpro-add-default-3d-texture` `off`): give the terrain the image texture `default.tif`, repeated "
     "across it. With both on, or both off, the terrain gets no surface."},
    {"in-vpro-create-one-object",
     "`on`: make the terrain one object instead of one per sub-grid. Always on when writing 3D Studio."},
    {"in-vpro-triangulate-data", "`on`: make triangles instead of four-sided polygons."},
    {"in-vpro-texture-2d-u-repeat", "How many times the default 2D texture repeats across the terrain in U."},
    {"in-vpro-texture-2d-v-repeat", "How many times the default 2D texture repeats across the terrain in V."},

    // DXF
    {"in-dxf-scan-file", "Print a description of each DXF input instead of translating it; no `-o` is then needed."},
    {"in-dxf-surface-creation-mode",
     "What each surface (material) is made from: each block, layer, colour number or entity, or one `default` "
     "surface (`by-default`)."},
    {"in-dxf-object-creation-mode",
     "How entities are grouped into objects: by block, layer, colour or entity, all in one (`by-single`), or only "
     "the layer `-in-dxf-specific-layer-name` (`by-specific-layer`)."},
    {"in-dxf-verbose", "`on`: print what is read as it is read (not with `-quiet`)."},
    {"in-dxf-list-names", "`on`: print the names of the layers and blocks read."},
    {"in-dxf-list-parsing-stats", "`on`: print counts of the entities read."},
    {"in-dxf-ignore-off-layers", "`on`: skip the entities of layers that are switched off."},
    {"in-dxf-ignore-frozen-layers", "`on`: skip the entities of frozen layers."},
    {"in-dxf-print-warnings", VX_WARN},
    {"in-dxf-reverse-faces", "`on`: reverse the facing of every polygon."},
    {"in-dxf-num-arc-segments", "The number of straight segments a full circle or arc is drawn with."},
    {"in-dxf-add-end-faces", "`on`: close extruded (thick) circles, arcs and lines with end faces."},
    {"in-dxf-unify-normals", "`on`: turn the polygons of each object to face the same way as their neighbours."},
    {"in-dxf-orient-normals-outward", "`on`: turn each object's polygons to face out of its volume."},
    {"in-dxf-orient-normals-inward", "`on`: turn each object's polygons to face into its volume."},
    {"in-dxf-weld-vertices", "`on`: merge vertices closer than `-in-dxf-weld-vertices-threshold`."},
    {"in-dxf-compute-normals", "`on`: compute smoothed vertex normals, by `-in-dxf-smoothing-angle`."},
    {"in-dxf-read-camera-views", "`on`: make a camera of each named view of the file."},
    {"in-dxf-weld-vertices-threshold", "The distance below which `-in-dxf-weld-vertices` merges vertices."},
    {"in-dxf-smoothing-angle", VX_SMOOTH_ANGLE},
    {"in-dxf-line-arc-dummy-width",
     "The width of the thin strip of polygons a flat line or arc is drawn as (lines have no area of their own)."},
    {"in-dxf-specific-layer-name", "The layer read with `-in-dxf-object-creation-mode = by-specific-layer`."},
    {"in-dxf-focus-in-prefix", "The block name marking a focus point; the point is noted but not used: no effect."},
    {"in-dxf-focus-out-prefix", "The block name marking a focus point; the point is noted but not used: no effect."},

    // IGES 4.0 (no reader of its own in this build)
    {"in-iges40-compute-normals", VX_NO_EFFECT},
    {"in-iges40-debug-mode", VX_NO_EFFECT},
    {"in-iges40-verbose", VX_NO_EFFECT},
    {"in-iges40-report-unsup-entities", VX_NO_EFFECT},
    {"in-iges40-smoothing-angle", VX_NO_EFFECT},

    // IGES
    {"in-iges-compute-normals",
     "`on`: compute smoothed vertex normals of polygon meshes (copious-data polygons), by "
     "`-in-iges-smoothing-angle`. It changes nothing on surfaces."},
    {"in-iges-debug-mode", "`on`: write a trace of the entities read to a debug file."},
    {"in-iges-verbose", "`on`: write a listing of the entities read to `igesinfo.txt` (not with `-quiet`)."},
    {"in-iges-report-unsup-entities", "`on`: print each entity type that is not read."},
    {"in-iges-smoothing-angle", VX_SMOOTH_ANGLE},
    {"in-iges-flip-axes", "`on`: turn the model from the file's Z-up to the scene's Y-up."},
    {"in-iges-report-statistics", VX_STATS},
    {"in-iges-create-materials", "`on`: make a surface for each colour the entities name."},
    {"in-iges-convert-circle-to-disc",
     "`on`: make a filled disc of each circle that stands alone (not part of a face)."},
    {"in-iges-convert-closed-curves-to-faces", "`on`: fill each closed curve that stands alone as a flat face."},
    {"in-iges-tesselate-during-input", "`on`: break NURBS surfaces into polygons as they are read."},
    {"in-iges-perform-surface-knot-removal",
     "`on`: simplify NURBS surfaces by removing knots, within `-in-iges-surface-knot-removal-tolerance`."},
    {"in-iges-perform-curve-knot-removal",
     "`on`: simplify NURBS curves by removing knots, within `-in-iges-curve-knot-removal-tolerance`."},
    {"in-iges-composite-curve-tolerance",
     "The largest gap allowed between the pieces of a composite curve; a wider one makes the curve an error."},
    {"in-iges-min-circle-radius", "A circle or arc of a smaller radius is an error and is not read."},
    {"in-iges-vertex-welding-threshold", "The distance below which vertices are merged."},
    {"in-iges-surface-knot-removal-tolerance", "How far a surface may move when knots are removed."},
    {"in-iges-curve-knot-removal-tolerance", "How far a curve may move when knots are removed."},

    // Imagine
    {"in-ima-unify-normals", "`on`: turn the polygons of each object to face the same way as their neighbours."},
    {"in-ima-orient-normals-outward", "`on`: turn each object's polygons to face out of its volume."},
    {"in-ima-compute-normals", "`on`: compute smoothed vertex normals, by `-in-ima-smoothing-angle`."},
    {"in-ima-smoothing-angle", VX_SMOOTH_ANGLE},

    // LightWave
    {"in-lw-newtek-root-directory",
     "The LightWave content folder: a scene's object files not found as written are also looked for there (and "
     "in its `objects` folder)."},
    {"in-lw-import-keyframe0-only", "`on`: read only the first key of each motion (a still scene)."},
    {"in-lw-compute-normals", "`on`: compute smoothed vertex normals, by `-in-lw-smoothing-angle`."},
    {"in-lw-print-stats", VX_STATS},
    {"in-lw-smoothing-angle", VX_SMOOTH_ANGLE},
    {"in-lw-debug", "`on`: write a trace of the chunks read to a debug file."},
    {"in-lw-break-apart-by-surf-name", "`on`: split each object into one object per surface."},
    {"in-lw-make-surface-names-unique",
     "`on`: give each object's surfaces names of their own, so that objects that share a surface name do not share "
     "its settings."},

    // NFF
    {"in-nff-report-statistics", VX_NO_EFFECT},

    // OpenFlight
    {"in-flt-tag-special-nodes",
     "`on`: add the node kind to the names of special nodes, e.g. `(DOF)`, `(LOD in out)`."},
    {"in-flt-set-textured-objects-fully-diffuse", "`on`: give textured surfaces a diffuse coefficient of 1."},
    {"in-flt-import-polymesh", "`on`: read the geometry; `off` makes no objects, at most the surfaces."},
    {"in-flt-import-lights", "`on`: read the light sources."},
    {"in-flt-import-surfaces", "`on`: make surfaces from the materials and colours of the polygons."},
    {"in-flt-import-textures", "`on`: put the polygons' texture images on their surfaces."},
    {"in-flt-report-stats", VX_STATS},
    {"in-flt-write-debug", "`on`: write a trace of the records read to `debugflt.txt`."},
    {"in-flt-strip-filepaths", "`on`: keep only the file name of each texture reference, dropping its folder."},

    // Pro/Engineer SLP
    {"in-slp-report-statistics", VX_STATS},
    {"in-slp-explode-object", "`on`: split each solid into one object per colour (surface)."},
    {"in-slp-weld-vertices-enable", "`on`: merge vertices closer than `-in-slp-weld-vertices-threshold`."},
    {"in-slp-combine-normals", "`on`: merge vertex normals that are the same."},
    {"in-slp-reverse-poly-orientations", "`on`: reverse the facing of every polygon."},
    {"in-slp-weld-vertices-threshold", "The distance below which `-in-slp-weld-vertices-enable` merges vertices."},

    // Softimage
    {"in-soft-print-stats", VX_STATS},
    {"in-soft-debug", VX_NO_EFFECT},
    {"in-soft-strip-path-from-bitmaps", "`on`: keep only the file name of each texture image, dropping its folder."},
    {"in-soft-list-unsupported-entities", "`on`: print each kind of item the reader does not take."},
    {"in-soft-load-meshes", "`on`: read the polygon meshes."},
    {"in-soft-load-cameras", "`on`: read the cameras."},
    {"in-soft-load_nurb-surfaces", "`on`: read the NURBS surfaces."},
    {"in-soft-load-lights", "`on`: read the lights."},
    {"in-soft-load_trim-curves", "`on`: read the trim curves of NURBS surfaces."},
    {"in-soft-load-materials", "`on`: read the materials."},
    {"in-soft-load-patches", "`on`: read the patches."},
    {"in-soft-load-2d-textures", "`on`: read the 2D texture maps."},
    {"in-soft-bump_mapping-divisor", "A texture's roughness is divided by this to give its bump strength."},
    {"in-soft-resource-dir-path",
     "The Softimage resource folder; needed to read a `.dsc` scene (without it the import is refused)."},

    // STL
    {"in-stl-report-statistics", VX_STATS},
    {"in-stl-reverse-poly-orientation", "`on`: reverse the facing of every triangle."},
    {"in-stl-weld-vertices",
     "`on`: merge the corners of neighbouring triangles closer than `-in-stl-vertices-threshold`."},
    {"in-stl-compute-normals", "`on`: compute smoothed vertex normals, by `-in-stl-smoothing-angle`."},
    {"in-stl-flip-axes", "`on`: turn the model from STL's Z-up to the scene's Y-up."},
    {"in-stl-smoothing-angle", VX_SMOOTH_ANGLE},
    {"in-stl-vertices-threshold", "The distance below which `-in-stl-weld-vertices` merges corners."},

    // Strata StudioPro
    {"in-sspro-bezier-subdiv-type",
     "How finely Bezier surfaces are broken into polygons: `low` (6 steps), `medium` (20), `high` (50) or `custom` "
     "(`-in-sspro-bezier-subdivisions`)."},
    {"in-sspro-bezier-subdivisions", "The steps of a Bezier surface with `-in-sspro-bezier-subdiv-type = custom`."},
    {"in-sspro-confirm-txtr-overwrites",
     "Meant to ask before a texture image replaces a file; an image the file holds never replaces one (it takes "
     "the next free name), so it has no effect."},
    {"in-sspro-output-debug-info", "`on`: write a trace of the records read to `debugstr.txt`."},
    {"in-sspro-report-stats", VX_STATS},
    {"in-sspro-read-cameras",
     "`on`: read the cameras. Until a `-in-sspro-read-...` option is given everything is read; then only what is "
     "set `on`."},
    {"in-sspro-read-lights",
     "`on`: read the lights. Until a `-in-sspro-read-...` option is given everything is read; then only what is "
     "set `on`."},
    {"in-sspro-read-geometry",
     "`on`: read the geometry. Until a `-in-sspro-read-...` option is given everything is read; then only what is "
     "set `on`."},
    {"in-sspro-read-materials",
     "`on`: read the texture images. Until a `-in-sspro-read-...` option is given everything is read; then only "
     "what is set `on`."},
    {"in-sspro-texture-dest-directory",
     "The folder texture images are written to with `-in-sspro-texture-dest-directory-type = "
     "use-specific-directory`."},
    {"in-sspro-texture-dest-directory-type", VX_TEXTURE_DIR_TYPE},

    // trueSpace
    {"in-true-smooth", VX_NO_EFFECT},
    {"in-true-print-stats", VX_STATS},
    {"in-true-print-warn", VX_WARN},
    {"in-true-debug", "`on`: write a trace of the chunks read to a debug file."},
    {"in-true-remove-dbl-sided-polygons", "`on`: remove each polygon that repeats another with the same corners."},

    // Wavefront OBJ
    {"in-wave-do-smoothing", "`on`: smooth normals by the file's smoothing groups (`s`)."},
    {"in-wave-print-stats", VX_STATS},
    {"in-wave-print-warn", VX_WARN},
    {"in-wave-smoothing-angle",
     "The angle (degrees) below which neighbouring polygons share normals computed by `-in-wave-compute-avg-normals`."},
    {"in-wave-compute-avg-normals", "`on`: compute vertex normals where the file gives none."},
    {"in-wave-surf-name-src",
     "What names the surfaces: the material, else the group (`use-mat-else-group-name`), the material, the group or "
     "the object."},
    {"in-wave-split-method",
     "How the polygons are split into objects: not at all, or by group, object, material, texture or smoothing group "
     "name."},
    {"in-wave-make-material-names-unique", VX_NO_EFFECT},
    {"in-wave-read-nurb-patches", "`on`: read the free-form (NURBS) surfaces."},
    {"in-wave-flip-y-axis-up", "`on`: turn the model from Z-up to the scene's Y-up."},
    {"in-wave-read-material-file", VX_NO_EFFECT " The material library (`mtllib`) is always read."},
    {"in-wave-read-materialfile-texture-info", VX_NO_EFFECT},
    {"in-wave-ambient-color-scale", VX_NO_EFFECT},
    {"in-wave-diffuse-color-scale", VX_NO_EFFECT},
    {"in-wave-specular-color-scale", VX_NO_EFFECT},
};

#undef VX_NO_EFFECT
#undef VX_STATS
#undef VX_WARN
#undef VX_SMOOTH_ANGLE
#undef VX_TEXTURE_DIR_TYPE

}  // namespace

// Hands out a view of the table, not a copy. The table has static storage and is a compile-time
// constant, so the span stays valid for the whole run and may be requested even while other static
// objects are being set up. Its length comes from the array, so a new row needs no count to be
// updated. Rows come in table order, grouped by format and not sorted: in-3ds-smooth stands before
// in-3dmf-print-stats, though it sorts after it. A lookup by name therefore has to scan, or sort a
// copy first.
std::span<const Option_Description> Import_Option_Descriptions() { return kImport; }
