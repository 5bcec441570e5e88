// Surface listing on the console and the Lumscript "surface" command with
// its "texturelayer" sub-commands. The layers are walked in the surface's
// own list rather than by matching its name as a pattern, so that a name
// holding pattern characters lists its own layers and no others.
#include "toolkit/surfaces/surface_listing.h"

#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/colour.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/script_text.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"

// A named namespace: these helpers share a unity build with others.
namespace surface_text {

// The reciprocal of a stored texture scale: the scale the user gave.
double given_scale(float stored) { return 1.0 / static_cast<double>(stored); }

// Prints the code's name and leaves the line open, so callers add their own newline or punctuation
// afterwards.
void token(int code) { print_token_name(code); }
// Hands print_colour a one-element array. Callers print no newline after this one, unlike after
// token, and start straight away on the next indented line.
void colour_line(const LX_RGBA& c) { print_colour(&c, 1); }
// Walks from texture to node to name and gives an empty string when any link is null, so the
// result can go straight to a %s.
const char* texture_name(const LdTexture* t) { return t && t->node && t->node->name ? t->node->name : ""; }
// Gives an empty string for a null image or a null file name, so a caller may pass either without
// a check of its own.
const char* image_file(const LX_Image_Node* n) { return n && n->file_name ? n->file_name : ""; }

// Indexed together with blend, blend_mask, colour_multiplier, colour_bias and the first four
// entries of source, so the order must follow the layer's colour slots.
constexpr const char* kColourNames[4] = {"Diffuse", "Ambient", "Specular", "Luminous"};
// Runs in parallel with kCoefficientScalar and kCoefficientMix: index 4 gives "Reflected",
// LX_LS_REFLECT and LX_LM_REFLECT. A change to the order or length of one table has to be made in
// all three, and in the loop of five in list_layer.
constexpr const char* kCoefficientNames[5] = {"Diffuse", "Ambient", "Specular", "Luminous", "Reflected"};
// Indices into the layer's multiplier and bias arrays. They also reach the modulation source, but
// only through scalar_source, which adds the offset.
constexpr int kCoefficientScalar[5] = {LX_LS_DIFFUSE, LX_LS_AMBIENT, LX_LS_SPECULAR, LX_LS_LUMINOUS,
                                       LX_LS_REFLECT};
// Indices into the layer's mix array, which is numbered apart from the scalars; one set of
// constants cannot stand in for the other.
constexpr int kCoefficientMix[5] = {LX_LM_DIFFUSE, LX_LM_AMBIENT, LX_LM_SPECULAR, LX_LM_LUMINOUS, LX_LM_REFLECT};
// Pairs a text with an index into the mix array. The console table uses the text as a printed
// label, and write_layer uses the same type with script words.
struct Mix_Line {
  const char* label;
  int mix;
};
// Each row carries its own mix index, so the order here affects only the order of the printed
// lines.
constexpr Mix_Line kMixLines[7] = {
    {"Diffuse coeff", LX_LM_DIFFUSE},   {"Ambient coeff", LX_LM_AMBIENT},
    {"Specular coeff", LX_LM_SPECULAR}, {"Luminous coeff", LX_LM_LUMINOUS},
    {"Reflected coeff", LX_LM_REFLECT}, {"Face opacity", LX_LM_FACE_OPACITY},
    {"Reflected opacity", LX_LM_REFLECT_OPACITY},
};
// Entry f names faces[f] of a cubical map, so both this table and kFaceLabels must keep the order
// of that array.
constexpr const char* kFaceNames[6] = {"Front", "Back", "Left", "Right", "Top", "Bottom"};
// Script form of the face names, with the indent and the equals sign included, because
// print_image_ref_to_file writes its label directly after the prefix and adds nothing between.
constexpr const char* kFaceLabels[6] = {"\t\tfront = ", "\t\tback = ", "\t\tleft = ",
                                        "\t\tright = ", "\t\ttop = ",  "\t\tbottom = "};

// The source array holds the four colour sources first and the scalar sources after them, so
// scalar index 0 is found at source[4]. Use this for LX_LS_ indices; the colour sources are read
// with their plain index.
int scalar_source(const LdSurfTxtr* l, int scalar) { return l->source[4 + scalar]; }

// ---- console listing ----

void list_opacity_mapping(const LdSurfTxtr* l, const char* transparency, const char* opacity, bool inverted,
                          int scalar) {
  // The inverted flag only picks which heading is printed; the multiplier, bias and source come
  // from the same scalar slot either way and are shown as stored.
  more_printf("%s", inverted ? transparency : opacity);
  more_printf("\t\t\t\t\t\tMultiplier = %g\n", lx_fd(l->multiplier[scalar]));
  more_printf("\t\t\t\t\t\tBias = %g\n", lx_fd(l->bias[scalar]));
  more_printf("\t\t\t\t\t\tModulation source = ");
  token(scalar_source(l, scalar));
  more_printf("\n");
}

// Prints one layer in full. Colour, coefficient, mix and matte values appear whatever the modulate
// bits say, while bump and the two opacity mappings appear only when their bit is set. The layer
// must not be null, but its name, texture and matrix may be.
void list_layer(const LdSurfTxtr* l) {
  more_printf("\t\t\tTexture reference node name: \"%s\"\n", l->name ? l->name : "");
  more_printf("\t\t\t\tEnabled = ");
  print_on_off(l->enabled);
  more_printf("\n");
  // A layer without a texture fails this test and is listed as 2d with an empty texture name.
  if (l->texture && l->texture->kind == LX_TEXTURE_PROCEDURAL) {
    more_printf("\t\t\t\t3d procedural texture:\n");
    more_printf("\t\t\t\t\tName = \"%s\"\n", texture_name(l->texture));
    more_printf("\t\t\t\tWorldspace option is ");
    print_on_off(l->worldspace);
    more_printf("\n");
    if (l->matrix) {
      more_printf("\t\t\t\tThe modified transformation matrix:\n");
      show_matrix(l->matrix);
    }
  } else {
    more_printf("\t\t\t\t2d texture:\n");
    more_printf("\t\t\t\t\tName = \"%s\"\n", texture_name(l->texture));
    // The layer stores the reciprocal of the scale, so it is inverted again for display: a stored
    // 0.25 prints as 4. The offsets are printed as stored.
    more_printf("\t\t\t\tU,V scaling = %g, %g\n", given_scale(l->u_scale), given_scale(l->v_scale));
    more_printf("\t\t\t\tU,V offset = %g, %g\n", lx_fd(l->u_offset), lx_fd(l->v_offset));
    more_printf("\n");
  }
  more_printf("\t\t\t\tModulated surface parameters:\n");
  // This only reports that no bit is set; the colour and coefficient sections below still follow
  // it.
  if (l->modulate == 0) more_printf("\t\t\t\t\tNone currently enabled\n");
  for (int i = 0; i < 4; ++i) {
    more_printf("\t\t\t\t\t%s surface colour\n", kColourNames[i]);
    more_printf("\t\t\t\t\t\tBlending mask = ");
    token(l->blend_mask[i]);
    more_printf("\n\t\t\t\t\t\tColor blend value is %g\n", lx_fd(l->blend[i]));
    more_printf("\t\t\t\t\t\tModulation source = ");
    token(l->source[i]);
    const float* m = l->colour_multiplier[i];
    const float* b = l->colour_bias[i];
    more_printf("\n\t\t\t\t\t\tMultiplier = (%g,%g,%g)\n", lx_fd(m[0]), lx_fd(m[1]), lx_fd(m[2]));
    more_printf("\t\t\t\t\t\tBias = (%g,%g,%g)\n", lx_fd(b[0]), lx_fd(b[1]), lx_fd(b[2]));
  }
  // Bump has separate U and V slots for multiplier, bias and source, but one modulate bit covers
  // both.
  if (l->modulate & LX_MOD_BUMP) {
    more_printf("\t\t\t\t\tBump mapping\n");
    more_printf("\t\t\t\t\t\tU multiplier = %g\n", lx_fd(l->multiplier[LX_LS_BUMPU]));
    more_printf("\t\t\t\t\t\tV multiplier = %g\n", lx_fd(l->multiplier[LX_LS_BUMPV]));
    more_printf("\t\t\t\t\t\tU bias = %g\n", lx_fd(l->bias[LX_LS_BUMPU]));
    more_printf("\t\t\t\t\t\tV bias = %g\n", lx_fd(l->bias[LX_LS_BUMPV]));
    more_printf("\t\t\t\t\t\tBump U modulation source = ");
    token(scalar_source(l, LX_LS_BUMPU));
    more_printf("\n\t\t\t\t\t\tBump V modulation source = ");
    token(scalar_source(l, LX_LS_BUMPV));
    more_printf("\n");
  }
  // The invert bit is looked at only once the enable bit is set, so a layer with just the invert
  // bit lists no opacity mapping. The same holds for the reflect opacity below.
  if (l->modulate & LX_MOD_FACE_OPACITY)
    list_opacity_mapping(l, "\t\t\t\t\tSurface face transparency\n", "\t\t\t\t\tSurface face opacity\n",
                         (l->modulate & LX_MOD_FACE_OPACITY_INVERT) != 0, LX_LS_FACE_OPACITY);
  if (l->modulate & LX_MOD_REFLECT_OPACITY)
    list_opacity_mapping(l, "\t\t\t\t\tSurface reflect transparency\n", "\t\t\t\t\tSurface reflect opacity\n",
                         (l->modulate & LX_MOD_REFLECT_OPACITY_INVERT) != 0, LX_LS_REFLECT_OPACITY);
  for (int i = 0; i < 5; ++i) {
    // Multiplier, bias and source are found through the scalar index s, whereas the mixing value
    // needs the separate mix index for the same coefficient.
    const int s = kCoefficientScalar[i];
    more_printf("\t\t\t\t\t%s shading coefficient mapping\n", kCoefficientNames[i]);
    more_printf("\n\t\t\t\t\t\tMixing value is %g\n", lx_fd(l->mix[kCoefficientMix[i]]));
    more_printf("\t\t\t\t\t\tModulation source = ");
    token(scalar_source(l, s));
    more_printf("\n\t\t\t\t\t\tMultiplier = %g\n", lx_fd(l->multiplier[s]));
    more_printf("\t\t\t\t\t\tBias = %g\n", lx_fd(l->bias[s]));
  }
  // Repeats the five coefficient mixes shown above and adds the face and reflected opacity mixes,
  // so that the whole mix array contents named in the table can be read in one place.
  for (const Mix_Line& m : kMixLines)
    more_printf("\t\t\t\t%s mix from previous layer = %g\n", m.label, lx_fd(l->mix[m.mix]));
  // The bytes are scaled by 255 and shown to two significant digits: a byte of 128 is about
  // 0.50196 and prints as 0.5. Byte 0, the alpha, is not printed.
  more_printf("\t\t\t\tMatting is ");
  print_on_off(l->matte_enabled);
  // The matte colour bytes are kept alpha, blue, green, red.
  more_printf(". Matte colour = (%.2g %.2g %.2g)\n", l->matte_colour[3] / 255.0, l->matte_colour[2] / 255.0,
              l->matte_colour[1] / 255.0);
}

// Takes a reference, so the caller must have checked that the surface has this block. A disabled
// block prints its on/off line and nothing more.
void list_chrome(const LX_Chrome_Params& c) {
  more_printf("\t\tChrome environment mapping is ");
  print_on_off(c.enabled);
  more_printf("\n");
  if (!c.enabled) return;
  more_printf("\t\t\treflection coefficient = %g\n", lx_fd(c.reflect_coeff));
  more_printf("\t\t\tground colour = ");
  colour_line(c.ground);
  more_printf("\t\t\thorizon colour = ");
  colour_line(c.horizon);
  more_printf("\t\t\tsky colour = ");
  colour_line(c.sky);
  more_printf("\t\t\tzenith colour = ");
  colour_line(c.zenith);
  // The rotation is optional; without a matrix the listing ends after the colours.
  if (c.rotation) {
    more_printf("\t\t\tThe rotation matrix is:\n");
    show_matrix(c.rotation);
  }
}

void list_cubical(const LX_CubicalEnvMap_Params& c) {
  more_printf("\t\tCubical environment mapping is ");
  print_on_off(c.enabled);
  more_printf("\n\t\t\tSampling method = ");
  // The front face's filter is shown as the sampling method of the whole map; the filters of the
  // other five faces are not consulted. It is printed before the enabled test, so a disabled map
  // shows it too.
  token(c.faces[LX_FACE_FRONT].filter);
  more_printf("\n");
  if (!c.enabled) return;
  more_printf("\t\t\tReflection coefficient = %g\n", lx_fd(c.reflect_coeff));
  more_printf("\t\t\tDimming factor = %g\n", lx_fd(c.dimming));
  more_printf("\t\t\tType = %s\n", c.automatic ? "automatic" : "6 images");
  more_printf("\t\t\tTexture image filenames:\n");
  // Faces without an image are skipped, so an automatic map with no images leaves the heading
  // above with no lines under it.
  for (int f = 0; f < 6; ++f)
    if (c.faces[f].image) more_printf("\t\t\t\t%s face = %s\n", kFaceNames[f], image_file(c.faces[f].image));
}

void list_spherical(const LX_SphEnvMap_Params& s) {
  more_printf("\t\tSpherical environment mapping is ");
  print_on_off(s.enabled);
  more_printf("\n");
  if (!s.enabled) return;
  more_printf("\t\t\tTexture defintion = \"%s\"\n", texture_name(s.texture));
  // As in a 2d layer, the stored scales are reciprocals: a stored 0.5 is shown as 2.
  more_printf("\t\t\tU,V texture scaling = (%g,%g)\n", given_scale(s.u_scale), given_scale(s.v_scale));
  more_printf("\t\t\tU,V texture offset = (%g,%g)\n", lx_fd(s.u_offset), lx_fd(s.v_offset));
  more_printf("\t\t\tReflection coefficient = %g\n", lx_fd(s.reflect_coeff));
  more_printf("\t\t\tDimming factor = %g\n", lx_fd(s.dimming));
  // Both the flag and the matrix are needed: a matrix left in place with the flag off is not
  // listed, and a flag without a matrix does not reach show_matrix.
  if (s.rotated && s.rotation) {
    more_printf("\t\t\tThe rotation matrix is:\n");
    show_matrix(s.rotation);
  }
}

// Unlike the chrome, cubical and spherical listings, this one has no early return, so a disabled
// map still shows all its settings.
void list_reflection(const LX_ReflectMap_Params& r) {
  more_printf("\t\tPlaner reflectance map is ");
  print_on_off(r.enabled);
  more_printf("\n\t\t\tType = %s\n", r.automatic ? "automatic" : "image file");
  more_printf("\t\t\tSampling method = ");
  token(r.image.filter);
  more_printf("\n\t\t\tReflection coefficient = %g\n", lx_fd(r.reflect_coeff));
  more_printf("\n\t\t\tDimming factor = %g\n", lx_fd(r.dimming));
  if (r.image.image) more_printf("\t\t\tTexture image filename = %s\n", image_file(r.image.image));
}

void list_render_model(const LX_RenderModel_Params& m) {
  more_printf("\t\tSpecial rendering models enabled: ");
  // The four models are independent flags and several may be on together. The "none." text
  // completes the heading line; otherwise the newline below ends it and each enabled model prints
  // its own section.
  if (!m.outliner && !m.outline_fill && !m.extrude && !m.fake_shadow) {
    more_printf("none.\n");
    return;
  }
  more_printf("\n");
  if (m.outliner) {
    more_printf("\t\t\tZbuffer polygon outliner.\n");
    more_printf("\t\t\t\tOutline colour = ");
    colour_line(m.outliner_colour);
  }
  if (m.outline_fill) {
    more_printf("\t\t\tPolygon outline/fill post-processor.\n");
    more_printf("\t\t\t\tOutline width = %g.\n", lx_fd(m.outline_width));
    more_printf("\t\t\t\tOutline colour = ");
    colour_line(m.outline_fill_colour);
    more_printf("\t\t\t\tMode: ");
    token(m.mode);
    more_printf("\n");
    // A delta area of exactly 0 is left out of the listing.
    if (m.delta_area != 0) more_printf("\t\t\t\tDelta area = %g.\n", lx_fd(m.delta_area));
  }
  if (m.extrude) {
    more_printf("\t\t\tPolygon extrude post-processor.\n");
    more_printf("\t\t\t\tDepth of extrusion = %g.\n", lx_fd(m.extrude_depth));
    more_printf("\t\t\t\tSide face colour = ");
    colour_line(m.side_colour);
    more_printf("\t\t\t\tBack face colour = ");
    colour_line(m.back_colour);
    if (m.front_face_enabled) more_printf("\t\t\t\tFront face enabled.\n");
    if (m.side_face_enabled) more_printf("\t\t\t\tSide face enabled.\n");
    if (m.back_face_enabled) more_printf("\t\t\t\tBack face enabled.\n");
    if (m.vanishing_point_enabled) {
      more_printf("\t\t\t\tVanishing point is ");
      // print_tuple takes LdHVector elements by address and count, so the four stored components
      // are copied into a local one that lives until the call returns.
      const LdHVector v{m.vanishing_point[0], m.vanishing_point[1], m.vanishing_point[2], m.vanishing_point[3]};
      print_tuple(&v, 1);
    }
  }
  if (m.fake_shadow) {
    const float* k = m.shadow_plane_mask;
    const float* p = m.shadow_plane_position;
    more_printf("\t\t\tFake shadow post-processor.\n");
    more_printf("\t\t\t\tX, Y, Z shadow plane enable mask = %g %g %g\n", lx_fd(k[0]), lx_fd(k[1]), lx_fd(k[2]));
    more_printf("\t\t\t\tX, Y, Z plane positions = %g %g %g\n", lx_fd(p[0]), lx_fd(p[1]), lx_fd(p[2]));
    more_printf("\t\t\t\tColour scale = %g\n", lx_fd(m.colour_scale));
    static constexpr const char* kPlanes[3] = {"X", "Y", "Z"};
    // The plane colours are kept in X, Y, Z order, the same order as the mask and position triples
    // printed above.
    for (int i = 0; i < 3; ++i) {
      more_printf("\t\t\t\t%s plane shadow colour = ", kPlanes[i]);
      colour_line(m.plane_colour[i]);
    }
  }
}

// Follows the surface's own next links, so layers appear in list order. list_surftxtr_callback
// prints the same two headings for layers that arrive through an enumeration; keep the texts
// alike.
void list_layers(const Surface_Type* s) {
  if (!s->layers) {
    more_printf("\t\tNo textures associated with surface\n");
    return;
  }
  more_printf("\t\tTextures associated with surface:\n");
  for (const LdSurfTxtr* l = s->layers; l; l = l->next) list_layer(l);
}

// ---- Lumscript text ----

void write_token(FILE* f, int code) { lx_script_token_name(f, code); }

// Writes one "texturelayer" block, to stand inside a surface block or alone through the callback.
// The prefix p must not be null, as it goes into nearly every format; callers turn a null prefix
// into an empty string first.
void write_layer(FILE* f, const char* p, const LdSurfTxtr* l) {
  Export_IO_fprintf(f, "%s\ttexturelayer \"%s\" (\n", p, l->name ? l->name : "");
  Export_IO_fprintf(f, "%s\t\tenabled = %s,\n", p, lx_on_off_word(l->enabled));
  if (l->texture && l->texture->kind == LX_TEXTURE_PROCEDURAL) {
    Export_IO_fprintf(f, "%s\t\t# Linked to a 3d procedural texture\n", p);
    Export_IO_fprintf(f, "%s\t\ttexturelink = \"%s\",\n", p, texture_name(l->texture));
    Export_IO_fprintf(f, "%s\t\tworldspace = %s,\n", p, lx_on_off_word(l->worldspace));
    if (l->matrix) {
      // The matrix writer takes a single indent, so the prefix and the block's two tabs are
      // joined; the string has to outlive the call because only its character pointer is passed.
      const std::string indent = std::string(p) + "\t\t";
      lx_script_matrix(f, indent.c_str(), l->matrix);
    }
  } else {
    Export_IO_fprintf(f, "%s\t\t# Linked to a 2d bitmap texture\n", p);
    Export_IO_fprintf(f, "%s\t\ttexturelink = \"%s\",\n", p, texture_name(l->texture));
    Export_IO_fprintf(f, "%s\t\tuscale = %g, vscale = %g,\n", p, given_scale(l->u_scale), given_scale(l->v_scale));
    Export_IO_fprintf(f, "%s\t\tuoffset = %g, voffset = %g,\n", p, lx_fd(l->u_offset), lx_fd(l->v_offset));
  }
  const std::uint16_t m = l->modulate;
  // Passes on the masked bit itself rather than 0 or 1, so lx_on_off_word sees some non-zero value
  // for "on".
  auto on = [m](std::uint16_t bit) { return lx_on_off_word(m & bit); };
  // The block is left out only when no bit at all is set. An invert bit alone still writes it,
  // with "faceopacity invert = off" for example.
  if (m != 0) {
    Export_IO_fprintf(f, "%s\t\tmodulate (\n", p);
    Export_IO_fprintf(f, "%s\t\t\tcolour = %s,\n", p, on(LX_MOD_COLOUR));
    Export_IO_fprintf(f, "%s\t\t\tambientcolour = %s,\n", p, on(LX_MOD_AMBIENT_COLOUR));
    Export_IO_fprintf(f, "%s\t\t\tspecularcolour = %s,\n", p, on(LX_MOD_SPECULAR_COLOUR));
    Export_IO_fprintf(f, "%s\t\t\tluminouscolour = %s,\n", p, on(LX_MOD_LUMINOUS_COLOUR));
    Export_IO_fprintf(f, "%s\t\t\tbump = %s,\n", p, on(LX_MOD_BUMP));
    // Only the format changes with the invert bit. Both formats take the same two strings, prefix
    // and on/off word, and must go on doing so because they share one argument list.
    Export_IO_fprintf(f, (m & LX_MOD_FACE_OPACITY_INVERT) ? "%s\t\t\tfaceopacity invert = %s,\n"
                                                          : "%s\t\t\tfaceopacity = %s,\n",
                      p, on(LX_MOD_FACE_OPACITY));
    Export_IO_fprintf(f, (m & LX_MOD_REFLECT_OPACITY_INVERT) ? "%s\t\t\treflectopacity invert = %s,\n"
                                                             : "%s\t\t\treflectopacity = %s,\n",
                      p, on(LX_MOD_REFLECT_OPACITY));
    Export_IO_fprintf(f, "%s\t\t\tdiffuse = %s,\n", p, on(LX_MOD_DIFFUSE));
    Export_IO_fprintf(f, "%s\t\t\tambient = %s,\n", p, on(LX_MOD_AMBIENT));
    Export_IO_fprintf(f, "%s\t\t\tspecular = %s,\n", p, on(LX_MOD_SPECULAR));
    Export_IO_fprintf(f, "%s\t\t\tluminous = %s,\n", p, on(LX_MOD_LUMINOUS));
    Export_IO_fprintf(f, "%s\t\t\treflect = %s,\n", p, on(LX_MOD_REFLECT));
    Export_IO_fprintf(f, "%s\t\t),\n", p);
  }
  // The source member is a final index into the layer's source array, with the offset of 4 already
  // added for scalars, so the loop below needs no case distinction.
  struct Source_Item {
    const char* word;
    int source;
  };
  // The colour rows use their LX_LC_ index directly; "diffuse" reads source[4 + LX_LS_DIFFUSE],
  // the slot scalar_source would return. The single word "bump" takes the U source.
  const Source_Item sources[12] = {
      {"colour", LX_LC_COLOUR},
      {"ambientcolour", LX_LC_AMBIENT},
      {"specularcolour", LX_LC_SPECULAR},
      {"luminouscolour", LX_LC_LUMINOUS},
      {"diffuse", 4 + LX_LS_DIFFUSE},
      {"ambient", 4 + LX_LS_AMBIENT},
      {"specular", 4 + LX_LS_SPECULAR},
      {"luminous", 4 + LX_LS_LUMINOUS},
      {"reflected", 4 + LX_LS_REFLECT},
      {"bump", 4 + LX_LS_BUMPU},
      {"faceopacity", 4 + LX_LS_FACE_OPACITY},
      {"reflectopacity", 4 + LX_LS_REFLECT_OPACITY},
  };
  Export_IO_fprintf(f, "%s\t\tmodulatesrc (\n", p);
  for (int i = 0; i < 12; ++i) {
    // Each item after the first starts by closing the previous line with a comma, because
    // write_token ends without one. The last item therefore has no comma, and the closing line
    // supplies its own leading newline.
    if (i == 0)
      Export_IO_fprintf(f, "%s\t\t\t%s = ", p, sources[i].word);
    else
      Export_IO_fprintf(f, ",\n%s\t\t\t%s = ", p, sources[i].word);
    write_token(f, l->source[sources[i].source]);
  }
  Export_IO_fprintf(f, "\n%s\t\t),\n", p);
  // These are the beginnings of longer words: "diffuse" becomes "diffusecolourblendmask" in the
  // first loop and "diffusecolourblend" in the second.
  static constexpr const char* kBlendWords[4] = {"diffuse", "ambient", "specular", "luminous"};
  for (int i = 0; i < 4; ++i) {
    Export_IO_fprintf(f, "%s\t\t%scolourblendmask = ", p, kBlendWords[i]);
    write_token(f, l->blend_mask[i]);
    Export_IO_fprintf(f, ",\n");
  }
  for (int i = 0; i < 4; ++i)
    Export_IO_fprintf(f, "%s\t\t%scolourblend = %g,\n", p, kBlendWords[i], lx_fd(l->blend[i]));
  // The same pairing as kMixLines but with script words, and with luminous ahead of specular. Each
  // row has its own index, so the differing order cannot mix up the values.
  static constexpr Mix_Line kMixWords[7] = {
      {"diffuse", LX_LM_DIFFUSE},   {"ambient", LX_LM_AMBIENT},         {"luminous", LX_LM_LUMINOUS},
      {"specular", LX_LM_SPECULAR}, {"reflected", LX_LM_REFLECT},       {"faceopacity", LX_LM_FACE_OPACITY},
      {"reflectopacity", LX_LM_REFLECT_OPACITY},
  };
  Export_IO_fprintf(f, "%s\t\tmix (\n", p);
  for (const Mix_Line& x : kMixWords) Export_IO_fprintf(f, "%s\t\t\t%s = %g,\n", p, x.label, lx_fd(l->mix[x.mix]));
  Export_IO_fprintf(f, "%s\t\t)\n", p);
  // The multipliers, then the biases, in one layout.
  static constexpr const char* kColourWords[4] = {"colour", "ambientcolour", "specularcolour", "luminouscolour"};
  struct Scalar_Item {
    const char* word;
    int scalar;
  };
  // Rows shared by the multiplier and bias blocks, since both arrays use the LX_LS_ numbering.
  // "bump" stands for the U slot here as well.
  static constexpr Scalar_Item kScalars[8] = {
      {"bump", LX_LS_BUMPU},      {"faceopacity", LX_LS_FACE_OPACITY}, {"reflectopacity", LX_LS_REFLECT_OPACITY},
      {"diffuse", LX_LS_DIFFUSE}, {"ambient", LX_LS_AMBIENT},          {"specular", LX_LS_SPECULAR},
      {"luminous", LX_LS_LUMINOUS}, {"reflected", LX_LS_REFLECT},
  };
  // Pass 0 writes the multipliers and pass 1 the biases. The block word and the two arrays are all
  // chosen by pass, so a new row in the tables shows up in both blocks.
  for (int pass = 0; pass < 2; ++pass) {
    const auto& colours = pass == 0 ? l->colour_multiplier : l->colour_bias;
    const float* scalars = pass == 0 ? l->multiplier : l->bias;
    Export_IO_fprintf(f, "%s\t\t%s (\n", p, pass == 0 ? "multiplier" : "bias");
    for (int i = 0; i < 4; ++i)
      Export_IO_fprintf(f, "%s\t\t\t%s = (%g,%g,%g),\n", p, kColourWords[i], lx_fd(colours[i][0]), lx_fd(colours[i][1]),
                        lx_fd(colours[i][2]));
    for (const Scalar_Item& s : kScalars)
      Export_IO_fprintf(f, "%s\t\t\t%s = %g,\n", p, s.word, lx_fd(scalars[s.scalar]));
    Export_IO_fprintf(f, "%s\t\t),\n", p);
  }
  Export_IO_fprintf(f, "%s\t),\n", p);
}

// Writes one line such as "ambientcolour (enabled = on, colour = ...),". The enabled argument may
// be a masked flag bit, as the callers pass it, not just 0 or 1. The colour is written whether or
// not it is enabled.
void write_enabled_colour(FILE* f, const char* p, const char* word, int enabled, const LX_RGBA& c) {
  Export_IO_fprintf(f, "%s\t%s (enabled = %s, colour = ", p, word, lx_on_off_word(enabled));
  lx_script_colour(f, &c);
  Export_IO_fprintf(f, "),\n");
}

}  // namespace surface_text

