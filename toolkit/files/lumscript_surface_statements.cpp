// Lumscript surfaces and their texture layers, through the surface list and
// the layer operations of the surfaces library.
#include "toolkit/files/lumscript_surface_statements.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/scene/matrix_ops.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/colour.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_list.h"
#include "toolkit/surfaces/texture_images.h"
#include "toolkit/surfaces/textures.h"

namespace {

// The parser leaves names, paths, colours, points and matrices in these shared registers, and the
// actions below read them from there. An action that needs a value after other options have been
// parsed has to keep its own copy, as surface_name, layer_texture and texture_file do.
LumscriptParseRegisters& regs() { return Lv_Lumscript_Registers; }
// Grammar values arrive as floats, even when they carry a word's code, so the code is turned back
// into an integer and narrowed to the 16 bits the records use.
std::int16_t code_of(float token) { return static_cast<std::int16_t>(LX_Lumscript_Integer(token)); }
// Any non-zero number counts as on: 1, 0.5 and -1 all give 1.
std::int16_t on_of(float on) { return on != 0.0f ? 1 : 0; }

// State of the surface statement being parsed, shared by the actions between ls_surface_begin and
// ls_surface_end or ls_surface_abort. One set of variables serves them all, so surface statements
// cannot nest.
Surface_Type working_surface{};
Surface_Type* surface = nullptr;  // the existing surface or the working record
// Decides what the end does: an existing surface has been edited in place, while a new one still
// has to be allocated from the working record.
bool surface_exists = false;
std::string surface_name;

// Real materials refract light between air (1) and about 4 (germanium in
// the infrared); other indices are taken, with a warning.
constexpr float kLeastRealIor = 1.0f, kMostRealIor = 4.0f;

// The same arrangement for one layer inside the surface: `layer` points either at a layer already
// on the surface or at the working record, and is null when no layer is open. The layer option
// actions test for null and then do nothing.
LdSurfTxtr working_layer{};
LdSurfTxtr* layer = nullptr;
bool layer_exists = false;
std::string layer_name, layer_texture;
// Tells whether a texture link was given for this layer, which ls_layer_end needs for both new and
// existing layers.
bool layer_linked = false;

}  // namespace

// Opens a surface statement and has to run before the other surface actions, which use `surface`
// without a null test. Options for a known name are written straight into the existing surface and
// take effect at once; ls_surface_abort does not undo them. A new name starts from defaults in the
// working record.
void ls_surface_begin() {
  surface_name = regs().second_name;
  Surface_Type* found = lookup_surface(surface_name.c_str());
  surface_exists = found != nullptr;
  if (found) {
    surface = found;
  } else {
    working_surface = Surface_Type{};
    init_surface_to_default(&working_surface);
    surface = &working_surface;
  }
  // Marks the scene as being inside a surface definition until ls_surface_end clears it.
  curr_scene->surface_definition = 1;
}

// `which` selects the colour: 0 base, 1 ambient, 2 specular, 3 luminous. The colour is stored even
// when `enabled` is 0, so switching one off clears its flag but keeps the value.
void ls_surface_colour(int which, float enabled) {
  const LX_RGBA& c = regs().colour;
  const std::uint16_t flags[4] = {0, LX_SURF_AMBIENT_COLOUR, LX_SURF_SPECULAR_COLOUR, LX_SURF_LUMINOUS_COLOUR};
  LX_RGBA* targets[4] = {&surface->colour, &surface->ambient_colour, &surface->specular_colour,
                         &surface->luminous_colour};
  *targets[which] = c;
  // The base colour has no enabling flag, so `enabled` is ignored for it.
  if (which == 0) return;
  if (enabled != 0.0f)
    surface->flags = static_cast<std::uint16_t>(surface->flags | flags[which]);
  else
    surface->flags = static_cast<std::uint16_t>(surface->flags & ~flags[which]);
}

// 0 sets or clears the shadow catcher bit in the flags word and leaves the other bits alone; any
// other `which` sets the separate pass_to_children field.
void ls_surface_flag(int which, float on) {
  if (which == 0) {
    if (on != 0.0f)
      surface->flags = static_cast<std::uint16_t>(surface->flags | LX_SURF_SHADOW_CATCHER);
    else
      surface->flags = static_cast<std::uint16_t>(surface->flags & ~LX_SURF_SHADOW_CATCHER);
  } else {
    surface->pass_to_children = on_of(on);
  }
}

void ls_surface_opacity(int which, float value) {
  switch (which) {
    case 0: surface->face_opacity = value; break;
    case 1: surface->reflect_opacity = value; break;
    case 2: surface->edge_opacity = value; break;
    case 3: surface->edge_exponent = value; break;
    default: surface->edge_enabled = on_of(value); break;
  }
}

