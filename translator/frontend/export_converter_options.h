// The export options of the option language: "out-", the exporter's
// keyword, a dash and the setting, each storing into one export option
// global. The one place these names are written.
#pragma once
#include <cstdint>

#include "translator/frontend/export_option_checks.h"
#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/option_table.h"

namespace export_option_rows {

using Check = void (*)(const Option_Row&, const std::string&, const Option_Source&);
// The limit for values where zero is allowed, such as texture resolutions and override values.
// passes() in the option file code shows its meaning: 0 and 0.5 are taken, -0.5 is refused, and so
// is NaN, because a comparison with NaN is false. The enumeration also has At_Least_Zero_Or_Off,
// which has no short name here because no row of the table uses it.
constexpr Number_Check kAtLeastZero = Number_Check::At_Least_Zero;
// The limit for values that must not be zero, such as the surface steps and the time scale
// factors. passes() tests value > 0.0, so 0.001 is taken and 0 is refused. The bit depth rows and
// the IGES rows whose lists start above zero use it as well.
constexpr Number_Check kAboveZero = Number_Check::Above_Zero;
// No limit on the sign, though passes() still refuses NaN. Three number rows use it, for the bump
// map, reflect and transparency multipliers of Softimage, so their rows allow negative values. The
// four file version rows use it too, and carry their limits in a value list and a check function
// of their own.
constexpr Number_Check kUnchecked = Number_Check::Unchecked;

// These overloads pick the target member from the global's type, so a row cannot name a width its
// variable does not have. The other members are left out, and readers such as Setting_Integer test
// each one before using it. A non-const reference binds to the exact type only: a bool or a 64-bit
// global fails to compile instead of being written in the wrong width.
constexpr Option_Target target(std::uint8_t& g) { return {.u8 = &g}; }
// A 16-bit target is read back with its sign, so a stored -1 stays -1, where an 8-bit one would
// give 255. integer_allowed takes the limits -32768 to 32767 from the member that is set here.
constexpr Option_Target target(std::int16_t& g) { return {.i16 = &g}; }
// For whole numbers that may pass 32767. The LightWave vertex limit fills the same member by hand
// in the table, since its list goes up to 65535, which a signed 16-bit global cannot hold.
constexpr Option_Target target(std::int32_t& g) { return {.i32 = &g}; }
// For the fractional options made by number(). There is no overload for strings: text() and
// extension() fill the text member themselves, so passing a char* global to one of the templates
// below does not compile.
constexpr Option_Target target(float& g) { return {.f = &g}; }

// Builds a switch that has a global to itself. T is deduced from the argument and selects the
// target overload, so one helper serves each integer width. message_name is a second spelling kept
// beside the name and is null unless given: the row named out-3dmf-output-vertex-colors carries
// out-3dmf-otuput-vertex-colors there.
template <typename T>
constexpr Option_Row on_off(const char* name, T& global, const char* message_name = nullptr) {
  // Designated initialisers have to follow the order in which Option_Row declares its members, and
  // a member left out takes its default. Adding a member to Option_Row therefore does not disturb
  // these helpers, while reordering the ones they name stops the build.
  return {.name = name, .form = Option_Form::Switch, .target = target(global), .message_name = message_name};
}
// Builds a switch for one flag inside a byte that several options share. The three RenderWare
// texture mode rows all name export_rw_texture_mode and pass 0x1, 0x2 and 0x4, masks that do not
// overlap, so the first and the third together make 5. A further flag in the same byte needs a
// mask of its own.
constexpr Option_Row bit(const char* name, std::uint8_t& global, std::int32_t bit) {
  // option_for passes over rows whose bit is not 0, because a row for one flag cannot judge a
  // value meant for the whole byte. A mask of 0 would make the row look like the owner of the
  // byte. The parameter is 32 bits wide but the global has 8, so 0x80 is the highest mask that
  // fits.
  return {.name = name, .form = Option_Form::Switch, .target = target(global), .bit = bit};
}
// The check has no default, so each row has to state its limit. The global is a float& and not a
// template parameter, which keeps integer globals out: those go through whole(), as the trueSpace
// autofacet angle does.
constexpr Option_Row number(const char* name, float& global, Number_Check check) {
  // number_allowed applies the check to rows of the form Number, while an Angle row is held to 0
  // to 180 there. No helper here makes an Angle row. The LightWave smoothing angle is a Number row
  // with kAboveZero, so its row states a lower limit and no upper one.
  return {.name = name, .form = Option_Form::Number, .target = target(global), .check = check};
}
// Builds a row for an integer of any width that target() knows. The last three arguments are there
// for one_of, which passes them through: the rows that call whole() directly give only a name, a
// global and a check. after goes into after_store and stays null when there is nothing further to
// check.
template <typename T>
constexpr Option_Row whole(const char* name, T& global, Number_Check check, Check after = nullptr,
                           const char* message = nullptr, const char* message_name = nullptr) {
  // For a Whole_Number row integer_allowed asks Option_Whole_Range for the limits and also keeps
  // the value within the target's width: 40000 for a 16-bit global is refused, not wrapped to
  // -25536. Its rule that a row with a message needs a value above zero is for the form Integer
  // only, so a message given here does not rule out 0.
  return {.name = name, .form = Option_Form::Whole_Number, .target = target(global), .check = check,
          .message = message, .after_store = after, .message_name = message_name};
}
// A whole number of which the option takes only `values`.
template <typename T>
constexpr Option_Row one_of(const char* name, T& global, Number_Check check, std::span<const Option_Values> values,
                            Check after, const char* message = nullptr, const char* message_name = nullptr) {
  // Starting from whole() gives the row the same form, width and check as any other whole number,
  // and only the list is added. Unlike in whole(), after has no default here, so each caller has
  // to name the function that goes with its list: Check_Taken_Value, or one of the file version
  // checks.
  Option_Row row = whole(name, global, check, after, message, message_name);
  // values is a span: it keeps the address and length of the array and copies no pairs. The array
  // must therefore live as long as the table, which is why the lists below are variables at
  // namespace scope and are not written inside the calls.
  row.values = values;
  // The row now carries two limits. In a bit depth row 16 is above zero and meets the check, but
  // it lies in none of the pairs for 2, 4, 8 and 24, while 0 meets neither limit.
  return row;
}
// Takes the pointer by reference, so the row holds the address of the char* itself and a store can
// replace the string instead of writing over its characters. The pointer may be null: setting_line
// in the option file code writes a null text as an empty one. The row has no check, no list and no
// function to run after the store.
constexpr Option_Row text(const char* name, char*& global, const char* message_name = nullptr) {
  // The nested braces fill only the text member, since target() has no overload for strings. One
  // text row passes a message_name: out-soft-databasedir.rsrc-directory is named in lower case,
  // like the rest of the table, and keeps the capitals of DatabaseDir in its second spelling.
  return {.name = name, .form = Option_Form::Text, .target = {.text = &global}, .message_name = message_name};
}
// Stores through the same kind of pointer as text(), but under a form of its own. message_name has
// no default, so each row spells it out even where it equals the name. In the LightWave and
// Wavefront rows the two differ: the option ends in "extention" and the second spelling in
// "extension". The option name is what users type, so changing it breaks existing command lines.
constexpr Option_Row extension(const char* name, char*& global, const char* message_name) {
  // The form is all that tells this row from one made by text() with the same arguments. Moving an
  // option from one helper to the other keeps its global and its names but changes the kind of
  // value the row announces.
  return {.name = name, .form = Option_Form::Extension, .target = {.text = &global}, .message_name = message_name};
}
// Builds a row that takes one word out of a list, each word standing for a number. The number has
// to fit the global's width, so 255 is the highest code for an 8-bit global. The message has no
// default, because a list of words needs a text of its own for a word that is not in it.
template <typename T>
constexpr Option_Row keyword(const char* name, T& global, std::span<const Option_Keyword> words, const char* message,
                             const char* message_name = nullptr) {
  // The messages come in two kinds. Some hold one %s for the refused word, others hold none and
  // list the accepted words instead. A word added to a list must also be added by hand to a
  // message of the second kind, such as the one that expects 'bmp' or 'ppm'. A message should not
  // gain a second %s.
  return {.name = name, .form = Option_Form::Keyword, .target = target(global), .keywords = words,
          .message = message, .message_name = message_name};
}

// Each pair gives the lowest and the highest value taken, both included, so a single value is
// written twice. Five rows share this list: Lightscape, LightWave, RenderWare, Wavefront and
// DirectX. Each has a message that names 2, 4, 8 and 24, so a new depth here means changing five
// messages too.
inline constexpr Option_Values kBitDepths[] = {{2, 2}, {4, 4}, {8, 8}, {24, 24}};
// Two single values and not a range. One pair of 106 and 128 would also let in the 21 numbers from
// 107 to 127, which the row's message does not offer.
inline constexpr Option_Values kIgesPolygonEntities[] = {{106, 106}, {128, 128}};
// 143 and 144 are neighbours, so one pair covers both, while 128 needs its own. 129 to 142 lie
// between the pairs and are not in the list. The message names the same three values in another
// order.
inline constexpr Option_Values kIgesTrimmedEntities[] = {{128, 128}, {143, 144}};
// The gap between the pairs leaves out 3: the first ends at 2 and the second starts at 4. This is
// the list behind the message's "between 1 and 11, not including 3". 12 lies above the last pair.
// Joining the pairs into one would let 3 in while the message still excludes it.
inline constexpr Option_Values kIgesUnitsTypes[] = {{1, 2}, {4, 11}};
// One unbroken range in which 1 and 11 are taken and 12 is not. The row's kAboveZero check already
// rules out 0, so what this list adds is the upper end. The message repeats both ends and has to
// change with them.
inline constexpr Option_Values kIgesVersions[] = {{1, 11}};
// The only list here that starts at 0, and so its row uses kAtLeastZero. With the kAboveZero of
// the other IGES lists, 0 would be refused although the message allows 0 to 7. -1 fails both the
// check and the list, 8 fails the list alone.
inline constexpr Option_Values kIgesDraftingStandards[] = {{0, 7}};
// The lower end is the smallest number of vertices that makes a polygon. The upper end does not
// fit a signed 16-bit global, and the row stores into a 32-bit one. That row is written out in the
// table without a helper, because it has the form Integer and one_of makes Whole_Number rows. It
// names Check_LW_Max_Vertices to run after the store.
inline constexpr Option_Values kLwPolygonVertices[] = {{3, 65535}};
// A list with the single value 1. Its row uses kUnchecked and gives no message of its own, so this
// list and Check_3DMF_File_Version are what it has to limit the version. Another version is let in
// by adding a pair or raising the upper number, with that function looked at as well.
inline constexpr Option_Values k3dmfVersions[] = {{1, 1}};
// Two neighbouring versions in one pair: 2 and 3 are taken, 1 and 4 are not. The row stores whole
// numbers, so a version with a decimal part has no place in it. Like the other file version rows
// it has no message here and names a check function of its own.
inline constexpr Option_Values kPovVersions[] = {{2, 3}};
// Covers 1 and 2 as one range, so 0 and 3 fall outside. The row's kUnchecked does not rule out 0
// or negative numbers, which leaves the lower end of this pair as the only lower limit written in
// the row.
inline constexpr Option_Values kVrmlVersions[] = {{1, 2}};
// Holds the same pair as k3dmfVersions but stays a list of its own, so that a version added for
// one exporter is not offered by the other.
inline constexpr Option_Values kXofVersions[] = {{1, 1}};

// Each entry pairs a word with the number it stands for. The number belongs to the entry and does
// not depend on its position, so entries can be moved freely, but a changed number changes what
// the exporter's global means. The row's message lists the three words and has to be kept in step
// with them.
inline constexpr Option_Keyword kDxfLayerModes[] = {{"by-object-name", 0}, {"by-surface-name", 1}, {"one-layer", 2}};
// "3dface" starts with a digit but is a word like the others, and its code is 1, not 3. The row's
// message spells out both words.
inline constexpr Option_Keyword kDxfEntityTypes[] = {{"polyface-mesh", 0}, {"3dface", 1}};
// The digits in "use314" are part of the word: the code beside it is 2, and 314 is not what the
// option stands for. These words are written without dashes, unlike the DXF ones, and the message
// repeats them in exactly this form.
inline constexpr Option_Keyword kIgesColourMethods[] = {{"usedefault", 0}, {"map2iges", 1}, {"use314", 2}};
// The codes run against the order of the entries: the first word is 1 and the second 0. Position
// must not be taken for the code here, as Setting_State_Word does for an importer's states, where
// the index is the code. The scale for each of the two choices is a number option of its own,
// out-lslp-max-light-intensity-scale and out-lslp-light-intensity-at-distance-scale.
inline constexpr Option_Keyword kLslpScalingTypes[] = {{"scale-by-max", 1}, {"use-intensity-at-distance", 0}};
// "single" is 0 and "by-object" is 1 in this list. The block modes below use the same two words
// with other codes, so the two lists cannot be merged or swapped.
inline constexpr Option_Keyword kLslpLayerModes[] = {{"single", 0}, {"by-object", 1}};
// "none" takes 0 here and moves the shared words up by one: "single" is 1 and "by-object" is 2.
// Passing the layer list to the block mode row would compile, but "single" would then stand for 0,
// which means "none" for this global.
inline constexpr Option_Keyword kLslpBlockModes[] = {{"none", 0}, {"single", 1}, {"by-object", 2}};
// Seven units with the codes 0 to 6 and no gap, the metric ones first. The words are full plurals,
// so "mm" or "meter" is not in the list. The row's message names only the refused word, which
// makes this array the one place in the table where the accepted units can be read.
inline constexpr Option_Keyword kLslpUnits[] = {{"millimeters", 0}, {"centimeters", 1}, {"meters", 2},
                                                {"kilometers", 3},  {"inches", 4},      {"feet", 5},
                                                {"miles", 6}};
// Shared by the LightWave and the Wavefront rows, so a word added here is offered by both.
// "specific" records only the choice. The directory itself is a text option of each exporter, for
// example out-lw-specific-bitmaps-output-directory, with its own global.
inline constexpr Option_Keyword kBitmapDirectoryModes[] = {{"export-directory", 0}, {"specific", 1}};
// The global holds one code, so these three exclude one another and a later option replaces an
// earlier one. The RenderWare texture mode works differently: its three switches share a byte and
// can be on together.
inline constexpr Option_Keyword kRwGeometrySamples[] = {{"pointcloud", 0}, {"wireframe", 1}, {"solid", 2}};
// Goes into another global than the geometry sample, so the two options combine freely. The same
// code means different things in the two lists: 1 is "vertex" here and "wireframe" there.
inline constexpr Option_Keyword kRwLightSamples[] = {{"facet", 0}, {"vertex", 1}};
// The word stores only the kind of scaling. Sizes come from separate number options with globals
// of their own, out-rw-scale-maximum-value and out-rw-scale-absolute-value, both of which must be
// above zero. The trueSpace list further down also gives "userdefined" the code 3, but it has no
// "absolute", so the two lists are not interchangeable.
inline constexpr Option_Keyword kRwScalingOptions[] = {
    {"none", 0}, {"scale1by1", 1}, {"scale2by2", 2}, {"userdefined", 3}, {"absolute", 4}};
// "cob" stands for 0 and "scn" for 1. The words look like file extensions, but the row is a
// keyword row and stores a number, not text. Its message gives the refused word and does not list
// these two.
inline constexpr Option_Keyword kTrueFileFormats[] = {{"cob", 0}, {"scn", 1}};
// "1" and "2" are words in this list, although each stands for the number it spells. A code is not
// accepted in place of its word: "3" is not in the list even though "userdefined" has the code 3,
// and neither is "0" for "none".
inline constexpr Option_Keyword kTrueScaleOptions[] = {{"none", 0}, {"1", 1}, {"2", 2}, {"userdefined", 3}};
// "bmp" is 0 and "ppm" is 1. The row's message names both words, so a third format needs an entry
// here and a new message text.
inline constexpr Option_Keyword kXofBitmapTypes[] = {{"bmp", 0}, {"ppm", 1}};

}  // namespace export_option_rows