using namespace surface_text;

// Prints the whole surface: basic values first, then each optional block that exists, then the
// layers. The surface must not be null. The block pointers are tested here because the helpers
// take references and make no test themselves.
void list_surface(const Surface_Type* s) {
  more_printf("\tName: \"%s\"\n", s->name ? s->name : "");
  more_printf("\t\tNumber of instances/objects pointing at surface = %d\n", s->user_count);
  more_printf("\t\tColour ");
  colour_line(s->colour);
  more_printf("\t\tBDF save flag is ");
  print_on_off(s->bdf_save);
  more_printf("\n\t\t'Pass To Children' flag is ");
  print_on_off(s->pass_to_children);
  more_printf("\n\t\tAmbient surface colour enable is ");
  // The masked bit of flags is passed as it is; any non-zero value counts as on. The colour is
  // shown even when its enable bit is clear.
  print_on_off(s->flags & LX_SURF_AMBIENT_COLOUR);
  more_printf(".\n\t\t\tAmbient surface colour is ");
  colour_line(s->ambient_colour);
  more_printf("\t\tLuminous surface colour enable is ");
  print_on_off(s->flags & LX_SURF_LUMINOUS_COLOUR);
  more_printf(".\n\t\t\tLuminous surface colour is ");
  colour_line(s->luminous_colour);

  more_printf("\t\tOpacity values:\n");
  more_printf("\t\t\tFace opacity = %g\n", lx_fd(s->face_opacity));
  more_printf("\t\t\tReflect opacity = %g\n", lx_fd(s->reflect_opacity));
  more_printf("\t\t\tEdge opacity = %g\n", lx_fd(s->edge_opacity));
  more_printf("\t\t\tEdge opacity exponent = %g\n", lx_fd(s->edge_exponent));
  more_printf("\t\t\tEdge opacity enable is ");
  print_on_off(s->edge_enabled);
  more_printf("\n");

  more_printf("\t\tSpecular highlight colour enable is ");
  print_on_off(s->flags & LX_SURF_SPECULAR_COLOUR);
  more_printf(".\n\t\t\tSpecular highlight colour is ");
  colour_line(s->specular_colour);

  more_printf("\t\tShading coefficients:\n");
  more_printf("\t\t\tLuminous = %g\n", lx_fd(s->luminous));
  more_printf("\t\t\tAmbient = %g\n", lx_fd(s->ambient));
  more_printf("\t\t\tDiffuse = %g\n", lx_fd(s->diffuse));
  more_printf("\t\t\tSpecular = %g\n", lx_fd(s->specular));
  more_printf("\t\t\tReflect (ray traced) = %g\n", lx_fd(s->reflect));
  more_printf("\t\t\tIndex-of-refraction (ray traced) = %g\n", lx_fd(s->ior));
  more_printf("\t\t\tEnable fresnel reflections = ");
  print_on_off(s->fresnel);

  more_printf("\n\t\tShading model is ");
  // Phong is the one model tested for; every other code is listed as Blinn. Each model has its own
  // metal value, so the two branches read different fields.
  if (s->specular_model == LX_CODE_PHONG)
    more_printf("Phong. Shininess = %d, metal = %g\n", s->shininess, lx_fd(s->phong_metal));
  else
    more_printf("Blinn.\n\t\t\t'c3' = %g, index of refraction = %g, metal = %g\n", lx_fd(s->c3), lx_fd(s->blinn_ior),
                lx_fd(s->blinn_metal));

  if (s->chrome) list_chrome(*s->chrome);
  if (s->cubical_map) list_cubical(*s->cubical_map);
  if (s->spherical_map) list_spherical(*s->spherical_map);
  if (s->reflection_map) list_reflection(*s->reflection_map);
  if (s->render_model) list_render_model(*s->render_model);

  more_printf("\t\tShading level override is: ");
  token(s->shading_override);
  more_printf("\n\t\tShadow catcher flag is ");
  print_on_off(s->flags & LX_SURF_SHADOW_CATCHER);
  more_printf("\n\t\tSolarize override option is: ");
  token(s->solarize_override);
  // The map's name and kind are read only when there is one. Both branches finish the line left
  // open by the override token.
  if (s->solarize_colormap) {
    more_printf(". Colour map name = %s\n", LX_Colormap_Name(s->solarize_colormap));
    more_printf("\t\t\tInterpolation type is ");
    token(s->solarize_colormap->kind);
    more_printf("\n");
  } else {
    more_printf(". No colour map selected.\n");
  }
  list_layers(s);
}