void ls_surface_specular(float model) { surface->specular_model = code_of(model); }

// The metal value goes to the Phong or the Blinn field according to the model stored at this
// moment, so a model given later in the statement does not move a value already written.
void ls_surface_specular_value(int which, float value) {
  const bool phong = surface->specular_model == LX_CODE_PHONG;
  switch (which) {
    case 0:
      // The range is tested before the cast, because converting a NaN or an out-of-range float to
      // a 16-bit integer is undefined. The fraction is cut off: 40.7 is stored as 40. A refused
      // value leaves the old shininess.
      if (std::isfinite(value) && value >= 0.0f && value <= 32767.0f) {
        surface->shininess = static_cast<std::int16_t>(value);
      } else {
        Lx_Report_Error(LX_RECOVERABLE, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(value), 0LL, 32767LL);
      }
      break;
    case 1: (phong ? surface->phong_metal : surface->blinn_metal) = value; break;
    case 2: surface->c3 = value; break;
    default: surface->blinn_ior = value; break;
  }
}

// A code outside the first four cases is taken as the reflection coefficient.
void ls_surface_coefficient(float which, float value) {
  switch (code_of(which)) {
    case lx_code::LUMINOUS_COMP: surface->luminous = value; break;
    case lx_code::AMBIENT_COMP: surface->ambient = value; break;
    case lx_code::DIFFUSE_COMP: surface->diffuse = value; break;
    case lx_code::SPECULAR_COMP: surface->specular = value; break;
    default: surface->reflect = value; break;
  }
}

void ls_surface_ior(float value) {
  // Written as a negated test so that NaN is caught along with infinity, zero and negative
  // numbers. These are replaced by 1, which bends no light.
  if (!(std::isfinite(value) && value > 0.0f)) {
    Lx_Report_Error(LX_WARNING, "YACC_IOR_POS", kLumscriptCaller, static_cast<double>(value));
    surface->ior = 1.0f;
    return;
  }
  // Only a warning: 0.5 or 5 is reported and still stored as given.
  if (value < kLeastRealIor || value > kMostRealIor)
    Lx_Report_Error(LX_WARNING, "YACC_IOR_RANGE", kLumscriptCaller, static_cast<double>(value), double{kLeastRealIor},
                    double{kMostRealIor});
  surface->ior = value;
}

void ls_surface_shading_override(float code) { surface->shading_override = code_of(code); }

// Closes the statement. A new surface is handed to alloc_surface, and the substructures of the
// working record are freed here only if that fails. Clearing the record afterwards drops its
// pointers, so the next statement or an abort cannot free the same blocks again. An existing
// surface needs nothing more.
void ls_surface_end() {
  if (!surface_exists) {
    if (!alloc_surface(surface_name.c_str(), &working_surface)) free_surface_structs(&working_surface, 0);
    working_surface = Surface_Type{};
  }
  surface = nullptr;
  curr_scene->surface_definition = 0;
}

// Drops an unfinished surface, and an unfinished layer with it. The comparisons with the working
// records keep this from freeing a surface or layer that belongs to the scene. After a normal end
// both pointers are null, so a call then frees nothing.
void ls_surface_abort() {
  if (!surface_exists && surface == &working_surface) {
    free_surface_structs(&working_surface, 0);
    working_surface = Surface_Type{};
  }
  if (layer == &working_layer) {
    free_surftxtr_substructs(&working_layer);
    working_layer = LdSurfTxtr{};
  }
  layer = nullptr;
  surface = nullptr;
}

// --- solarize override, maps and render model ----------------------------------------

void ls_surface_solarize(float code, bool named) {
  // The override and its colour map are set together. Without a name the word "none" is passed,
  // and the map held so far goes along as the one to be replaced.
  surface->solarize_override = code_of(code);
  surface->solarize_colormap =
      init_colormap(named ? regs().path.c_str() : "none", surface->solarize_colormap, LX_Script_Folder());
}

// Runs before the options of a map are applied: ls_reflectmap, ls_chrome, ls_cubicalmap,
// ls_sphenvmap and ls_render_model use the surface's parameter block without a null test.
void ls_surface_map_begin(int map) {
  switch (map) {
    case LX_LS_MAP_REFLECT: init_reflectmap_params(surface); break;
    case LX_LS_MAP_CHROME: init_chrome_params(surface); break;
    case LX_LS_MAP_CUBICAL: init_cubicalenvmap_params(surface); break;
    case LX_LS_MAP_SPHERICAL: init_sphenvmap_params(surface); break;
    default: init_rendermodel_params(surface); break;
  }
}

