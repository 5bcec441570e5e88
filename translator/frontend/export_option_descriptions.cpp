// What each "out-" option does, for the options reference. Where a writer
// takes an option and acts on nothing, the line says so.
#include "translator/frontend/option_descriptions.h"

namespace {

// Shared wording of the texture image options most writers have.
#define VX_NO_EFFECT "Taken, but has no effect in this build."
// Shared by the flt, lw, soft and wave rows; the rw row of the same purpose takes the shorter
// VX_NO_EFFECT text instead. The compiler joins the two literals into one string, so the blank
// that ends the first piece is what keeps "it has" and "no effect" apart. The row for
// out-lw-confirm-file-overwrites must not use this text: that option covers object and scene files
// and does ask at the terminal.
#define VX_CONFIRM_BITMAPS                                                                                        \
  "Meant to ask before a converted texture image replaces a file; images are replaced without asking, so it has " \
  "no effect."
// A suffix, not a whole description: it starts with a blank because it is set straight after
// another macro, as in VX_X_RES VX_AUTO_ONLY, which reads "... is the width in pixels. Only with
// automatic conversion." Joining of this kind works on string literals alone, so these texts have
// to stay macros; a constexpr pointer in their place would not compile there. The size and bit
// depth rows of lw, rw and wave carry it.
#define VX_AUTO_ONLY " Only with automatic conversion."
// Two numbers are codes rather than sizes, so a width of exactly one pixel cannot be asked for.
// For an image 300 pixels wide, 1 leaves 300, 0 gives 512 and 640 gives 640. The flt, soft and xof
// rows use the text alone, because there it does not depend on automatic conversion; lw, rw and
// wave add VX_AUTO_ONLY.
#define VX_X_RES                                                                                                  \
  "Width of converted texture images: 1 keeps the image's own, 0 takes the next power of two up, another number " \
  "is the width in pixels."
// The twin of VX_X_RES, with the same codes; a change to the meaning of 0 or 1 has to be made in
// both texts. Height and width are set by separate options, so the proportions can change: an
// image of 300 by 200 with 0 for the width and 1 for the height comes out as 512 by 200, and with
// 0 for both as 512 by 256.
#define VX_Y_RES                                                                                                   \
  "Height of converted texture images: 1 keeps the image's own, 0 takes the next power of two up, another number " \
  "is the height in pixels."
// The palette sizes follow from the bits: 2 to the power of 2 is 4 colours, of 4 is 16 and of 8 is
// 256. With 24 there is no palette, as each pixel holds its own red, green and blue of 8 bits
// each. The xof row uses this text without VX_AUTO_ONLY, while lw, rw and wave add it.
#define VX_BIT_DEPTH                                                                                          \
  "Colour depth of converted texture images: 24 (true colour), or a palette of 2, 4 or 8 bits (4, 16 or 256 " \
  "colours)."
// Used for lw, rw and wave. A reference to maps/wood.bmp is written as wood.bmp, so whatever reads
// the exported file has to find the image by its name alone. The quoted on at the start marks a
// switch, and descriptions of options that take a number, a name or a folder leave it out.
#define VX_STRIP "`on`: texture references name the image file alone, without its folder."
// Describes a value, not a switch, so it names no on or off. The flt, lw and wave rows share it.
// The soft row has its own wording because there the prefix depends on whether the picture was
// converted and whether it goes into a database's scene or beside a model file; this text would
// promise too much for it.
#define VX_PREFIX "A folder written before the file name of every texture reference."
// Goes with the switch that turns automatic conversion on: out-lw-convert-texture-bitmaps,
// out-rw-auto-convert-bitmaps or out-wave-convert-texture-bitmaps, whose descriptions point back
// to this option by name. It is separate from the bitmap-file-extention options, which serve the
// conversion to one chosen extension.
#define VX_AUTO_FORMAT "The image type (as an extension) that automatic conversion writes texture images in."
// Both settings are spelled out because off still leaves the other parts of the scene, such as
// cameras or lights, to their own switches. Used by the 3ds, flt, lw, rw and soft rows.
#define VX_MESH "`on`: write the geometry; `off` writes none."
// Used by 3ds, flt, lw and soft; the rw option of this kind takes VX_NO_EFFECT. Other options lean
// on the hierarchy, and their rows say so: out-flt-enable-anim-instances has no counterpart here,
// but out-flt-anim-instances needs it, and out-lw-output-single-object-file gives it up.
#define VX_HIERARCHY "`on`: write the scene's parent-child hierarchy; `off`: objects are written without it."
// Used by 3ds, lw and soft. The flt row is worded separately because cameras are written there as
// eyepoints, a term its users need to recognise them in the result.
#define VX_CAMERAS "`on`: write the cameras."
// Used by 3ds, flt, lw and soft. For lw, the lights are placed by the scene file, so the row for
// out-lw-output-scene-file matters to this switch as well.
#define VX_LIGHTS "`on`: write the lights."
// Covers the coordinates only; whether the image is named is a matter for VX_BITMAP_REFS. Used by
// 3ds, flt, lw, rw, soft and xof. The wave row has its own text to name the vt lines, and the vrml
// row because one switch there governs both coordinates and texture maps.
#define VX_UV "`on`: write texture coordinates."
// Used by flt, rw, soft and xof. The wave row names the vn lines instead, and 3ds has no such row:
// its smoothing switch describes groups made from the vertex normals rather than the normals
// themselves.
#define VX_NORMALS "`on`: write vertex normals."
// A reference is the name of an image, not its pixels; putting the pixels into the file is what
// out-vrml-embed-texture-images describes. Used by 3ds, flt, lw, rw, soft and xof. How the name is
// written is left to the options described by VX_STRIP, VX_PREFIX and VX_ABSOLUTE, where a writer
// has them.
#define VX_BITMAP_REFS "`on`: write references to texture images."
// One switch for two things, the materials and the link from each polygon to its material. Used by
// 3ds, flt, lw, rw, soft and xof. The wave options divide them, out-wave-output-material-file for
// the library and out-wave-output-material-refs for the usemtl lines, so this text would be wrong
// for either.
#define VX_MATERIALS "`on`: write materials and give each polygon its material."
// The facing side follows from the order of the corners, so writing 0, 1, 2, 3 as 3, 2, 1, 0 turns
// the polygon round. Used by flt, lw, rw, slp, soft, wave and xof. The stl row is worded apart
// since it reverses the facet normal together with the corners. Vertex normals have a switch of
// their own, described by VX_FLIP_NORMALS.
#define VX_REVERSE "`on`: reverse the order of every polygon's corners, so that it faces the other way."
// Reversing negates the direction: a normal of (0, 0, 1) is written as (0, 0, -1). Used by flt,
// slp, soft, wave and xof. The stl option concerns facet normals, one for each triangle, not
// normals at vertices, and so has a text of its own.
#define VX_FLIP_NORMALS "`on`: reverse every vertex normal written."
// Convex polygons are left as they are, which is the difference from VX_TRI_ALL. A concave polygon
// of five corners becomes three triangles, two fewer than its corners. Used by flt, lw, soft and
// wave, where readers that assume convex polygons could otherwise fill the shape wrongly.
#define VX_TRI_CONCAVE "`on`: break concave polygons into triangles."
// Includes convex polygons, so a plain quad becomes two triangles; with this on, VX_TRI_CONCAVE
// has nothing left to add. Used by flt, lw, rw, soft and xof. The wave option
// out-wave-triangulate-non-quads is not the same, as it keeps polygons of four corners, and it
// therefore has its own description.
#define VX_TRI_ALL "`on`: break every polygon into triangles."
// Used by flt, lw and soft. The folder's name comes from the output file, so no separate option is
// needed to choose it.
#define VX_EXPORT_DIR "`on`: write the files into a new folder named after the output file."
// Unlike the switches that only state on, off has a meaning of its own here: paths are taken from
// where the written file lies, so the file and its images can be moved together. Used by flt, lw
// and soft. The soft row joins a further sentence to it, again starting with a blank, for scenes,
// where off does not apply.
#define VX_ABSOLUTE "`on`: texture references are absolute paths; `off`: relative to the written file."

// Rows are grouped by writer, following the prefix of the name. The first string has no leading
// dash, while a text that mentions another option writes it with one. Spellings such as extention
// and use_absolute are part of the names, so correcting one here would part the row from its
// option. A description split over lines is one string: the commas separate fields, not pieces.
// Where options work together the text gives the condition; for example, with an out-xof-alpha-max
// of 0.8 and a delta of 0.4, an opacity of 0.5 becomes 0.9 and 0.7 becomes 1, not 1.1.
constexpr Option_Description kExport[] = {
    // 3D Studio
    {"out-3ds-enable-animation-data", "`on`: write the keyframer's animation tracks."},
    {"out-3ds-enable-smoothing", "`on`: write smoothing groups, made from the vertex normals."},
    {"out-3ds-enable-mesh-data", VX_MESH},
    {"out-3ds-enable-hierarchy", VX_HIERARCHY},
    {"out-3ds-enable-cameras", VX_CAMERAS},
    {"out-3ds-enable-texture-coords", VX_UV},
    {"out-3ds-enable-lights", VX_LIGHTS},
    {"out-3ds-enable-bitmap-references", VX_BITMAP_REFS},
    {"out-3ds-enable-polygon-materials", VX_MATERIALS},
    {"out-3ds-enable-coordinate-optimization", "`on`: merge vertices that repeat the same values, for smaller meshes."},

    // OpenFlight
    {"out-flt-enable-mesh-data", VX_MESH},
    {"out-flt-enable-hierarchy", VX_HIERARCHY},
    {"out-flt-enable-transforms",
     "`on`: write each node's transformation matrix; `off` writes geometry already placed. On with animation."},
    {"out-flt-enable-texture-coords", VX_UV},
    {"out-flt-enable-lights", VX_LIGHTS},
    {"out-flt-enable-bitmap-references", VX_BITMAP_REFS},
    {"out-flt-enable-polygon-materials", VX_MATERIALS},
    {"out-flt-reverse-poly-orientation", VX_REVERSE},
    {"out-flt-create-export-directory", VX_EXPORT_DIR},
    {"out-flt-triangulate-concave-polygons", VX_TRI_CONCAVE},
    {"out-flt-triangulate-all-polygons", VX_TRI_ALL},
    {"out-flt-use-absolute-file-paths", VX_ABSOLUTE},
    {"out-flt-convert-texture-images",
     "`on`: convert texture images to SGI `.rgb` (or the type of `-out-flt-bitmap-file-extention`)."},
    {"out-flt-texture-x-res", VX_X_RES},
    {"out-flt-texture-y-res", VX_Y_RES},
    {"out-flt-file-format-version",
     "The OpenFlight version written: 14.2, 15.2, 15.4 or 15.5; another number writes 14.2."},
    {"out-flt-confirm-bitmap-overwrites", VX_CONFIRM_BITMAPS},
    {"out-flt-enable-normals", VX_NORMALS},
    {"out-flt-flip-all-normals", VX_FLIP_NORMALS},
    {"out-flt-optional-bitmap-pathname-prefix", VX_PREFIX},
    {"out-flt-bitmap-file-extention",
     "The extension of texture references; an image of another type is converted to it."},
    {"out-flt-enable-backfaces", "`on`: mark every polygon as drawn from both sides."},
    {"out-flt-output-y-up", "`on`: keep the scene's Y-up; `off` turns it to OpenFlight's Z-up."},
    {"out-flt-decal-textures", "`on`: mark texture images as decals over the polygon colour."},
    {"out-flt-enable-animation", "`on`: write the animation: the scene once for each frame, under an animated group."},
    {"out-flt-anim-instances",
     "`on` (with the hierarchy): the frames of an animation share one copy of each object's geometry."},
    {"out-flt-frame-rate", "The frame rate of written animation, in frames a second."},
    {"out-flt-swing-animation", "`on`: animations play forward then back; `off`: they cycle."},
    {"out-flt-enable-cameras", "`on`: write the cameras as eyepoints."},
    {"out-flt-enable-dof-nodes", "`on`: write degree-of-freedom nodes for objects that carry their own axes."},

    // LightWave
    {"out-lw-enable-animation-data", "`on`: write the motion of objects, cameras and lights to the scene file."},
    {"out-lw-enable-mesh-data", VX_MESH},
    {"out-lw-enable-hierarchy", VX_HIERARCHY},
    {"out-lw-enable-cameras", VX_CAMERAS},
    {"out-lw-enable-texture-coords", VX_UV},
    {"out-lw-enable-lights", VX_LIGHTS},
    {"out-lw-enable-bitmap-references", VX_BITMAP_REFS},
    {"out-lw-enable-polygon-materials", VX_MATERIALS},
    {"out-lw-reverse-poly-orientation", VX_REVERSE},
    {"out-lw-output-single-object-file",
     "`on`: write every object into one object file (no hierarchy, no animation); `off`: one file an object."},
    {"out-lw-create-export-directory", VX_EXPORT_DIR},
    {"out-lw-double-sided-surfaces", "`on`: mark every surface double-sided."},
    {"out-lw-triangulate-concave-polygons", VX_TRI_CONCAVE},
    {"out-lw-triangulate-all-polygons", VX_TRI_ALL},
    {"out-lw-confirm-file-overwrites",
     "`on`: ask at the terminal before an object or scene file replaces an existing one (nothing is asked without "
     "a terminal)."},
    {"out-lw-use-short-filenames",
     "`on`: object file names are cut to 8 characters, and characters other than letters, digits and `-./:\\_` "
     "become `_`."},
    {"out-lw-output-scene-file", "`on`: also write a scene file (`.lws`) placing the objects, cameras and lights."},
    {"out-lw-use-absolute-file-paths", VX_ABSOLUTE},
    {"out-lw-max-vertices-per-polygon", "An object with a polygon of more corners than this is written as triangles."},
    {"out-lw-texture-bit-depth", VX_BIT_DEPTH VX_AUTO_ONLY},
    {"out-lw-confirm-bitmap-overwrites", VX_CONFIRM_BITMAPS},
    {"out-lw-convert-texture-bitmaps",
     "`on`: convert texture images automatically to the type of `-out-lw-autoconvert-bitmap-format`."},
    {"out-lw-strip-filepaths", VX_STRIP},
    {"out-lw-enable-specific-bitmap-file-extension",
     "`on` (without automatic conversion): texture images are converted to the type of "
     "`-out-lw-bitmap-file-extention`."},
    {"out-lw-optional-bitmap-pathname-prefix", VX_PREFIX},
    {"out-lw-bitmap-file-extention", "The image type used by `-out-lw-enable-specific-bitmap-file-extension`."},
    {"out-lw-specific-bitmaps-output-directory",
     "The folder converted images go to with `-out-lw-bitmaps-output-directory-mode = specific`."},
    {"out-lw-autoconvert-bitmap-format", VX_AUTO_FORMAT},
    {"out-lw-bitmaps-output-directory-mode",
     "Where converted images go: the output folder (`export-directory`) or the `specific` folder."},
    {"out-lw-texture-x-res", VX_X_RES VX_AUTO_ONLY},
    {"out-lw-texture-y-res", VX_Y_RES VX_AUTO_ONLY},
    {"out-lw-smoothing-angle", "The smoothing angle given to every surface, in degrees (at most 179.9)."},
    {"out-lw-luminous-coefficient-multiplier", "Multiplies each surface's luminosity."},
    {"out-lw-specular-coefficient-multiplier", "Multiplies each surface's specular level."},
    {"out-lw-diffuse-coefficient-multiplier", "Multiplies each surface's diffuse level."},
    {"out-lw-reflection-coefficient-multiplier", "Multiplies each surface's reflection level."},
    {"out-lw-diffuse-color-multiplier", "Multiplies each surface's colour."},
    {"out-lw-glossiness-multiplier", "Multiplies each surface's glossiness."},
    {"out-lw-luminous-override-enable", "`on`: every surface gets `-out-lw-luminous-override-value` as luminosity."},
    {"out-lw-diffuse-override-enable", "`on`: every surface gets `-out-lw-diffuse-override-value` as diffuse level."},
    {"out-lw-specular-override-enable",
     "`on`: every surface gets `-out-lw-specular-override-value` as specular level."},
    {"out-lw-reflection-override-enable",
     "`on`: every surface gets `-out-lw-reflection-override-value` as reflection level."},
    {"out-lw-luminous-override-value", "The luminosity given by `-out-lw-luminous-override-enable`."},
    {"out-lw-diffuse-override-value", "The diffuse level given by `-out-lw-diffuse-override-enable`."},
    {"out-lw-specular-override-value", "The specular level given by `-out-lw-specular-override-enable`."},
    {"out-lw-reflection-override-value", "The reflection level given by `-out-lw-reflection-override-enable`."},

    // RenderWare
    {"out-rw-texture-x-res", VX_X_RES VX_AUTO_ONLY},
    {"out-rw-texture-y-res", VX_Y_RES VX_AUTO_ONLY},
    {"out-rw-binary-output",
     "`on`: leave out the header comment and the `Transform` lines; the file stays text (no binary form is "
     "written)."},
    {"out-rw-triangulate-polys", VX_TRI_ALL},
    {"out-rw-reverse-polys", VX_REVERSE},
    {"out-rw-ena-bitmap-refs", VX_BITMAP_REFS},
    {"out-rw-ena-mesh-data", VX_MESH},
    {"out-rw-ena-hierarchy", VX_NO_EFFECT},
    {"out-rw-ena-texture-coords", VX_UV},
    {"out-rw-ena-normals", VX_NORMALS},
    {"out-rw-ena-poly-materials", VX_MATERIALS},
    {"out-rw-output-comments", "`on`: write comment lines through the file (the header comment that opens it is "
                               "written either way)."},
    {"out-rw-dos-filenames", "`on`: texture file names are cut to 8 characters before the extension."},
    {"out-rw-strip-filepath", VX_STRIP},
    {"out-rw-doubleside-material", "`on`: mark every material double-sided (`MaterialModes Double`)."},
    {"out-rw-auto-convert-bitmaps",
     "`on`: convert texture images automatically to the type of `-out-rw-autoconvert-bitmap-format`."},
    {"out-rw-convert-bitmap-file-extensions",
     "`on`: texture references take the extension `-out-rw-bitmap-file-extention`, the images converted to it."},
    {"out-rw-confirm-bitmap-overwrites", VX_NO_EFFECT},
    {"out-rw-texture-bit-depth", VX_BIT_DEPTH VX_AUTO_ONLY},
    {"out-rw-geometry-sample-mode", "How materials draw the geometry: as points, as wire frame or solid."},
    {"out-rw-light-sample-mode", "How materials are lit: once a polygon (`facet`) or at each vertex (`vertex`)."},
    {"out-rw-texturemode-lit", "`on`: textures are lit (`TextureModes Lit`)."},
    {"out-rw-texturemode-foreshorten", "`on`: textures are drawn in perspective (`TextureModes ForeShorten`)."},
    {"out-rw-texturemode-filter", "`on`: textures are filtered (`TextureModes Filter`)."},
    {"out-rw-scaling-option",
     "Scale a larger scene down to fit 1 unit (`scale1by1`), 2 units (`scale2by2`) or "
     "`-out-rw-scale-maximum-value` (`userdefined`); `absolute` scales by `-out-rw-scale-absolute-value`; `none` "
     "keeps it."},
    {"out-rw-scale-maximum-value",
     "The largest size the scene is scaled to with `-out-rw-scaling-option = userdefined`."},
    {"out-rw-scale-absolute-value", "The factor the scene is scaled by with `-out-rw-scaling-option = absolute`."},
    {"out-rw-bitmap-file-extention", "The extension used by `-out-rw-convert-bitmap-file-extensions`."},
    {"out-rw-autoconvert-bitmap-format", VX_AUTO_FORMAT},

    // Pro/Engineer SLP
    {"out-slp-output-single-entity", "`on`: write every object as one solid."},
    {"out-slp-reverse-poly-orientations", VX_REVERSE},
    {"out-slp-flip-vertex-normals", VX_FLIP_NORMALS},

    // Softimage
    {"out-soft-enable-mesh-data", VX_MESH},
    {"out-soft-enable-hierarchy", VX_HIERARCHY},
    {"out-soft-enable-cameras", VX_CAMERAS},
    {"out-soft-enable-texture-coords", VX_UV},
    {"out-soft-enable-lights", VX_LIGHTS},
    {"out-soft-enable-bitmap-references", VX_BITMAP_REFS},
    {"out-soft-enable-polygon-materials", VX_MATERIALS},
    {"out-soft-reverse-poly-orientation", VX_REVERSE},
    {"out-soft-output-single-object-file", "`on`: write every object as one model."},
    {"out-soft-create-export-directory", VX_EXPORT_DIR},
    {"out-soft-triangulate-concave-polygons", VX_TRI_CONCAVE},
    {"out-soft-triangulate-all-polygons", VX_TRI_ALL},
    {"out-soft-output-scene-file",
     "`on`: write a scene into a Softimage database (needs `-out-soft-resource-directory` and "
     "`-out-soft-database-directory`); `off`: a model file (`.hrc`)."},
    {"out-soft-use_absolute-file-paths", VX_ABSOLUTE " Always absolute in a scene."},
    {"out-soft-convert-texture-images", "`on`: convert texture images to Softimage pictures (`.pic`)."},
    {"out-soft-texture-x-res", VX_X_RES},
    {"out-soft-texture-y-res", VX_Y_RES},
    {"out-soft-surface-step-u", "The steps a NURBS surface is drawn with along U."},
    {"out-soft-surface-step-v", "The steps a NURBS surface is drawn with along V."},
    {"out-soft-trim-curve-step", "The steps a trim curve is drawn with."},
    {"out-soft-file-format-version",
     "The Softimage version written: 2.6, 2.62, 2.65, 2.66, 3.0, 3.4909, 3.5001 or 3.7; another number writes 3.0."},
    {"out-soft-resource-directory",
     "The Softimage resource folder, needed by `-out-soft-output-scene-file` (without it the export is refused)."},
    {"out-soft-databasedir.rsrc-directory", VX_NO_EFFECT},
    {"out-soft-curr-database-name", VX_NO_EFFECT},
    {"out-soft-database-directory",
     "The Softimage database folder the scene is written into, needed by `-out-soft-output-scene-file`."},
    {"out-soft-output-animation-data", "`on`: write the animation."},
    {"out-soft-confirm-bitmap-overwrites", VX_CONFIRM_BITMAPS},
    {"out-soft-enable-normals", VX_NORMALS},
    {"out-soft-enable-alphachannel-effect-sources",
     "`on`: a texture's alpha channel keeps its effect; `off`: the alpha channel is not used."},
    {"out-soft-enable-alphachannel-blending-masks",
     "`on`: a texture's alpha channel keeps its blending mask; `off`: no mask."},
    {"out-soft-output-nurbs-as-polygons", "`on`: write NURBS surfaces as polygon meshes."},
    {"out-soft-output-nurb-trim-curves", "`on`: write the trim curves of NURBS surfaces."},
    {"out-soft-output-patches-as-polygons", VX_NO_EFFECT},
    {"out-soft-flip-all-normals", VX_FLIP_NORMALS},
    {"out-soft-flip-normals-of-polygonalized-nurbs", VX_NO_EFFECT},
    {"out-soft-flip-normals-of-polygonalized-patches", VX_NO_EFFECT},
    {"out-soft-lock-ambient2diffuse-texture",
     "`on`: a texture on the diffuse colour also drives the ambient colour when the surface has no ambient texture."},
    {"out-soft-time-scale-factor", "Multiplies the times of written animation."},
    {"out-soft-optional-bitmap-pathname-prefix",
     "A folder written before the file name of a texture reference that names an image as it stands, and of a "
     "picture converted into a database's scene; a picture converted beside a model file is named where it is made."},
    {"out-soft-phong-multiplier", "Multiplies each material's specular exponent."},
    {"out-soft-bump-map-intensity-multiplier", "Multiplies the strength of bump maps (their roughness)."},
    {"out-soft-reflectmap-texture-intensity-multiplier", "Multiplies the strength of reflection maps."},
    {"out-soft-ambient-texture-intensity-multiplier", "Multiplies the strength of ambient-colour textures."},
    {"out-soft-diffuse-texture-intensity-multiplier", "Multiplies the strength of diffuse-colour textures."},
    {"out-soft-specular-texture-intensity-multiplier", "Multiplies the strength of specular-colour textures."},
    {"out-soft-reflect-texture-intensity-multiplier", "Multiplies the strength of reflection textures."},
    {"out-soft-transparency-texture-intensity-multiplier", "Multiplies the strength of transparency textures."},
    {"out-soft-assumed-scene-ambient-intensity",
     "A surface's ambient level below this darkens its ambient colour in proportion; 0: ambient colours are kept."},

    // STL
    {"out-stl-output-single-entity", "`on`: write every object as one solid; `off`: one solid an object."},
    {"out-stl-binary-output", "`on`: write binary STL; `off`: ASCII STL."},
    {"out-stl-reverse-poly-orientations", "`on`: reverse every triangle's corners and its facet normal."},
    {"out-stl-flip-geometric-normals", "`on`: reverse every facet normal written, leaving the corners."},

    // Wavefront OBJ
    {"out-wave-output-material-file", "`on`: write the materials to a material library (`.mtl`) beside the file."},
    {"out-wave-triangulate-concave-polygons", VX_TRI_CONCAVE},
    {"out-wave-triangulate-non-quads", "`on`: break polygons of more than four corners into triangles."},
    {"out-wave-output-vertex-normals", "`on`: write vertex normals (`vn`)."},
    {"out-wave-output-texture-coords", "`on`: write texture coordinates (`vt`)."},
    {"out-wave-flip-all-normals", VX_FLIP_NORMALS},
    {"out-wave-reverse-poly-orientation", VX_REVERSE},
    {"out-wave-optimize-texture-coords", "`on`: write each repeated texture coordinate once."},
    {"out-wave-optimize-normals", "`on`: write each repeated normal once."},
    {"out-wave-output-material-refs", "`on`: write the material of each polygon (`usemtl`)."},
    {"out-wave-output-group-names", "`on`: write group names (`g`)."},
    {"out-wave-output-object-names", "`on`: write object names (`o`)."},
    {"out-wave-output-comments", "`on`: write comment lines."},
    {"out-wave-line-length",
     "Face (`f`) lines are wrapped at 78 columns whatever this says (`on` and `off` both give 78): no effect."},
    {"out-wave-texture-bit-depth", VX_BIT_DEPTH VX_AUTO_ONLY},
    {"out-wave-confirm-bitmap-overwrites", VX_CONFIRM_BITMAPS},
    {"out-wave-convert-texture-bitmaps",
     "`on`: convert texture images automatically to the type of `-out-wave-autoconvert-bitmap-format`."},
    {"out-wave-strip-filepaths", VX_STRIP},
    {"out-wave-enable-specific-bitmap-file-extension",
     "`on` (without automatic conversion): texture images are converted to the type of "
     "`-out-wave-bitmap-file-extention`."},
    {"out-wave-optional-bitmap-pathname-prefix", VX_PREFIX},
    {"out-wave-bitmap-file-extention", "The image type used by `-out-wave-enable-specific-bitmap-file-extension`."},
    {"out-wave-specific-bitmaps-output-directory",
     "The folder converted images go to with `-out-wave-bitmaps-output-directory-mode = specific`."},
    {"out-wave-autoconvert-bitmap-format", VX_AUTO_FORMAT},
    {"out-wave-bitmaps-output-directory-mode",
     "Where converted images go: beside the OBJ file (`export-directory`) or the `specific` folder."},
    {"out-wave-texture-x-res", VX_X_RES VX_AUTO_ONLY},
    {"out-wave-texture-y-res", VX_Y_RES VX_AUTO_ONLY},

    // DirectX
    {"out-xof-triangulate-polygons", VX_TRI_ALL},
    {"out-xof-reverse-poly-orientation", VX_REVERSE},
    {"out-xof-convert-texture-bitmaps",
     "`on`: convert texture images to the type of `-out-xof-bitmap-type` beside the file."},
    {"out-xof-binary-output", "`on`: write the binary DirectX form; `off`: the text form."},
    {"out-xof-output-vertex-normals", VX_NORMALS},
    {"out-xof-output-vertex-colors", "`on`: write vertex colours."},
    {"out-xof-output-polygon-materials", VX_MATERIALS},
    {"out-xof-output-texture-uv", VX_UV},
    {"out-xof-output-texture-refs", VX_BITMAP_REFS},
    {"out-xof-file-version", "The DirectX file version: only 1 is taken; the file is always DirectX 3.2."},
    {"out-xof-include-templates", "`on`: write the template definitions at the top of the file."},
    {"out-xof-output-animation-data", "`on`: write the animation (frames and matrices then go with it)."},
    {"out-xof-encapsulate-with-frames", "`on`: put each object in a frame of its own, keeping the hierarchy."},
    {"out-xof-output-xform-matrices",
     "`on`: write each frame's transformation matrix with geometry in object space; `off`: geometry already placed."},
    {"out-xof-texture-x-res", VX_X_RES},
    {"out-xof-texture-y-res", VX_Y_RES},
    {"out-xof-bitmap-type", "The image type texture images are converted to: `bmp` or `ppm`."},
    {"out-xof-scale-factor", "Multiplies every coordinate."},
    {"out-xof-time-scale-factor", "Multiplies the times of written animation."},
    {"out-xof-alpha-delta",
     "Added to a material's opacity when it is below `-out-xof-alpha-max` (the result kept between 0 and 1)."},
    {"out-xof-alpha-max", "Opacities below this get `-out-xof-alpha-delta` added."},
    {"out-xof-flip-normals", VX_FLIP_NORMALS},
    {"out-xof-allow-vertex-geometry-alterations",
     "`on`: split vertices where a polygon needs other texture coordinates, as DirectX takes one pair a vertex."},
    {"out-xof-output-single-mesh", "`on`: write every object as one mesh (no frames, matrices or animation)."},
    {"out-xof-set-diffusecolor-to-white", "`on`: every material's diffuse colour is written white."},
    {"out-xof-set-specularcolor-to-white", "`on`: every material's specular colour is written white."},
    {"out-xof-set-emissivecolor-to-black", "`on`: every material's emissive colour is written black."},
    {"out-xof-set-alpha-to-1", "`on`: every material is written opaque."},
    {"out-xof-textured-faces-are-white", "`on`: textured materials get a white diffuse colour."},
    {"out-xof-output-abs-bitmap-filepaths",
     "`on`: texture references are absolute paths (under `-out-xof-optional-bitmap-pathname-prefix` when given)."},
    {"out-xof-texture-bit-depth", VX_BIT_DEPTH},

    // VRML
    {"out-vrml-embed-texture-images", "`on`: write texture images into the file as pixels instead of naming them."},
    {"out-vrml-file-version", "The VRML version written: 1 (VRML 1.0) or 2 (VRML97)."},
    {"out-vrml-output-texture-data", "`on`: write texture coordinates and texture maps."},
    {"out-vrml-add-url-prefix",
     "`on`: texture references are `-out-vrml-url-string` followed by the image's file name."},
    {"out-vrml-url-string", "The URL (or folder) put before texture file names by `-out-vrml-add-url-prefix`."},
};

#undef VX_NO_EFFECT
#undef VX_CONFIRM_BITMAPS
#undef VX_AUTO_ONLY
#undef VX_X_RES
#undef VX_Y_RES
#undef VX_BIT_DEPTH
#undef VX_STRIP
#undef VX_PREFIX
#undef VX_AUTO_FORMAT
#undef VX_MESH
#undef VX_HIERARCHY
#undef VX_CAMERAS
#undef VX_LIGHTS
#undef VX_UV
#undef VX_NORMALS
#undef VX_BITMAP_REFS
#undef VX_MATERIALS
#undef VX_REVERSE
#undef VX_FLIP_NORMALS
#undef VX_TRI_CONCAVE
#undef VX_TRI_ALL
#undef VX_EXPORT_DIR
#undef VX_ABSOLUTE

}  // namespace

// The table has internal linkage, so other source files reach it through this function. The span
// takes its length from the array, which means an added row needs no count changed here. Nothing
// is copied: the caller gets a read-only view of an array with static storage, valid for the whole
// run and not to be freed. As the array is constexpr, it is ready even for code that runs during
// static initialisation. The VX_ macros are undefined just above since macros ignore namespaces; a
// new one needs its own #undef there.
std::span<const Option_Description> Export_Option_Descriptions() { return kExport; }