// With a name, lists that one surface, or prints no listing when it is not found. With null, walks
// the current scene's list directly, so no surface name is filtered out on the way. Does nothing
// without a current scene.
void list_surfaces(const char* name) {
  if (!curr_scene) return;
  if (name) {
    if (const Surface_Type* s = find_surface_ptr(name)) list_surface(s);
    return;
  }
  more_printf("\nCurrently defined surfaces:\n\n");
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) list_surface(s);
}

// Enumeration callback for the console. A count of 0 prints the "no textures" line and stops
// there; otherwise the heading comes with index 0 or 1 and each call lists the layer in sub_node.
// The result is 0 in every case.
int list_surftxtr_callback(LX_Enum_Info_Struct* info) {
  if (info->count == 0) {
    more_printf("\t\tNo textures associated with surface\n");
    return 0;
  }
  if (info->index <= 1) more_printf("\t\tTextures associated with surface:\n");
  if (info->sub_node) list_layer(static_cast<const LdSurfTxtr*>(info->sub_node));
  return 0;
}

// Script counterpart of the callback above. client_data must point to an LX_Script_Text_Target
// holding the stream and an optional prefix; a null target, a count of 0 or a null sub_node writes
// nothing.
int list_lumscript_surftxtr_callback(LX_Enum_Info_Struct* info) {
  const auto* target = static_cast<const LX_Script_Text_Target*>(info->client_data);
  if (target && info->count > 0 && info->sub_node)
    write_layer(target->stream, target->prefix ? target->prefix : "", static_cast<const LdSurfTxtr*>(info->sub_node));
  return 0;
}