namespace {

// The chrome's and the spherical map's rotation: made as the identity
// when absent, then turned.
void rotate_map_matrix(LdMatrix** matrix, float axis, float angle) {
  // The matrix is created at the first rotation and starts as the identity, so that turn has a
  // defined matrix to work on. Later rotations reuse the same matrix.
  if (!*matrix) {
    *matrix = static_cast<LdMatrix*>(LX_Alloc_Mem(kLumscriptCaller, 0, 0, sizeof(LdMatrix)));
    make_identity(*matrix);
  }
  rot_matrix(*matrix, code_of(axis), angle, 0);
}

// The image's file name is taken from the path register, so this has to run while that register
// still holds the name of this option.
void bind_map_image(float type, LdTextureImageInfo* info) {
  Update_Image_Assignment(regs().path.c_str(), LX_Script_Folder(), code_of(type), info);
}

}  // namespace

// Checks a map once all its options are known, since enabling it and naming its image may come in
// either order. A map left enabled with no usable image is switched off and reported. The chrome
// and the render model need no such check here.
void ls_surface_map_end(int map) {
  if (map == LX_LS_MAP_REFLECT) {
    LX_ReflectMap_Params* r = surface->reflection_map;
    // An automatic reflection map passes without an image.
    if (r && r->enabled && !r->automatic && !r->image.image) {
      r->enabled = 0;
      Lx_Report_Error(LX_RECOVERABLE, "YACC_REFLECTMAP_FN", kLumscriptCaller);
    }
  } else if (map == LX_LS_MAP_CUBICAL) {
    LX_CubicalEnvMap_Params* c = surface->cubical_map;
    if (!c || !c->enabled || c->automatic) return;
    // One face with an image is enough to keep the cubical map; it is disabled only when all its
    // faces are empty.
    for (const LdTextureImageInfo& face : c->faces)
      if (face.image) return;
    c->enabled = 0;
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CUBICALENVMAP_2D", kLumscriptCaller);
  } else if (map == LX_LS_MAP_SPHERICAL) {
    LX_SphEnvMap_Params* m = surface->spherical_map;
    if (!m || !m->enabled) return;
    if (!m->texture) {
      m->enabled = 0;
      Lx_Report_Error(LX_RECOVERABLE, "YACC_SPHENV_FN", kLumscriptCaller);
    } else if (m->texture->kind == LX_TEXTURE_PROCEDURAL) {
      // A procedural texture is refused for the spherical map. Its name is fetched for the report
      // before the pointer is dropped, and the user count that ls_sphenvmap added is given back.
      const char* name = m->texture->node && m->texture->node->name ? m->texture->node->name : "";
      Lx_Report_Error(LX_RECOVERABLE, "YACC_SPHENV_2D", kLumscriptCaller, name);
      m->texture->user_count -= 1;
      m->texture = nullptr;
      m->enabled = 0;
    }
  }
}

void ls_reflectmap(int which, float value) {
  LX_ReflectMap_Params* r = surface->reflection_map;
  switch (which) {
    case 0: r->automatic = on_of(value); break;
    case 1: r->enabled = on_of(value); break;
    case 2: r->reflect_coeff = value; break;
    case 3: r->image.filter = code_of(value); break;
    default: bind_map_image(value, &r->image); break;
  }
}

// `value` changes its meaning with `which`: a switch for 4, a coefficient for 5 and the rotation
// axis for 7. Cases 0 to 3 take their colour from the registers instead.
void ls_chrome(int which, float value, float angle) {
  LX_Chrome_Params* c = surface->chrome;
  LX_RGBA* colours[4] = {&c->ground, &c->horizon, &c->sky, &c->zenith};
  switch (which) {
    case 0:
    case 1:
    case 2:
    case 3: *colours[which] = regs().colour; break;
    case 4: c->enabled = on_of(value); break;
    case 5: c->reflect_coeff = value; break;
    // Resets the rotation. With no matrix there has been no rotation, so nothing is created.
    case 6:
      if (c->rotation) make_identity(c->rotation);
      break;
    default: rotate_map_matrix(&c->rotation, value, angle); break;
  }
}