// The compiler builds the whole table. It holds only addresses of globals, arrays and string
// literals, so it is ready before start-up code runs, whatever order the globals are set up in. A
// global without static storage does not compile here. Two rows may name one global only as flags
// made by bit(): a search by global such as option_for returns the first row with bit 0, and a
// second one would be passed over. The list given to a row must belong to its own option, since
// the compiler accepts any list of the right type.
inline constexpr Option_Row kExportConverterOptions[] = {
    // QuickDraw 3D metafile
    export_option_rows::on_off("out-3dmf-embed-texture-images", export_3dmf_embed_texture_images),
    export_option_rows::on_off("out-3dmf-triangulate-polygons", export_3dmf_triangulate_polygons),
    export_option_rows::on_off("out-3dmf-reverse-poly-orientation", export_3dmf_reverse_poly_orientation),
    export_option_rows::on_off("out-3dmf-nurbs-as-polygons", export_3dmf_tesselate_NURBs),
    export_option_rows::on_off("out-3dmf-binary-output", export_3dmf_binary_output),
    export_option_rows::on_off("out-3dmf-output-vertex-normals", export_3dmf_output_vertex_normals),
    export_option_rows::on_off("out-3dmf-output-mesh-data", export_3dmf_output_mesh_data),
    export_option_rows::on_off("out-3dmf-output-vertex-colors", export_3dmf_output_vertex_colors,
                               "out-3dmf-otuput-vertex-colors"),
    export_option_rows::on_off("out-3dmf-output-cameras", export_3dmf_output_cameras),
    export_option_rows::on_off("out-3dmf-output-vertex-texture-coords", export_3dmf_output_vertex_texture_coords),
    export_option_rows::on_off("out-3dmf-output-lights", export_3dmf_output_lights),
    export_option_rows::on_off("out-3dmf-output-vertex-tangents", export_3dmf_output_vertex_tangents),
    export_option_rows::on_off("out-3dmf-output-polygon-materials", export_3dmf_output_polygon_materials),
    export_option_rows::one_of("out-3dmf-file-version", export_3dmf_file_version, export_option_rows::kUnchecked,
                               export_option_rows::k3dmfVersions, Check_3DMF_File_Version),
    export_option_rows::on_off("out-3dmf-add-default-lights", export_3dmf_add_default_lights),
    export_option_rows::on_off("out-3dmf-output-comments", export_3dmf_output_comments),
    export_option_rows::on_off("out-3dmf-multiply-in-shading-coeffs", export_3dmf_multiply_in_shading_coeffs),
    export_option_rows::on_off("out-3dmf-enable-amb-coeff-override", export_3dmf_enable_amb_coeff_override),
    export_option_rows::on_off("out-3dmf-ena-specular-control-override", export_3dmf_ena_specular_control_override),
    export_option_rows::number("out-3dmf-amb-coeff-override-value", export_3dmf_amb_coeff_override_value,
                               export_option_rows::kAtLeastZero),
    export_option_rows::number("out-3dmf-specular-control-override-value",
                               export_3dmf_specular_control_override_value, export_option_rows::kAtLeastZero),

    // 3D Studio
    export_option_rows::on_off("out-3ds-enable-animation-data", export_3ds_enable_keyframe_data),
    export_option_rows::on_off("out-3ds-enable-smoothing", export_3ds_enable_smoothing),
    export_option_rows::on_off("out-3ds-enable-mesh-data", export_3ds_enable_mesh_data),
    export_option_rows::on_off("out-3ds-enable-hierarchy", export_3ds_enable_hierarchy),
    export_option_rows::on_off("out-3ds-enable-cameras", export_3ds_enable_cameras),
    export_option_rows::on_off("out-3ds-enable-texture-coords", export_3ds_enable_texture_coords),
    export_option_rows::on_off("out-3ds-enable-lights", export_3ds_enable_lights),
    export_option_rows::on_off("out-3ds-enable-bitmap-references", export_3ds_enable_bitmap_references),
    export_option_rows::on_off("out-3ds-enable-polygon-materials", export_3ds_enable_polygon_materials),
    export_option_rows::on_off("out-3ds-enable-coordinate-optimization", export_3ds_optimize_coordinates),

    // DXF
    export_option_rows::on_off("out-dxf-reverse-poly", export_dxf_reverse_poly_orientation),
    export_option_rows::on_off("out-dxf-force-triang", export_dxf_force_triangulation),
    export_option_rows::keyword("out-dxf-layer-mode", export_dxf_layer_separation_mode,
                                export_option_rows::kDxfLayerModes,
                                "Expecting 'by-object-name', 'by-surface-name' or 'one-layer' for the "
                                "'out-dxf-layer-mode' option."),
    export_option_rows::keyword("out-dxf-entity-type", export_dxf_output_entity_type,
                                export_option_rows::kDxfEntityTypes,
                                "Expecting 'polyface-mesh' or '3dface' for the 'out-dxf-entity-type' option."),

    // OpenFlight
    export_option_rows::on_off("out-flt-enable-mesh-data", export_flt_enable_mesh_data),
    export_option_rows::on_off("out-flt-enable-hierarchy", export_flt_enable_hierarchy),
    export_option_rows::on_off("out-flt-enable-transforms", export_flt_enable_transforms),
    export_option_rows::on_off("out-flt-enable-texture-coords", export_flt_enable_texture_coords),
    export_option_rows::on_off("out-flt-enable-lights", export_flt_enable_lights),
    export_option_rows::on_off("out-flt-enable-bitmap-references", export_flt_enable_bitmap_references),
    export_option_rows::on_off("out-flt-enable-polygon-materials", export_flt_enable_polygon_materials),
    export_option_rows::on_off("out-flt-reverse-poly-orientation", export_flt_reverse_poly_orientation),
    export_option_rows::on_off("out-flt-create-export-directory", export_flt_create_export_directory),
    export_option_rows::on_off("out-flt-triangulate-concave-polygons", export_flt_triangulate_concave_polygons),
    export_option_rows::on_off("out-flt-triangulate-all-polygons", export_flt_triangulate_all_polygons),
    export_option_rows::on_off("out-flt-use-absolute-file-paths", export_flt_use_absolute_file_paths),
    export_option_rows::on_off("out-flt-convert-texture-images", export_flt_convert_texture_images),
    export_option_rows::whole("out-flt-texture-x-res", export_flt_texture_x_res, export_option_rows::kAtLeastZero),
    export_option_rows::whole("out-flt-texture-y-res", export_flt_texture_y_res, export_option_rows::kAtLeastZero),
    export_option_rows::number("out-flt-file-format-version", export_flt_file_format_version,
                               export_option_rows::kAboveZero),
    export_option_rows::on_off("out-flt-confirm-bitmap-overwrites", export_flt_confirm_bitmap_overwrites),
    export_option_rows::on_off("out-flt-enable-normals", export_flt_enable_normals),
    export_option_rows::on_off("out-flt-flip-all-normals", export_flt_flip_all_normals),
    export_option_rows::text("out-flt-optional-bitmap-pathname-prefix", export_flt_optional_bitmap_pathname_prefix),
    export_option_rows::text("out-flt-bitmap-file-extention", export_flt_bitmap_file_extention),
    export_option_rows::on_off("out-flt-enable-backfaces", export_flt_enable_backfaces),
    export_option_rows::on_off("out-flt-output-y-up", export_flt_output_y_up),
    export_option_rows::on_off("out-flt-decal-textures", export_flt_decal_textures),
    export_option_rows::on_off("out-flt-enable-animation", export_flt_enable_animation),
    export_option_rows::on_off("out-flt-anim-instances", export_flt_anim_instances),
    export_option_rows::whole("out-flt-frame-rate", export_flt_frame_rate, export_option_rows::kAtLeastZero),
    export_option_rows::on_off("out-flt-swing-animation", export_flt_swing_animation),
    export_option_rows::on_off("out-flt-enable-cameras", export_flt_enable_cameras),
    export_option_rows::on_off("out-flt-enable-dof-nodes", export_flt_enable_dof_nodes),

    // IGES
    export_option_rows::one_of("out-iges-polygon-output-entity", export_iges_polygon_output_entity,
                               export_option_rows::kAboveZero, export_option_rows::kIgesPolygonEntities,
                               Check_Taken_Value,
                               "Expecting 106 or 128 for the 'export_iges_polygon_output_entity' option."),
    export_option_rows::on_off("out-iges-output_triangles", export_iges_output_triangles),
    export_option_rows::on_off("out-iges-reverse-polygon-orientations", export_iges_reverse_polygon_orientations),
    export_option_rows::on_off("out-iges-output-normals", export_iges_output_normals),
    export_option_rows::on_off("out-iges-flip-normals", export_iges_flip_normals),
    export_option_rows::on_off("out-iges-clamp-knots", export_iges_clamp_knots),
    export_option_rows::on_off("out-iges-nurbs-as-polygons", export_iges_nurbs_as_polygons),
    export_option_rows::one_of("out-iges-trimmed-output-entity", export_iges_trimmed_output_entity,
                               export_option_rows::kAboveZero, export_option_rows::kIgesTrimmedEntities,
                               Check_Taken_Value,
                               "Expecting 128, 144 or 143 for the 'out-iges-trimmed-output-entity' option."),
    export_option_rows::text("out-iges-author", export_iges_author),
    export_option_rows::text("out-iges-organization", export_iges_organization),
    export_option_rows::text("out-iges-sender-id", export_iges_sender_id),
    export_option_rows::text("out-iges-rcvr-id", export_iges_rcvr_id),
    export_option_rows::number("out-iges-model-scale", export_iges_model_scale, export_option_rows::kAtLeastZero),
    export_option_rows::number("out-iges-tolerance", export_iges_tolerance, export_option_rows::kAtLeastZero),
    export_option_rows::number("out-iges-unit-scale", export_iges_unit_scale, export_option_rows::kAtLeastZero),
    export_option_rows::one_of("out-iges-units-type", export_iges_units_type, export_option_rows::kAboveZero,
                               export_option_rows::kIgesUnitsTypes, Check_Taken_Value,
                               "Option 'out-iges-units-type' requires an argument between 1 and 11, not including 3."),
    export_option_rows::one_of("out-iges-version", export_iges_version, export_option_rows::kAboveZero,
                               export_option_rows::kIgesVersions, Check_Taken_Value,
                               "Option 'out-iges-version' requires an argument between 1 and 11."),
    export_option_rows::one_of("out-iges-drafting-standard", export_iges_drafting_standard,
                               export_option_rows::kAtLeastZero, export_option_rows::kIgesDraftingStandards,
                               Check_Taken_Value,
                               "Option 'out-iges-drafting-standard' requires an argument between 0 and 7."),
    export_option_rows::on_off("out-iges-output-composites-as-single-curve",
                               export_iges_output_composites_as_single_curve),
    export_option_rows::on_off("out-iges-output-modelspace-curves", export_iges_output_modelspace_curves),
    export_option_rows::on_off("out-iges-flip-axes", export_iges_flip_axes),
    export_option_rows::on_off("out-iges-output-single-object", export_iges_output_single_object),
    export_option_rows::on_off("out-iges-output-ortho-views", export_iges_output_ortho_views),
    export_option_rows::on_off("out-iges-output-perspect-views", export_iges_output_perspect_views),
    export_option_rows::on_off("out-iges-position-objects-using-matrices",
                               export_iges_position_objects_using_matrices),
    export_option_rows::keyword("out-iges-color-attr-method", export_iges_color_attr_method,
                                export_option_rows::kIgesColourMethods,
                                "Expecting 'usedefault', 'map2iges' or 'use314' for the 'out-iges-color-attr-method' "
                                "option."),

    // Lightscape
    export_option_rows::on_off("out-lslp-enable-mesh-data", export_lslp_enable_mesh_data),
    export_option_rows::on_off("out-lslp-enable-cameras", export_lslp_enable_cameras),
    export_option_rows::on_off("out-lslp-enable-texture-coords", export_lslp_enable_texture_coords),
    export_option_rows::on_off("out-lslp-enable-lights", export_lslp_enable_lights),
    export_option_rows::on_off("out-lslp-enable-bitmap-references", export_lslp_enable_bitmap_references),
    export_option_rows::on_off("out-lslp-enable-polygon-materials", export_lslp_enable_polygon_materials),
    export_option_rows::on_off("out-lslp-enable-smoothing", export_lslp_enable_smoothing),
    export_option_rows::extension("out-lslp-convert-file-extension-string", export_lslp_convert_file_extension_string,
                                  "out-lslp-convert-file-extension-string"),
    export_option_rows::on_off("out-lslp-auto-convert-bitmaps", export_lslp_auto_convert_bitmaps),
    export_option_rows::on_off("out-lslp-confirm-bitmap-overwrites", export_lslp_confirm_bitmap_overwrites),
    export_option_rows::on_off("out-lslp-convert-bitmap-file-extensions", export_lslp_convert_bitmap_file_extensions),
    export_option_rows::extension("out-lslp-autoconvert-bitmap-format-string",
                                  export_lslp_autoconvert_bitmap_format_string,
                                  "out-lslp-autoconvert-bitmap-format-string"),
    export_option_rows::one_of("out-lslp-texture-bitmap-depth", export_lslp_texture_bitmap_depth,
                               export_option_rows::kAboveZero, export_option_rows::kBitDepths, Check_Taken_Value,
                               "Expecting 2, 4, 8, or 24 for the 'out-lslp-texture-bit-depth' option.",
                               "out-lslp-texture-bit-depth"),
    export_option_rows::whole("out-lslp-texture-x-res", export_lslp_texture_x_res, export_option_rows::kAtLeastZero),
    export_option_rows::whole("out-lslp-texture-y-res", export_lslp_texture_y_res, export_option_rows::kAtLeastZero),
    export_option_rows::keyword("out-lslp-lite-intensity-scaling-type", export_lslp_lite_intensity_scaling_type,
                                export_option_rows::kLslpScalingTypes,
                                "Unrecognized token '%s' specified for the '-out-lslp-lite-intensity-scaling-type' "
                                "option."),
    export_option_rows::number("out-lslp-max-light-intensity-scale", export_lslp_lite_scale,
                               export_option_rows::kAtLeastZero),
    export_option_rows::number("out-lslp-light-intensity-at-distance-scale", export_lslp_lite_dist,
                               export_option_rows::kAtLeastZero),
    export_option_rows::keyword("out-lslp-layer-mode", export_lslp_layer_mode, export_option_rows::kLslpLayerModes,
                                "Unrecognized token '%s' specified for the '-out-lslp-layer-mode' option."),
    export_option_rows::text("out-lslp-layer-name", export_lslp_layer_name),
    export_option_rows::keyword("out-lslp-block-mode", export_lslp_block_mode, export_option_rows::kLslpBlockModes,
                                "Unrecognized token '%s' specified for the '-out-lslp-block-mode' option."),
    export_option_rows::text("out-lslp-block-name", export_lslp_block_name),
    export_option_rows::keyword("out-lslp-master-units", export_lslp_master_units, export_option_rows::kLslpUnits,
                                "Unrecognized token '%s' specified for the '-out-lslp-master-units' option."),
    export_option_rows::number("out-lslp-scale", export_lslp_scale, export_option_rows::kAtLeastZero),

    // LightWave
    export_option_rows::on_off("out-lw-enable-animation-data", export_lw_enable_animation),
    export_option_rows::on_off("out-lw-enable-mesh-data", export_lw_enable_mesh_data),
    export_option_rows::on_off("out-lw-enable-hierarchy", export_lw_enable_hierarchy),
    export_option_rows::on_off("out-lw-enable-cameras", export_lw_enable_cameras),
    export_option_rows::on_off("out-lw-enable-texture-coords", export_lw_enable_texture_coords),
    export_option_rows::on_off("out-lw-enable-lights", export_lw_enable_lights),
    export_option_rows::on_off("out-lw-enable-bitmap-references", export_lw_enable_bitmap_references),
    export_option_rows::on_off("out-lw-enable-polygon-materials", export_lw_enable_polygon_materials),
    export_option_rows::on_off("out-lw-reverse-poly-orientation", export_lw_reverse_poly_orientation),
    export_option_rows::on_off("out-lw-output-single-object-file", export_lw_output_single_object_file),
    export_option_rows::on_off("out-lw-create-export-directory", export_lw_create_export_directory),
    export_option_rows::on_off("out-lw-double-sided-surfaces", export_lw_double_sided_surfaces),
    export_option_rows::on_off("out-lw-triangulate-concave-polygons", export_lw_triangulate_concave_polygons),
    export_option_rows::on_off("out-lw-triangulate-all-polygons", export_lw_triangulate_all_polygons),
    export_option_rows::on_off("out-lw-confirm-file-overwrites", export_lw_confirm_file_overwrites),
    export_option_rows::on_off("out-lw-use-short-filenames", export_lw_use_short_filenames),
    export_option_rows::on_off("out-lw-output-scene-file", export_lw_output_scene_file),
    export_option_rows::on_off("out-lw-use-absolute-file-paths", export_lw_use_absolute_file_paths),
    {.name = "out-lw-max-vertices-per-polygon",
     .form = Option_Form::Integer,
     .target = {.i32 = &export_lw_max_vertices_per_polygon},
     .values = export_option_rows::kLwPolygonVertices,
     .after_store = Check_LW_Max_Vertices},
    export_option_rows::one_of("out-lw-texture-bit-depth", export_lw_texture_bitmap_depth,
                               export_option_rows::kAboveZero, export_option_rows::kBitDepths, Check_Taken_Value,
                               "Expecting 2, 4, 8, or 24 for the 'out-lw-texture-bit-depth' option."),
    export_option_rows::on_off("out-lw-confirm-bitmap-overwrites", export_lw_confirm_bitmap_overwrites),
    export_option_rows::on_off("out-lw-convert-texture-bitmaps", export_lw_auto_convert_bitmaps),
    export_option_rows::on_off("out-lw-strip-filepaths", export_lw_strip_filepaths),
    export_option_rows::on_off("out-lw-enable-specific-bitmap-file-extension", export_lw_convert_bitmap_file_xtns),
    export_option_rows::text("out-lw-optional-bitmap-pathname-prefix",
                             export_lw_prepend_filenames_with_specific_path_string),
    export_option_rows::extension("out-lw-bitmap-file-extention", export_lw_convert_file_extension_string,
                                  "out-lw-bitmap-file-extension"),
    export_option_rows::text("out-lw-specific-bitmaps-output-directory", export_lw_save_to_directory_specific_string),
    export_option_rows::extension("out-lw-autoconvert-bitmap-format", export_lw_autoconvert_bitmap_format_string,
                                  "out-lw-autoconvert-bitmap-format"),
    export_option_rows::keyword("out-lw-bitmaps-output-directory-mode", export_lw_save_to_directory_type,
                                export_option_rows::kBitmapDirectoryModes,
                                "Unrecognized token '%s' specified for the '-out-lw-bitmaps-dest-directory-mode' "
                                "option.",
                                "out-lw-bitmaps-dest-directory-mode"),
    export_option_rows::whole("out-lw-texture-x-res", export_lw_texture_x_res, export_option_rows::kAtLeastZero),
    export_option_rows::whole("out-lw-texture-y-res", export_lw_texture_y_yres, export_option_rows::kAtLeastZero),
    export_option_rows::number("out-lw-smoothing-angle", export_lw_smoothing_angle, export_option_rows::kAboveZero),
    export_option_rows::number("out-lw-luminous-coefficient-multiplier", export_lw_luminous_coeff_mult,
                               export_option_rows::kAboveZero),
    export_option_rows::number("out-lw-specular-coefficient-multiplier", export_lw_specular_coeff_mult,
                               export_option_rows::kAboveZero),
    export_option_rows::number("out-lw-diffuse-coefficient-multiplier", export_lw_diffuse_coeff_mult,
                               export_option_rows::kAboveZero),
    export_option_rows::number("out-lw-reflection-coefficient-multiplier", export_lw_reflection_coeff_mult,
                               export_option_rows::kAboveZero),
    export_option_rows::number("out-lw-diffuse-color-multiplier", export_lw_diffuse_color_mult,
                               export_option_rows::kAboveZero),
    export_option_rows::number("out-lw-glossiness-multiplier", export_lw_glossiness_mult,
                               export_option_rows::kAboveZero),
    export_option_rows::on_off("out-lw-luminous-override-enable", export_lw_luminous_override_enable),
    export_option_rows::on_off("out-lw-diffuse-override-enable", export_lw_diffuse_override_enable),
    export_option_rows::on_off("out-lw-specular-override-enable", export_lw_specular_override_enable),
    export_option_rows::on_off("out-lw-reflection-override-enable", export_lw_reflection_override_enable),
    export_option_rows::number("out-lw-luminous-override-value", export_lw_luminous_coeff_override_val,
                               export_option_rows::kAtLeastZero),
    export_option_rows::number("out-lw-diffuse-override-value", export_lw_diffuse_coeff_override_val,
                               export_option_rows::kAtLeastZero),
    export_option_rows::number("out-lw-specular-override-value", export_lw_specular_coeff_override_val,
                               export_option_rows::kAtLeastZero),
    export_option_rows::number("out-lw-reflection-override-value", export_lw_reflection_coeff_override_val,
                               export_option_rows::kAtLeastZero),

    // OpenGL C source
    export_option_rows::on_off("out-opengl-normals", export_opengl_output_vertex_normals),
    export_option_rows::on_off("out-opengl-colors", export_opengl_output_vertex_colors),
    export_option_rows::on_off("out-opengl-textures", export_opengl_output_vertex_textures),
    export_option_rows::on_off("out-opengl-materials", export_opengl_output_materials),

    // POV-Ray
    export_option_rows::on_off("out-pov-convert2targa", export_pov_convert2targa),
    export_option_rows::one_of("out-pov-file-version", export_pov_file_version, export_option_rows::kUnchecked,
                               export_option_rows::kPovVersions, Check_POV_File_Version),

    // RenderMan RIB
    export_option_rows::on_off("out-rib-output-txtr-data", export_rib_output_texture_data),
    export_option_rows::on_off("out-rib-embed-surftxtr-info", export_rib_embed_surftxtr_info),

    // RenderWare
    export_option_rows::whole("out-rw-texture-x-res", export_rw_texture_x_res, export_option_rows::kAtLeastZero),
    export_option_rows::whole("out-rw-texture-y-res", export_rw_texture_y_res, export_option_rows::kAtLeastZero),
    export_option_rows::on_off("out-rw-binary-output", export_rw_binary_output),
    export_option_rows::on_off("out-rw-triangulate-polys", export_rw_triangulate_polygons),
    export_option_rows::on_off("out-rw-reverse-polys", export_rw_reverse_poly_orientation),
    export_option_rows::on_off("out-rw-ena-bitmap-refs", export_rw_enable_bitmap_refs),
    export_option_rows::on_off("out-rw-ena-mesh-data", export_rw_enable_mesh_data),
    export_option_rows::on_off("out-rw-ena-hierarchy", export_rw_enable_hierarchy),
    export_option_rows::on_off("out-rw-ena-texture-coords", export_rw_enable_texture_coords),
    export_option_rows::on_off("out-rw-ena-normals", export_rw_enable_normals),
    export_option_rows::on_off("out-rw-ena-poly-materials", export_rw_enable_polygon_materials),
    export_option_rows::on_off("out-rw-output-comments", export_rw_output_comments),
    export_option_rows::on_off("out-rw-dos-filenames", export_rw_use_dos_filenames),
    export_option_rows::on_off("out-rw-strip-filepath", export_rw_strip_filepaths),
    export_option_rows::on_off("out-rw-doubleside-material", export_rw_doublesided_materials),
    export_option_rows::on_off("out-rw-auto-convert-bitmaps", export_rw_auto_convert_bitmaps),
    export_option_rows::on_off("out-rw-convert-bitmap-file-extensions", export_rw_convert_bitmap_file_xtns),
    export_option_rows::on_off("out-rw-confirm-bitmap-overwrites", export_rw_confirm_bitmap_overwrites),
    export_option_rows::one_of("out-rw-texture-bit-depth", export_rw_texture_bitmap_depth,
                               export_option_rows::kAboveZero, export_option_rows::kBitDepths, Check_Taken_Value,
                               "Expecting 2, 4, 8, or 24 for the 'out-rw-texture-bit-depth' option."),
    export_option_rows::keyword("out-rw-geometry-sample-mode", export_rw_geometry_sample,
                                export_option_rows::kRwGeometrySamples,
                                "Unrecognized token '%s' specified for the '-out-rw-geometry-sample' option."),
    export_option_rows::keyword("out-rw-light-sample-mode", export_rw_light_sample,
                                export_option_rows::kRwLightSamples,
                                "Unrecognized token '%s' specified for the '-out-rw-light-sample' option."),
    export_option_rows::bit("out-rw-texturemode-lit", export_rw_texture_mode, 0x1),
    export_option_rows::bit("out-rw-texturemode-foreshorten", export_rw_texture_mode, 0x2),
    export_option_rows::bit("out-rw-texturemode-filter", export_rw_texture_mode, 0x4),
    export_option_rows::keyword("out-rw-scaling-option", export_rw_scale_option, export_option_rows::kRwScalingOptions,
                                "Unrecognized token '%s' specified for the '-out-rw-scaling-option' option."),
    export_option_rows::number("out-rw-scale-maximum-value", export_rw_scale_maximum, export_option_rows::kAboveZero),
    export_option_rows::number("out-rw-scale-absolute-value", export_rw_scale_absolute,
                               export_option_rows::kAboveZero),
    export_option_rows::extension("out-rw-bitmap-file-extention", export_rw_convert_file_extension_string,
                                  "out-rw-bitmap-file-extention"),
    export_option_rows::extension("out-rw-autoconvert-bitmap-format", export_rw_autoconvert_bitmap_format_string,
                                  "out-rw-autoconvert-bitmap-format"),

    // Pro/Engineer SLP
    export_option_rows::on_off("out-slp-output-single-entity", export_slp_output_single_object),
    export_option_rows::on_off("out-slp-reverse-poly-orientations", export_slp_reverse_poly_orientation),
    export_option_rows::on_off("out-slp-flip-vertex-normals", export_slp_flip_normals),

    // Softimage
    export_option_rows::on_off("out-soft-enable-mesh-data", export_si_enable_mesh_data),
    export_option_rows::on_off("out-soft-enable-hierarchy", export_si_enable_hierarchy),
    export_option_rows::on_off("out-soft-enable-cameras", export_si_enable_cameras),
    export_option_rows::on_off("out-soft-enable-texture-coords", export_si_enable_texture_coords),
    export_option_rows::on_off("out-soft-enable-lights", export_si_enable_lights),
    export_option_rows::on_off("out-soft-enable-bitmap-references", export_si_enable_bitmap_references),
    export_option_rows::on_off("out-soft-enable-polygon-materials", export_si_enable_polygon_materials),
    export_option_rows::on_off("out-soft-reverse-poly-orientation", export_si_reverse_poly_orientation),
    export_option_rows::on_off("out-soft-output-single-object-file", export_si_output_single_object_file),
    export_option_rows::on_off("out-soft-create-export-directory", export_si_create_export_directory),
    export_option_rows::on_off("out-soft-triangulate-concave-polygons", export_si_triangulate_concave_polygons),
    export_option_rows::on_off("out-soft-triangulate-all-polygons", export_si_triangulate_all_polygons),
    export_option_rows::on_off("out-soft-output-scene-file", export_si_output_scene_file),
    export_option_rows::on_off("out-soft-use_absolute-file-paths", export_si_use_absolute_file_paths),
    export_option_rows::on_off("out-soft-convert-texture-images", export_si_convert_texture_images),
    export_option_rows::whole("out-soft-texture-x-res", export_si_texture_x_res, export_option_rows::kAtLeastZero),
    export_option_rows::whole("out-soft-texture-y-res", export_si_texture_y_yres, export_option_rows::kAtLeastZero),
    export_option_rows::whole("out-soft-surface-step-u", export_si_surface_step_u, export_option_rows::kAboveZero),
    export_option_rows::whole("out-soft-surface-step-v", export_si_surface_step_v, export_option_rows::kAboveZero),
    export_option_rows::whole("out-soft-trim-curve-step", export_si_trim_curve_step, export_option_rows::kAboveZero),
    export_option_rows::number("out-soft-file-format-version", export_si_file_format_version,
                               export_option_rows::kAboveZero),
    export_option_rows::text("out-soft-resource-directory", export_si_resource_directory),
    export_option_rows::text("out-soft-databasedir.rsrc-directory", export_si_rsrc_directory,
                             "out-soft-DatabaseDir.rsrc-directory"),
    export_option_rows::text("out-soft-curr-database-name", export_si_database_name),
    export_option_rows::text("out-soft-database-directory", export_si_database_explicit_directory),
    export_option_rows::on_off("out-soft-output-animation-data", export_si_output_animation_data),
    export_option_rows::on_off("out-soft-confirm-bitmap-overwrites", export_si_confirm_bitmap_overwrites),
    export_option_rows::on_off("out-soft-enable-normals", export_si_enable_normals),
    export_option_rows::on_off("out-soft-enable-alphachannel-effect-sources",
                               export_si_enable_alphachannel_effect_sources),
    export_option_rows::on_off("out-soft-enable-alphachannel-blending-masks",
                               export_si_enable_alphachannel_blending_masks),
    export_option_rows::on_off("out-soft-output-nurbs-as-polygons", export_si_output_nurbs_as_polygons),
    export_option_rows::on_off("out-soft-output-nurb-trim-curves", export_si_output_nurb_trim_curves),
    export_option_rows::on_off("out-soft-output-patches-as-polygons", export_si_output_patches_as_polygons),
    export_option_rows::on_off("out-soft-flip-all-normals", export_si_flip_all_normals),
    export_option_rows::on_off("out-soft-flip-normals-of-polygonalized-nurbs",
                               export_si_flip_normals_of_polygonalized_nurbs),
    export_option_rows::on_off("out-soft-flip-normals-of-polygonalized-patches",
                               export_si_flip_normals_of_polygonalized_patches),
    export_option_rows::on_off("out-soft-lock-ambient2diffuse-texture", export_si_lock_ambient2diffuse_texture),
    export_option_rows::whole("out-soft-time-scale-factor", export_si_time_scale_factor,
                              export_option_rows::kAboveZero),
    export_option_rows::text("out-soft-optional-bitmap-pathname-prefix", export_si_optional_bitmap_pathname_prefix),
    export_option_rows::number("out-soft-phong-multiplier", export_si_phong_multiplier, export_option_rows::kAboveZero),
    export_option_rows::number("out-soft-bump-map-intensity-multiplier", export_si_bump_map_intensity_multiplier,
                               export_option_rows::kUnchecked),
    export_option_rows::number("out-soft-reflectmap-texture-intensity-multiplier",
                               export_si_reflectmap_texture_intensity_multiplier, export_option_rows::kAboveZero),
    export_option_rows::number("out-soft-ambient-texture-intensity-multiplier",
                               export_si_ambient_texture_intensity_multiplier, export_option_rows::kAboveZero),
    export_option_rows::number("out-soft-diffuse-texture-intensity-multiplier",
                               export_si_diffuse_texture_intensity_multiplier, export_option_rows::kAboveZero),
    export_option_rows::number("out-soft-specular-texture-intensity-multiplier",
                               export_si_specular_texture_intensity_multiplier, export_option_rows::kAboveZero),
    export_option_rows::number("out-soft-reflect-texture-intensity-multiplier",
                               export_si_reflect_texture_intensity_multiplier, export_option_rows::kUnchecked),
    export_option_rows::number("out-soft-transparency-texture-intensity-multiplier",
                               export_si_transparency_texture_intensity_multiplier, export_option_rows::kUnchecked),
    export_option_rows::number("out-soft-assumed-scene-ambient-intensity", export_si_assumed_scene_ambient_intensity,
                               export_option_rows::kAtLeastZero),

    // STL
    export_option_rows::on_off("out-stl-output-single-entity", export_stl_output_single_object),
    export_option_rows::on_off("out-stl-binary-output", export_stl_binary_output),
    export_option_rows::on_off("out-stl-reverse-poly-orientations", export_stl_reverse_poly_orientation),
    export_option_rows::on_off("out-stl-flip-geometric-normals", export_stl_flip_normals),

    // trueSpace
    // Handed to the exporter as a 16-bit whole number.
    export_option_rows::whole("out-true-autofacet-angle", export_truespace_autofacet_angle,
                              export_option_rows::kAtLeastZero),
    export_option_rows::number("out-true-maximum-scale-size", export_truespace_max_scale_size,
                               export_option_rows::kAtLeastZero),
    export_option_rows::keyword("out-true-file-format", export_truespace_file_format,
                                export_option_rows::kTrueFileFormats,
                                "Unrecognized token '%s' specified for the '-out-true-file-format' option."),
    export_option_rows::keyword("out-true-maximum-scale-option", export_truespace_maximum_scale_size_option,
                                export_option_rows::kTrueScaleOptions,
                                "Unrecognized token '%s' specified for the '-out-true-maximum-scale-option' option."),
    export_option_rows::on_off("out-true-center-at-origin", export_truespace_center_at_origin),
    export_option_rows::on_off("out-true-sit-on-z-plane", export_truespace_sit_on_Z_plane),
    export_option_rows::on_off("out-true-output-hierarchy", export_truespace_output_hierarchy_info),
    export_option_rows::on_off("out-true-output-materials", export_truespace_output_materials),
    export_option_rows::on_off("out-true-output-uv-coords", export_truespace_output_uv_coords),
    export_option_rows::on_off("out-true-output-camera-views", export_truespace_output_cam_vews),
    export_option_rows::on_off("out-true-output-texture-refs", export_truespace_output_txtr_refs),
    export_option_rows::on_off("out-true-output-lights", export_truespace_output_lights),

    // VRML
    export_option_rows::on_off("out-vrml-embed-texture-images", export_vrml_embed_texture_images,
                               "out-vrml-embed_texture_images"),
    export_option_rows::one_of("out-vrml-file-version", export_vrml_file_version, export_option_rows::kUnchecked,
                               export_option_rows::kVrmlVersions, Check_VRML_File_Version),
    export_option_rows::on_off("out-vrml-output-texture-data", export_vrml_output_texture_data),
    export_option_rows::on_off("out-vrml-add-url-prefix", export_vrml_add_url_prefix),
    export_option_rows::text("out-vrml-url-string", export_vrml_url_string),

    // Wavefront OBJ
    export_option_rows::on_off("out-wave-output-material-file", export_wave_output_material_file),
    export_option_rows::on_off("out-wave-triangulate-concave-polygons", export_wave_triangulate_concave_polygons),
    export_option_rows::on_off("out-wave-triangulate-non-quads", export_wave_triangulate_non_quads),
    export_option_rows::on_off("out-wave-output-vertex-normals", export_wave_output_vertex_normals),
    export_option_rows::on_off("out-wave-output-texture-coords", export_wave_output_texture_coords),
    export_option_rows::on_off("out-wave-flip-all-normals", export_wave_flip_all_normals),
    export_option_rows::on_off("out-wave-reverse-poly-orientation", export_wave_reverse_poly_orientation),
    export_option_rows::on_off("out-wave-optimize-texture-coords", export_wave_optimize_texture_coords),
    export_option_rows::on_off("out-wave-optimize-normals", export_wave_optimize_normals),
    export_option_rows::on_off("out-wave-output-material-refs", export_wave_output_material_references),
    export_option_rows::on_off("out-wave-output-group-names", export_wave_output_group_names),
    export_option_rows::on_off("out-wave-output-object-names", export_wave_output_object_names),
    export_option_rows::on_off("out-wave-output-comments", export_wave_output_comments),
    export_option_rows::on_off("out-wave-line-length", export_wave_line_length),
    export_option_rows::one_of("out-wave-texture-bit-depth", export_wave_texture_bitmap_depth,
                               export_option_rows::kAboveZero, export_option_rows::kBitDepths, Check_Taken_Value,
                               "Expecting 2, 4, 8, or 24 for the 'out-wave-texture-bit-depth' option."),
    export_option_rows::on_off("out-wave-confirm-bitmap-overwrites", export_wave_confirm_bitmap_overwrites),
    export_option_rows::on_off("out-wave-convert-texture-bitmaps", export_wave_auto_convert_bitmaps),
    export_option_rows::on_off("out-wave-strip-filepaths", export_wave_strip_filepaths),
    export_option_rows::on_off("out-wave-enable-specific-bitmap-file-extension", export_wave_convert_bitmap_file_xtns),
    export_option_rows::text("out-wave-optional-bitmap-pathname-prefix",
                             export_wave_prepend_filenames_with_specific_path_string),
    export_option_rows::extension("out-wave-bitmap-file-extention", export_wave_convert_file_extension_string,
                                  "out-wave-bitmap-file-extension"),
    export_option_rows::text("out-wave-specific-bitmaps-output-directory",
                             export_wave_save_to_directory_specific_string),
    export_option_rows::extension("out-wave-autoconvert-bitmap-format", export_wave_autoconvert_bitmap_format_string,
                                  "out-wave-autoconvert-bitmap-format"),
    export_option_rows::keyword("out-wave-bitmaps-output-directory-mode", export_wave_save_to_directory_type,
                                export_option_rows::kBitmapDirectoryModes,
                                "Unrecognized token '%s' specified for the '-out-wave-bitmaps-dest-directory-mode' "
                                "option.",
                                "out-wave-bitmaps-dest-directory-mode"),
    export_option_rows::whole("out-wave-texture-x-res", export_wave_texture_x_res, export_option_rows::kAtLeastZero),
    export_option_rows::whole("out-wave-texture-y-res", export_wave_texture_y_yres, export_option_rows::kAtLeastZero),

    // DirectX
    export_option_rows::on_off("out-xof-triangulate-polygons", export_xof_triangulate_polygons),
    export_option_rows::on_off("out-xof-reverse-poly-orientation", export_xof_reverse_poly_orientation),
    export_option_rows::on_off("out-xof-convert-texture-bitmaps", export_xof_convert_texture_images),
    export_option_rows::on_off("out-xof-binary-output", export_xof_binary_output),
    export_option_rows::on_off("out-xof-output-vertex-normals", export_xof_output_vertex_normals),
    export_option_rows::on_off("out-xof-output-vertex-colors", export_xof_output_vertex_colors),
    export_option_rows::on_off("out-xof-output-polygon-materials", export_xof_output_polygon_materials),
    export_option_rows::on_off("out-xof-output-texture-uv", export_xof_output_texture_uv),
    export_option_rows::on_off("out-xof-output-texture-refs", export_xof_enable_texture_references),
    export_option_rows::one_of("out-xof-file-version", export_xof_file_version, export_option_rows::kUnchecked,
                               export_option_rows::kXofVersions, Check_XOF_File_Version),
    export_option_rows::on_off("out-xof-include-templates", export_xof_include_templates),
    export_option_rows::on_off("out-xof-output-animation-data", export_xof_output_animation_data),
    export_option_rows::on_off("out-xof-encapsulate-with-frames", export_xof_encapsulate_with_frames),
    export_option_rows::on_off("out-xof-output-xform-matrices", export_xof_output_xform_matrices),
    export_option_rows::whole("out-xof-texture-x-res", export_xof_texture_x_res, export_option_rows::kAtLeastZero),
    export_option_rows::whole("out-xof-texture-y-res", export_xof_texture_y_yres, export_option_rows::kAtLeastZero),
    export_option_rows::keyword("out-xof-bitmap-type", export_xof_texture_format_type,
                                export_option_rows::kXofBitmapTypes,
                                "Expecting 'bmp' or 'ppm' for the 'out-xof-bitmap-type' option."),
    export_option_rows::number("out-xof-scale-factor", export_xof_world_scale_factor, export_option_rows::kAtLeastZero),
    export_option_rows::whole("out-xof-time-scale-factor", export_xof_time_scale_factor,
                              export_option_rows::kAboveZero),
    export_option_rows::number("out-xof-alpha-delta", export_xof_alpha_color_delta, export_option_rows::kAtLeastZero),
    export_option_rows::number("out-xof-alpha-max", export_xof_alpha_color_max, export_option_rows::kAtLeastZero),
    export_option_rows::on_off("out-xof-flip-normals", export_xof_flip_all_normals),
    export_option_rows::on_off("out-xof-allow-vertex-geometry-alterations", export_xof_allow_geometry_mods_for_uv),
    export_option_rows::on_off("out-xof-output-single-mesh", export_xof_output_single_mesh),
    export_option_rows::on_off("out-xof-set-diffusecolor-to-white", export_xof_setdiffuse2white),
    export_option_rows::on_off("out-xof-set-specularcolor-to-white", export_xof_setspecular2white),
    export_option_rows::on_off("out-xof-set-emissivecolor-to-black", export_xof_setemissive2black),
    export_option_rows::on_off("out-xof-set-alpha-to-1", export_xof_set_alphato1),
    export_option_rows::on_off("out-xof-textured-faces-are-white", export_xof_textured_faces_are_white),
    export_option_rows::on_off("out-xof-output-abs-bitmap-filepaths", export_xof_output_abs_bitmap_filepaths),
    export_option_rows::one_of("out-xof-texture-bit-depth", export_xof_txtr_bitmap_depth,
                               export_option_rows::kAboveZero, export_option_rows::kBitDepths, Check_Taken_Value,
                               "Expecting 2, 4, 8, or 24 for the 'out-xof-texture-bit-depth' option."),
};