// The image must not be null, since its type is read directly; only a missing file name is
// tolerated. The callers test the pointer first. With the label for the front face the line reads
// "front = (", the type word, then the quoted file name.
void print_image_ref_to_file(FILE* f, const char* p, const char* label, const LX_Image_Node* image) {
  Export_IO_fprintf(f, "%s%s(", p, label);
  write_token(f, image->image_type);
  Export_IO_fprintf(f, ", \"%s\"),\n", image_file(image));
}

// Writes the surface as one script statement, from "surface" with its name to the closing ");",
// with the layers nested last. A null prefix counts as empty; the surface itself must not be null.
void LX_List_Lumsript_Surface_Info_To_File(FILE* f, const char* p, const Surface_Type* s) {
  if (!p) p = "";
  // The prefix goes out twice, once on an otherwise blank separating line and once before the
  // statement.
  Export_IO_fprintf(f, "%s\n%ssurface \"%s\" (\n", p, p, s->name ? s->name : "");
  Export_IO_fprintf(f, "%s\tcolour = ", p);
  lx_script_colour(f, &s->colour);
  Export_IO_fprintf(f, ",\n");
  Export_IO_fprintf(f, "%s\tpasstochildren = %s,\n", p, lx_on_off_word(s->pass_to_children));
  write_enabled_colour(f, p, "ambientcolour", s->flags & LX_SURF_AMBIENT_COLOUR, s->ambient_colour);
  write_enabled_colour(f, p, "luminouscolour", s->flags & LX_SURF_LUMINOUS_COLOUR, s->luminous_colour);
  write_enabled_colour(f, p, "specularcolour", s->flags & LX_SURF_SPECULAR_COLOUR, s->specular_colour);

  Export_IO_fprintf(f, "%s\topacity (\n", p);
  Export_IO_fprintf(f, "%s\t\tfacecoeff = %g,\n", p, lx_fd(s->face_opacity));
  Export_IO_fprintf(f, "%s\t\treflectcoeff = %g,\n", p, lx_fd(s->reflect_opacity));
  Export_IO_fprintf(f, "%s\t\tedgecoeff = %g,\n", p, lx_fd(s->edge_opacity));
  Export_IO_fprintf(f, "%s\t\tedgeexp = %g,\n", p, lx_fd(s->edge_exponent));
  // The last entry of this block has no comma, unlike those above it, so an entry added after it
  // must bring the comma along. The shading coefficients end the same way with ior.
  Export_IO_fprintf(f, "%s\t\tedgeenabled = %s\n", p, lx_on_off_word(s->edge_enabled));
  Export_IO_fprintf(f, "%s\t),\n", p);

  Export_IO_fprintf(f, "%s\tshadingcoeffs (\n", p);
  Export_IO_fprintf(f, "%s\t\tambient = %g,\n", p, lx_fd(s->ambient));
  Export_IO_fprintf(f, "%s\t\tdiffuse = %g,\n", p, lx_fd(s->diffuse));
  Export_IO_fprintf(f, "%s\t\tspecular = %g,\n", p, lx_fd(s->specular));
  Export_IO_fprintf(f, "%s\t\tluminous = %g,\n", p, lx_fd(s->luminous));
  Export_IO_fprintf(f, "%s\t\treflect = %g,\n", p, lx_fd(s->reflect));
  Export_IO_fprintf(f, "%s\t\tior = %g\n", p, lx_fd(s->ior));
  Export_IO_fprintf(f, "%s\t),\n", p);

  // Makes the same choice as the console listing: anything but Phong is written as blinn, with
  // that model's own three values.
  if (s->specular_model == LX_CODE_PHONG)
    Export_IO_fprintf(f, "%s\tspecularmodel (type=phong, shininess = %d, metal = %g),\n", p, s->shininess,
                      lx_fd(s->phong_metal));
  else
    Export_IO_fprintf(f, "%s\tspecularmodel (type=blinn, c3 = %g, indexrefract = %g, metal = %g),\n", p, lx_fd(s->c3),
                      lx_fd(s->blinn_ior), lx_fd(s->blinn_metal));

  if (const LX_CubicalEnvMap_Params* c = s->cubical_map) {
    Export_IO_fprintf(f, "%s\tcubicalenvmap (\n", p);
    Export_IO_fprintf(f, "%s\t\tenabled = %s,\n", p, lx_on_off_word(c->enabled));
    // A disabled map is reduced to its enabled line, so its other settings are not carried into
    // the text.
    if (c->enabled) {
      Export_IO_fprintf(f, "%s\t\tautomatic = %s,\n", p, lx_on_off_word(c->automatic));
      Export_IO_fprintf(f, "%s\t\treflectcoeff = %g,\n", p, lx_fd(c->reflect_coeff));
      Export_IO_fprintf(f, "%s\t\tfilter = ", p);
      // One filter word is written for the whole map, taken from the front face.
      write_token(f, c->faces[LX_FACE_FRONT].filter);
      Export_IO_fprintf(f, ",\n");
      for (int i = 0; i < 6; ++i)
        if (c->faces[i].image) print_image_ref_to_file(f, p, kFaceLabels[i], c->faces[i].image);
    }
    Export_IO_fprintf(f, "%s\t),\n", p);
  }
  if (const LX_SphEnvMap_Params* m = s->spherical_map) {
    Export_IO_fprintf(f, "%s\tsphenvmap (\n", p);
    Export_IO_fprintf(f, "%s\t\tenabled = %s,\n", p, lx_on_off_word(m->enabled));
    if (m->enabled) {
      Export_IO_fprintf(f, "%s\t\treflectcoeff = %g,\n", p, lx_fd(m->reflect_coeff));
      Export_IO_fprintf(f, "%s\t\ttexturelink = \"%s\",\n", p, texture_name(m->texture));
      // The script gets the user's scale, not the stored reciprocal: a stored 0.125 is written as
      // 8.
      Export_IO_fprintf(f, "%s\t\tuscale = %g,\n", p, given_scale(m->u_scale));
      Export_IO_fprintf(f, "%s\t\tvscale = %g,\n", p, given_scale(m->v_scale));
      Export_IO_fprintf(f, "%s\t\tuoffset = %g,\n", p, lx_fd(m->u_offset));
      Export_IO_fprintf(f, "%s\t\tvoffset = %g,\n", p, lx_fd(m->v_offset));
    }
    Export_IO_fprintf(f, "%s\t),\n", p);
  }
  // Written in full even when disabled, unlike the cubical and spherical blocks above, with the
  // image line present only if there is an image.
  if (const LX_ReflectMap_Params* r = s->reflection_map) {
    Export_IO_fprintf(f, "%s\treflectmap (\n", p);
    Export_IO_fprintf(f, "%s\t\tautomatic = %s,\n", p, lx_on_off_word(r->automatic));
    Export_IO_fprintf(f, "%s\t\tenabled = %s,\n", p, lx_on_off_word(r->enabled));
    Export_IO_fprintf(f, "%s\t\treflectcoeff = %g,\n", p, lx_fd(r->reflect_coeff));
    Export_IO_fprintf(f, "%s\t\tfilter = ", p);
    write_token(f, r->image.filter);
    Export_IO_fprintf(f, ",\n");
    if (r->image.image) print_image_ref_to_file(f, p, "\t\ttextureimage = ", r->image.image);
    Export_IO_fprintf(f, "%s\t),\n", p);
  }

  // The starting value covers every code without a case below, so an unlisted override is written
  // as "disabled", which is a different word from "off" for LX_CODE_OFF.
  const char* override_word = "disabled";
  switch (s->shading_override) {
    case LX_CODE_OFF: override_word = "off"; break;
    case LX_CODE_FLAT: override_word = "flat"; break;
    case LX_CODE_GOURAUD: override_word = "gouraud"; break;
    case LX_CODE_SMOOTH: override_word = "smooth"; break;
    default: break;
  }
  Export_IO_fprintf(f, "%s\tshadingoverride = %s,\n", p, override_word);
  Export_IO_fprintf(f, "%s\tshadowcatcher = %s,\n", p, lx_on_off_word(s->flags & LX_SURF_SHADOW_CATCHER));
  // Layers are written in list order with the surface's own prefix; write_layer adds the extra tab
  // that nests them in this block.
  for (const LdSurfTxtr* l = s->layers; l; l = l->next) write_layer(f, p, l);
  Export_IO_fprintf(f, "%s);\n", p);
}