void ls_cubicalmap(int which, float value, float side) {
  LX_CubicalEnvMap_Params* c = surface->cubical_map;
  switch (which) {
    case 0: c->automatic = on_of(value); break;
    case 1: c->enabled = on_of(value); break;
    case 2: LoadFilenamesFromCUBFile(surface, regs().path.c_str(), LX_Script_Folder()); break;
    case 3: c->reflect_coeff = value; break;
    case 4:
      // The filter is given once for the map but stored per face, so it is copied to all of them.
      for (LdTextureImageInfo& face : c->faces) face.filter = code_of(value);
      break;
    default: {
      // The front face is the starting choice, so a side that matches none of the cases binds its
      // image there.
      int face = LX_FACE_FRONT;
      switch (code_of(side)) {
        case lx_code::BACK: face = LX_FACE_BACK; break;
        case lx_code::LEFT: face = LX_FACE_LEFT; break;
        case lx_code::RIGHT: face = LX_FACE_RIGHT; break;
        case lx_code::TOP: face = LX_FACE_TOP; break;
        case lx_code::BOTTOM: face = LX_FACE_BOTTOM; break;
        default: break;
      }
      bind_map_image(value, &c->faces[face]);
      break;
    }
  }
}

void ls_sphenvmap(int which, float value, float angle) {
  LX_SphEnvMap_Params* m = surface->spherical_map;
  // Zero is refused before the switch because both scales are stored as reciprocals. The old scale
  // stays in place.
  if ((which == 4 || which == 5) && value == 0.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_UVSCALE", kLumscriptCaller);
    return;
  }
  switch (which) {
    case 0: m->enabled = on_of(value); break;
    case 1: m->reflect_coeff = value; break;
    case 2: m->u_offset = value; break;
    case 3: m->v_offset = value; break;
    // The script gives the size and the record holds its inverse: a value of 4 is stored as 0.25.
    case 4: m->u_scale = 1.0f / value; break;
    case 5: m->v_scale = 1.0f / value; break;
    case 6:
      if (m->rotation) make_identity(m->rotation);
      break;
    case 7:
      rotate_map_matrix(&m->rotation, value, angle);
      m->rotated = 1;
      break;
    default:
      // The count of the old texture is lowered before the new one is looked up and raised, so
      // naming the same texture again leaves it as it was, for example 3, 2, 3. An unknown name
      // leaves the pointer null, which ls_surface_map_end reports if the map is enabled.
      if (m->texture) m->texture->user_count -= 1;
      m->texture = lookup_texture(regs().path.c_str());
      if (m->texture) m->texture->user_count += 1;
      break;
  }
}

void ls_render_model(int which, float value) {
  LX_RenderModel_Params* r = surface->render_model;
  const LX_RGBA& colour = regs().colour;
  const float* p1 = regs().point[0];
  const float* p2 = regs().point[1];
  switch (which) {
    // One switch for the whole model: it sets the outliner, outline fill, extrusion and fake
    // shadow alike. A later option for one of them can still change it alone.
    case 0: r->outliner = r->outline_fill = r->extrude = r->fake_shadow = on_of(value); break;
    case 1: r->outliner = on_of(value); break;
    case 2: r->outliner_colour = colour; break;
    case 3: r->outline_fill = on_of(value); break;
    case 4: r->outline_width = value; break;
    case 5: r->mode = code_of(value); break;
    case 6: r->delta_area = value; break;
    case 7: r->extrude = on_of(value); break;
    case 8: r->extrude_depth = value; break;
    case 9: r->side_colour = colour; break;
    case 10: r->back_colour = colour; break;
    case 11:
      // The three face switches arrive as the coordinates of the second point: (1, 0, 1) turns the
      // front and back faces on and the side face off.
      r->front_face_enabled = on_of(p2[0]);
      r->side_face_enabled = on_of(p2[1]);
      r->back_face_enabled = on_of(p2[2]);
      break;
    case 12:
      // An extrusion with no face enabled is reported and falls back to the side face. The test
      // reads the switches set by case 11, so it has to come after it.
      if (!r->front_face_enabled && !r->side_face_enabled && !r->back_face_enabled) {
        Lx_Report_Error(LX_RECOVERABLE, "YACC_EXTRUDE_ENABLE", kLumscriptCaller);
        r->side_face_enabled = 1;
      }
      break;
    case 13:
      for (int i = 0; i < 3; ++i) r->vanishing_point[i] = p1[i];
      // The point is stored in homogeneous form; a fourth coordinate of 1 makes it a position, not
      // a direction. Giving the point also enables it.
      r->vanishing_point[3] = 1.0f;
      r->vanishing_point_enabled = 1;
      break;
    case 14: r->fake_shadow = on_of(value); break;
    case 15:
      for (int i = 0; i < 3; ++i) r->shadow_plane_mask[i] = p1[i];
      break;
    case 16:
      // The position is read from the second point, while the mask in case 15 is read from the
      // first.
      for (int i = 0; i < 3; ++i) r->shadow_plane_position[i] = p2[i];
      break;
    case 17: r->colour_scale = value; break;
    // Numbers from 18 up select a plane colour, so 18 is index 0 and 20 is index 2. The index is
    // not checked, so the caller has to stay within the array.
    default: r->plane_colour[which - 18] = colour; break;
  }
}

// Reports an option the build does not have and skips its text. `lookahead` is the token the
// parser has read already, or negative if it has read none. The result is true when that token was
// a '(' or '=' belonging to the skipped option.
bool ls_skip_option(float code, int lookahead) {
  const char* word = token_to_word(LX_Lumscript_Integer(code));
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", kLumscriptCaller, word ? word : "");
  if (lookahead < 0) {
    lex_skip_option_rest(0);
    return false;
  }
  if (lookahead == '(') {
    // The opening parenthesis has been read already, hence the 1; the other two calls pass 0.
    lex_skip_option_rest(1);
    return true;
  }
  if (lookahead == '=') {
    lex_skip_option_rest(0);
    return true;
  }
  // Any other look-ahead does not start an argument, so there is nothing to skip.
  return false;
}

// --- texture layers -------------------------------------------------------------------

void ls_layer_name() { layer_name = regs().node_name; }

// Opens the layer named by the last ls_layer_name. It searches the layers of the current surface,
// so ls_surface_begin must have run.
void ls_layer_begin() {
  LdSurfTxtr* found = lookup_surftxtr(surface->layers, layer_name.c_str());
  layer_linked = false;
  layer_texture.clear();
  // On a surface created by this same statement, a layer that is found was defined earlier in the
  // statement, so the name is a duplicate. No layer is opened, and with `layer` still null from
  // the last ls_layer_end the options that follow are ignored. On an existing surface the same
  // name means an edit.
  if (found && !surface_exists) {
    Lx_Report_Error(LX_FATAL, "YACC_TXTR_REF_NODE_EXISTS", kLumscriptCaller, layer_name.c_str());
    return;
  }
  layer_exists = found != nullptr;
  if (found) {
    layer = found;
  } else {
    working_layer = LdSurfTxtr{};
    init_surftxtr_to_default(&working_layer);
    layer = &working_layer;
  }
}

void ls_layer_texturelink() {
  layer_texture = regs().path;
  layer_linked = true;
}

void ls_layer_value(int which, float value) {
  if (!layer) return;
  // As with the spherical map, the scales are stored as reciprocals, so zero is refused and the
  // old scale kept.
  if ((which == 2 || which == 3) && value == 0.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_UVSCALE", kLumscriptCaller);
    return;
  }
  switch (which) {
    case 0: layer->u_offset = value; break;
    case 1: layer->v_offset = value; break;
    case 2: layer->u_scale = 1.0f / value; break;
    case 3: layer->v_scale = 1.0f / value; break;
    case 4: layer->worldspace = on_of(value); break;
    default: layer->enabled = on_of(value); break;
  }
}

void ls_layer_matte(float on) {
  if (!layer) return;
  layer->matte_enabled = on_of(on);
  colour_to_char(&regs().colour, layer->matte_colour);
}

void ls_layer_matrix() {
  if (layer) change_texture_matrix(LX_Trio_Of(layer), &regs().matrix);
}

// form 0: a triple; 1: axis and angle; 2: an angle and two points.
void ls_layer_matrix_op(float op, float axis, float angle, int form) {
  if (!layer) return;
  // `form` tells where the operands are: the first point for form 2, otherwise the triple. The
  // second point is passed for form 2 alone and the axis for form 1 alone; the other forms pass
  // null and 0.
  const float* a = form == 2 ? regs().point[0] : regs().triple;
  const float* b = form == 2 ? regs().point[1] : nullptr;
  do_texture_matrix_op(code_of(op), LX_Trio_Of(layer), form == 1 ? code_of(axis) : 0, a, b, angle);
}

namespace {

// Set by ls_layer_factor_target and read by ls_layer_factor: true sends the factors to the
// multipliers, false to the biases. It holds until the next target call and is not reset when a
// layer begins.
bool factor_multiplier = true;

// A channel of sources, multipliers and biases: its place in the colour
// arrays (colour true) or in the scalar arrays.
int layer_channel(std::int16_t code, bool* colour) {
  *colour = true;
  // The returned index means nothing without `colour`, because the colour and scalar channels are
  // numbered separately.
  switch (code) {
    case lx_code::COLOUR: return LX_LC_COLOUR;
    case lx_code::AMBIENTCOLOUR: return LX_LC_AMBIENT;
    case lx_code::SPECULARCOLOUR: return LX_LC_SPECULAR;
    case lx_code::LUMINOUSCOLOUR: return LX_LC_LUMINOUS;
    default: break;
  }
  *colour = false;
  switch (code) {
    case lx_code::DIFFUSE_COMP: return LX_LS_DIFFUSE;
    case lx_code::AMBIENT_COMP: return LX_LS_AMBIENT;
    case lx_code::SPECULAR_COMP: return LX_LS_SPECULAR;
    case lx_code::LUMINOUS_COMP: return LX_LS_LUMINOUS;
    case lx_code::REFLECT_COMP: return LX_LS_REFLECT;
    case lx_code::BUMPU: return LX_LS_BUMPU;
    case lx_code::BUMPV: return LX_LS_BUMPV;
    case lx_code::FACEOPACITY: return LX_LS_FACE_OPACITY;
    default: return LX_LS_REFLECT_OPACITY;
  }
}

// "colour..." and "diffusecolour..." name the same blend.
int blend_index(std::int16_t code) {
  // The weight and mask words of one colour share an index, so blend[i] and blend_mask[i] belong
  // together. The base colour is the default, 0.
  switch (code) {
    case lx_code::AMBIENTCOLOURBLEND:
    case lx_code::AMBIENTCOLOURBLENDMASK: return 1;
    case lx_code::SPECULARCOLOURBLEND:
    case lx_code::SPECULARCOLOURBLENDMASK: return 2;
    case lx_code::LUMINOUSCOLOURBLEND:
    case lx_code::LUMINOUSCOLOURBLENDMASK: return 3;
    default: return 0;
  }
}

// The modulation bit of a target; the two opacities also have an inverted one.
std::uint16_t modulate_bit(std::int16_t code, bool invert) {
  // Returns 0 for a code that has no bit, which ls_layer_modulate treats as an error. `invert`
  // matters for the two opacities and is ignored elsewhere.
  switch (code) {
    case lx_code::COLOUR: return LX_MOD_COLOUR;
    case lx_code::BUMP: return LX_MOD_BUMP;
    case lx_code::FACEOPACITY: return invert ? LX_MOD_FACE_OPACITY_INVERT : LX_MOD_FACE_OPACITY;
    case lx_code::REFLECTOPACITY: return invert ? LX_MOD_REFLECT_OPACITY_INVERT : LX_MOD_REFLECT_OPACITY;
    case lx_code::AMBIENTCOLOUR: return LX_MOD_AMBIENT_COLOUR;
    case lx_code::SPECULARCOLOUR: return LX_MOD_SPECULAR_COLOUR;
    case lx_code::LUMINOUSCOLOUR: return LX_MOD_LUMINOUS_COLOUR;
    case lx_code::DIFFUSE_COMP: return LX_MOD_DIFFUSE;
    case lx_code::AMBIENT_COMP: return LX_MOD_AMBIENT;
    case lx_code::LUMINOUS_COMP: return LX_MOD_LUMINOUS;
    case lx_code::SPECULAR_COMP: return LX_MOD_SPECULAR;
    case lx_code::REFLECT_COMP: return LX_MOD_REFLECT;
    default: return 0;
  }
}

}  // namespace

void ls_layer_blend_mask(float which, float source) {
  if (layer) layer->blend_mask[blend_index(code_of(which))] = code_of(source);
}

void ls_layer_blend(float which, float weight) {
  if (layer) layer->blend[blend_index(code_of(which))] = weight;
}

void ls_layer_mix(float which, float weight) {
  if (!layer) return;
  // Reflection opacity is the starting choice and stays if no case matches.
  int i = LX_LM_REFLECT_OPACITY;
  switch (code_of(which)) {
    case lx_code::DIFFUSE_COMP: i = LX_LM_DIFFUSE; break;
    case lx_code::AMBIENT_COMP: i = LX_LM_AMBIENT; break;
    case lx_code::LUMINOUS_COMP: i = LX_LM_LUMINOUS; break;
    case lx_code::REFLECT_COMP: i = LX_LM_REFLECT; break;
    case lx_code::SPECULAR_COMP: i = LX_LM_SPECULAR; break;
    case lx_code::FACEOPACITY: i = LX_LM_FACE_OPACITY; break;
    default: break;
  }
  layer->mix[i] = weight;
}

void ls_layer_modulate(float which, float on, bool invert) {
  if (!layer) return;
  const std::uint16_t bit = modulate_bit(code_of(which), invert);
  if (bit == 0) {
    Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "update_texture_mask()");
    return;
  }
  // The normal and inverted opacity bits are independent: changing one leaves the other as it was.
  if (on != 0.0f)
    layer->modulate = static_cast<std::uint16_t>(layer->modulate | bit);
  else
    layer->modulate = static_cast<std::uint16_t>(layer->modulate & ~bit);
}

void ls_layer_source(float channel, float source) {
  if (!layer) return;
  bool colour = false;
  const int i = layer_channel(code_of(channel), &colour);
  // One array holds both kinds of source, the four colour channels first and the scalars after
  // them: scalar index 2 is stored in slot 6.
  layer->source[colour ? i : 4 + i] = code_of(source);
}

void ls_layer_factor_target(bool multiplier) { factor_multiplier = multiplier; }

void ls_layer_factor(float channel, float value) {
  if (!layer) return;
  bool colour = false;
  const int i = layer_channel(code_of(channel), &colour);
  if (colour) {
    float* out = factor_multiplier ? layer->colour_multiplier[i] : layer->colour_bias[i];
    // A colour channel takes three factors from the first point and ignores `value`; a scalar
    // channel uses `value`.
    for (int k = 0; k < 3; ++k) out[k] = regs().point[0][k];
  } else {
    (factor_multiplier ? layer->multiplier : layer->bias)[i] = value;
  }
}

// Closes the layer. A new one without a texture link gets a warning but is still added to the
// surface, and its substructures are freed here only if that fails. For an existing layer the
// options are already in place, so just a newly given link remains to be applied.
void ls_layer_end() {
  if (!layer) return;
  if (!layer_exists) {
    if (!layer_linked) Lx_Report_Error(LX_WARNING, "YACC_TXTRLINK", kLumscriptCaller, layer_name.c_str());
    if (!alloc_surftxtr(layer_name.c_str(), layer_linked ? layer_texture.c_str() : "", surface, &working_layer, 1))
      free_surftxtr_substructs(&working_layer);
    // Cleared without freeing, so that a later abort does not release what the surface's layer may
    // now hold.
    working_layer = LdSurfTxtr{};
  } else if (layer_linked) {
    update_surftxtr_texturelink(layer, layer_texture.c_str());
  }
  layer = nullptr;
}

// Refused on a surface that this statement is creating; layers can be removed from, or renamed on,
// an existing surface only.
void ls_layer_remove() {
  if (!surface_exists) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_TXTR_RM", kLumscriptCaller, layer_name.c_str());
    return;
  }
  remove_surftxtr_node(surface, layer_name.c_str());
}

void ls_layer_rename() {
  if (!surface_exists) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_TXTR_RENAME", kLumscriptCaller, layer_name.c_str());
    return;
  }
  // The old name was kept by ls_layer_name; the new one is in the second name register.
  rename_surftxtr_node(surface, layer_name.c_str(), regs().second_name.c_str());
}

// --- textures -----------------------------------------------------------------------------

namespace {

// Unlike surfaces, textures are edited in a working copy even when they exist, and ls_texture_end
// passes the result on. The existing texture is therefore unchanged while the options are parsed.
LdTexture working_texture{};
LdTexture* existing_texture = nullptr;
std::string texture_name, texture_file;
// Kept apart from the working record and written into it at the end, so the init calls in
// ls_texture_kind cannot change it.
std::int16_t texture_enabled = 1;
// The NOT_GIVEN value lets the update tell a statement without a procedure from one that names
// one.
std::int16_t procedure = LX_PROC_NOT_GIVEN;
bool image_given = false;
std::int16_t image_type = 0;
LdColorMap* loaded_map = nullptr;  // a colour map this statement loaded

}  // namespace

void ls_texture_begin() {
  texture_name = regs().second_name;
  existing_texture = lookup_texture(texture_name.c_str());
  working_texture = LdTexture{};
  if (existing_texture) {
    // A plain copy, so pointers such as the colour map are shared with the existing texture and
    // must not be freed through the working record.
    working_texture = *existing_texture;
    texture_enabled = existing_texture->enabled;
  } else {
    // The kind is not known yet, so a new texture gets the defaults of both kinds.
    init_texture_2d(&working_texture);
    init_texture_3d(&working_texture);
    texture_enabled = 1;
  }
  procedure = LX_PROC_NOT_GIVEN;
  image_given = false;
  image_type = 0;
  texture_file.clear();
  loaded_map = nullptr;
}

// An existing texture that changes its kind gets the defaults of the new kind; one that keeps its
// kind keeps its settings. This belongs before the options, whose values the init call could
// overwrite.
void ls_texture_kind(bool procedural) {
  if (procedural) {
    if (existing_texture && existing_texture->kind != LX_TEXTURE_PROCEDURAL) init_texture_3d(&working_texture);
    working_texture.kind = LX_TEXTURE_PROCEDURAL;
  } else {
    if (!existing_texture || existing_texture->kind != LX_TEXTURE_IMAGE) init_texture_2d(&working_texture);
    working_texture.kind = LX_TEXTURE_IMAGE;
  }
}

void ls_texture_colour(int which) {
  LX_RGBA* colours[3] = {&working_texture.colour1, &working_texture.colour2, &working_texture.colour3};
  *colours[which] = regs().colour;
}

void ls_texture_procedure(float code) { procedure = code_of(code); }

void ls_texture_value(int which, float value) {
  LdTexture& t = working_texture;
  switch (which) {
    case 0: texture_enabled = on_of(value); break;
    case 1: t.frequency = value; break;
    case 8:
      // Written as a negated test so that NaN is refused too. The fraction is cut off, so 10.9
      // passes and is stored as 10, while 11 is refused.
      if (!(value < 11.0f)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_NUM_OCT", kLumscriptCaller, LX_Lumscript_Integer(value));
        break;
      }
      t.octaves = static_cast<std::int16_t>(value);
      break;
    case 9: t.turbscale = value; break;
    case 10: t.image_info.mipmap_blur = value; break;
    case 11: t.image_info.wrap_u = on_of(value); break;
    case 12: t.image_info.wrap_v = on_of(value); break;
    case 13: t.compute_map = on_of(value); break;
    case 14: t.image_info.filter = code_of(value); break;
    default:
      // Numbers 2 to 7 are the procedure's six parameters, so 5 sets param[3]. The mark records
      // that the script has changed them. Numbers without a meaning are ignored.
      if (which >= 2 && which <= 7) {
        t.param[which - 2] = value;
        t.params_changed = 1;
      }
      break;
  }
}

// A map is handed to init_colormap for replacement unless it is the existing texture's own. A
// second map in the same statement thus replaces the first one loaded here.
void ls_texture_colourmap() {
  LdColorMap* before = working_texture.colour_map;
  // The existing texture keeps its map until the update replaces it.
  LdColorMap* map = init_colormap(regs().path.c_str(), existing_texture && before == existing_texture->colour_map
                                                          ? nullptr
                                                          : before,
                                  LX_Script_Folder());
  if (loaded_map && loaded_map != map) loaded_map = nullptr;
  working_texture.colour_map = map;
  // Remembered so that ls_texture_end can release the map if the update fails.
  loaded_map = map;
}

// The image is only noted here; its file and type are passed to the update in ls_texture_end.
void ls_texture_image(float type) {
  image_given = true;
  image_type = code_of(type);
  texture_file = regs().path;
}

void ls_texture_cropwindow(float a, float b, float c, float d) {
  update_texture_window(&working_texture.image_info, a, b, c, d);
}

void ls_texture_alpha(int which, float value) {
  LdTextureImageInfo& info = working_texture.image_info;
  switch (which) {
    case 0: info.alpha_source = Convert_TYPEx_To_LdToken(code_of(value)); break;
    case 1: info.invert = on_of(value); break;
    case 2: info.chroma_key = regs().colour; break;
    default: {
      // The three tolerances are checked in a local array first, so a bad one leaves all the old
      // values: 10, 20, 40000 is reported and changes nothing.
      std::int16_t tolerance[3] = {};
      for (int i = 0; i < 3; ++i) {
        const float v = regs().point[0][i];
        if (!(std::isfinite(v) && v >= -32768.0f && v <= 32767.0f)) {
          Lx_Report_Error(LX_RECOVERABLE, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(v), -32768LL,
                          32767LL);
          return;
        }
        tolerance[i] = static_cast<std::int16_t>(v);
      }
      for (int i = 0; i < 3; ++i) info.chroma_tolerance[i] = tolerance[i];
      break;
    }
  }
}

void ls_texture_end() {
  working_texture.enabled = texture_enabled;
  const int exists = existing_texture ? 1 : 0;
  // An image already bound is read again for a new alpha source.
  LdToken alpha_before = existing_texture ? existing_texture->image_info.alpha_source : nullptr;
  LdTexture* existing = existing_texture;
  // A non-zero result means the texture did not take over the working record, so a map loaded by
  // this statement is released here.
  if (update_texture_node(texture_name.c_str(), existing_texture, &working_texture, exists, texture_file.c_str(),
                          LX_Script_Folder(), image_given ? 1 : 0, image_type, procedure, 1) != 0 &&
      loaded_map) {
    LX_Release_Colormap(loaded_map);
  }
  // Applies to an image texture whose alpha source changed while no new image was named: its
  // cached images are flushed and the alpha change is carried out on the image it already has.
  if (existing && existing->kind == LX_TEXTURE_IMAGE && existing->image_info.alpha_source != alpha_before &&
      !image_given) {
    LX_Flush_Images_And_MIPmaps(texture_name.c_str());
    AlphaChannelTypeHasChanged(existing);
  }
  // Only the pointers are dropped; what they point to may belong to the updated texture.
  working_texture = LdTexture{};
  existing_texture = nullptr;
  loaded_map = nullptr;
}
