// Writing the surface block of binary scene files.
#include <cstring>
#include <string>

#include "toolkit/runtime/api/lx_pattern.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/snapshot_bdf.h"
#include "toolkit/surfaces/surface_bdf.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"

namespace {

// The packet writers take a count and a pointer, so this helper and the two after it lend out the
// address of a single value, which stays good until the call returns. The writer's result is
// passed back unchanged; callers here treat nonzero as failure and chain the calls with ||.
int put_short(LX_BDF_Writer* f, std::uint16_t opcode, std::int16_t value) {
  return LX_FileWritePacket_Short(f, 1, opcode, &value);
}
int put_float(LX_BDF_Writer* f, std::uint16_t opcode, float value) {
  return LX_FileWritePacket_Float(f, 1, opcode, &value);
}
int put_colour(LX_BDF_Writer* f, std::uint16_t opcode, const LX_RGBA& c) {
  return LX_FileWritePacket_Color(f, 1, opcode, &c);
}

// Gives null both for an absent texture and for one without a node. The returned name still
// belongs to the node and is not copied.
const char* texture_name_of(const LdTexture* t) { return t && t->node ? t->node->name : nullptr; }

// The modulate bits in the order the layer packet lists them.
constexpr std::uint16_t kModulateOrder[14] = {0x0001, 0x0002, 0x0004, 0x0010, 0x0020, 0x0040, 0x0080,
                                              0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000};

// The || chain runs left to right and stops at the first nonzero result, so packets reach the file
// in the order written here and the block end follows only when everything before it succeeded.
// The result is 0 or 1. Without a rotation, packet 3 is simply left out.
int write_chrome(LX_BDF_Writer* f, const LX_Chrome_Params* c) {
  return LX_FileWrite_BlockBegin(f, 1006) || put_short(f, 13, c->enabled) || put_float(f, 2028, c->reflect_coeff) ||
         put_colour(f, 2031, c->ground) || put_colour(f, 2032, c->horizon) || put_colour(f, 2033, c->sky) ||
         put_colour(f, 2034, c->zenith) || (c->rotation && LX_FileWritePacket_Matrix(f, 3, c->rotation)) ||
         LX_FileWrite_BlockEnd(f, 1006);
}

// An image named from where the binary scene file is written.
std::string image_name(const LX_Image_Node* n, const char* path) { return LX_Image_Name_From(n, path, "Lx_BDF_Write()"); }

// One sampling method stands for the whole block. It is read from the front face, which works
// because the filter is kept the same in every face; code that sets it on one face must set it on
// the others too.
int write_cubical(LX_BDF_Writer* f, const char* path, const LX_CubicalEnvMap_Params* m) {
  if (LX_FileWrite_BlockBegin(f, 1082) || put_short(f, 13, m->enabled) || put_short(f, 2369, m->automatic) ||
      put_float(f, 2028, m->reflect_coeff) || put_float(f, 2516, m->dimming) ||
      put_short(f, 2346, Convert_SamplingMethod_To_BDF_Token(m->faces[LX_FACE_FRONT].filter)))
    return 1;
  // The face index picks the name's opcode: front (0) uses 2332 and bottom (5) uses 2337, so the
  // face order must not change. Opcode 2347 is shared by the faces, so only its place directly
  // before a name ties a type to its face. Faces without an image write neither packet.
  for (int i = 0; i < 6; ++i) {
    const LX_Image_Node* n = m->faces[i].image;
    if (!n) continue;
    if (put_short(f, 2347, Convert_ImageFileType_To_BDF_Token(n->image_type)) ||
        LX_FileWritePacket_String(f, static_cast<std::uint16_t>(2332 + i), image_name(n, path).c_str()))
      return 1;
  }
  return LX_FileWrite_BlockEnd(f, 1082);
}

// The matrix is written only when a rotation was given and the matrix exists. The per-frame view
// matrix and in-use flag stay out of the file.
int write_spherical(LX_BDF_Writer* f, const LX_SphEnvMap_Params* m) {
  // The scales go out as they are held, as reciprocals: a "uscale" of 4 is written as 0.25.
  const float placement[4] = {m->u_scale, m->v_scale, m->u_offset, m->v_offset};
  return LX_FileWrite_BlockBegin(f, 1008) || put_short(f, 13, m->enabled) || put_float(f, 2028, m->reflect_coeff) ||
         put_float(f, 2516, m->dimming) ||
         (m->texture && LX_FileWritePacket_String(f, 8, texture_name_of(m->texture))) ||
         LX_FileWritePacket_Float(f, 4, 12, placement) ||
         (m->rotated && m->rotation && LX_FileWritePacket_Matrix(f, 3, m->rotation)) ||
         LX_FileWrite_BlockEnd(f, 1008);
}

// The image type and name are written together or not at all. The temporary string from image_name
// lives until the whole return expression ends, so its c_str() pointer is still good while the
// packet is written.
int write_reflection(LX_BDF_Writer* f, const char* path, const LX_ReflectMap_Params* m) {
  const LX_Image_Node* n = m->image.image;
  return LX_FileWrite_BlockBegin(f, 1010) || put_short(f, 13, m->enabled) || put_short(f, 2372, m->automatic) ||
         put_float(f, 2028, m->reflect_coeff) || put_float(f, 2516, m->dimming) ||
         put_short(f, 2348, Convert_SamplingMethod_To_BDF_Token(m->image.filter)) ||
         (n && (put_short(f, 2349, Convert_ImageFileType_To_BDF_Token(n->image_type)) ||
                LX_FileWritePacket_String(f, 8, image_name(n, path).c_str()))) ||
         LX_FileWrite_BlockEnd(f, 1010);
}

int write_render_model(LX_BDF_Writer* f, const LX_RenderModel_Params* r) {
  // The wire mode is renumbered for the file: 328 becomes 0, 664 becomes 1, and 440 or any other
  // value becomes 2.
  const std::int16_t mode = r->mode == LX_CODE_OUTLINE ? 0 : r->mode == LX_CODE_INTERIOR ? 1 : 2;
  // Nothing in this block is optional. Depths, colours and planes are written even when the
  // switches beside them are 0, so settings of a disabled feature are kept in the file.
  return LX_FileWrite_BlockBegin(f, 1020) || put_short(f, 2046, r->outliner) ||
         put_colour(f, 2047, r->outliner_colour) || put_short(f, 2048, r->outline_fill) ||
         put_float(f, 2049, r->outline_width) || put_colour(f, 2050, r->outline_fill_colour) ||
         put_short(f, 2051, mode) || put_float(f, 2052, r->delta_area) || put_short(f, 2053, r->extrude) ||
         put_float(f, 2054, r->extrude_depth) || put_colour(f, 2055, r->side_colour) ||
         put_colour(f, 2056, r->back_colour) || put_short(f, 2057, r->front_face_enabled) ||
         put_short(f, 2058, r->side_face_enabled) || put_short(f, 2059, r->back_face_enabled) ||
         put_short(f, 2060, r->vanishing_point_enabled) ||
         LX_FileWritePacket_Vertex(f, 1, 2061, r->vanishing_point) || put_short(f, 2062, r->fake_shadow) ||
         LX_FileWritePacket_Vertex(f, 1, 2063, r->shadow_plane_mask) ||
         LX_FileWritePacket_Vertex(f, 1, 2064, r->shadow_plane_position) || put_float(f, 2065, r->colour_scale) ||
         put_colour(f, 2066, r->plane_colour[0]) || put_colour(f, 2067, r->plane_colour[1]) ||
         put_colour(f, 2068, r->plane_colour[2]) || LX_FileWrite_BlockEnd(f, 1020);
}

// Gathers the layer's scattered fields into flat arrays first, since each array packet takes one
// contiguous run of values.
int write_layer(LX_BDF_Writer* f, const LdSurfTxtr* l) {
  const float placement[4] = {l->u_scale, l->v_scale, l->u_offset, l->v_offset};
  std::int16_t flags[14];
  // Each entry holds the masked bit itself, not 0 or 1: a modulate of 0x0011 gives flags[0] = 1
  // and flags[3] = 16. Bit 0x0008 has no place in the order list and is not written. The highest
  // bit, 0x4000, still fits a signed short.
  for (int i = 0; i < 14; ++i) flags[i] = static_cast<std::int16_t>(l->modulate & kModulateOrder[i]);
  // Four groups of three multipliers and three biases make 24 values, and nine multiplier and bias
  // pairs make 18 more, 42 in total. This size, the loops and the count given with packet 2410
  // must change together.
  float values[42];
  int n = 0;
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i < 3; ++i) values[n++] = l->colour_multiplier[c][i];
    for (int i = 0; i < 3; ++i) values[n++] = l->colour_bias[c][i];
  }
  // Here multiplier and bias alternate: multiplier[0] lands at index 24, bias[0] at 25 and bias[8]
  // at 41.
  for (int i = 0; i < 9; ++i) {
    values[n++] = l->multiplier[i];
    values[n++] = l->bias[i];
  }
  std::int16_t masks[4], sources[LX_LAYER_SOURCES];
  for (int i = 0; i < 4; ++i)
    masks[i] = l->blend_mask[i] == LX_CODE_OFF ? 0 : l->blend_mask[i] == LX_LAYER_RGB ? 1 : 2;
  for (int i = 0; i < LX_LAYER_SOURCES; ++i) sources[i] = l->source[i] == LX_LAYER_RGB ? 1 : 0;
  // The matte colour is kept as alpha, blue, green and red bytes.
  const LX_RGBA matte = {l->matte_colour[3] / 255.0f, l->matte_colour[2] / 255.0f, l->matte_colour[1] / 255.0f, 0.0f};
  // The matte's alpha byte is dropped and written as 0. Stored bytes 255, 0, 128, 255 give red
  // 1.0, green about 0.5 and blue 0. A layer without a matrix leaves out packets 2074 to 2076
  // together.
  return LX_FileWrite_BlockBegin(f, 1018) || LX_FileWritePacket_String(f, 11, l->name) ||
         put_short(f, 13, l->enabled) || LX_FileWritePacket_String(f, 8, texture_name_of(l->texture)) ||
         LX_FileWritePacket_Float(f, 4, 12, placement) || LX_FileWritePacket_Short(f, 14, 2040, flags) ||
         LX_FileWritePacket_Float(f, 42, 2410, values) || LX_FileWritePacket_Float(f, 4, 2411, l->blend) ||
         LX_FileWritePacket_Short(f, 4, 2412, masks) ||
         LX_FileWritePacket_Short(f, LX_LAYER_SOURCES, 2413, sources) || LX_FileWritePacket_Float(f, 7, 2414, l->mix) ||
         put_short(f, 2042, l->enabled) ||
         (l->matrix && (LX_FileWritePacket_Matrix(f, 2074, l->matrix) ||
                        LX_FileWritePacket_Matrix(f, 2075, l->inverse ? l->inverse : l->matrix) ||
                        put_short(f, 2076, l->matrix_class))) ||
         put_short(f, 2043, l->matte_enabled) || put_colour(f, 2044, matte) || LX_FileWrite_BlockEnd(f, 1018);
}

// Codes other than the four named ones all become 4.
std::int16_t shading_code(std::int16_t code) {
  switch (code) {
    case LX_CODE_DISABLED: return 0;
    case LX_CODE_FLAT: return 1;
    case LX_CODE_GOURAUD: return 2;
    case LX_CODE_SMOOTH: return 3;
    default: return 4;
  }
}

}  // namespace

int LX_Write_BDF_Surface(LX_BDF_Writer* f, const LX_BDF_Write_Context* context, Surface_Type* s) {
  // A surface not marked for saving counts as success, so a caller looping over surfaces carries
  // on.
  if (!s->bdf_save && !context->ignore_save_flags) return 0;
  // The first four entries keep the masked bit's own value rather than 1, and the fifth is always
  // 0.
  const std::int16_t flags[5] = {static_cast<std::int16_t>(s->flags & LX_SURF_AMBIENT_COLOUR),
                                 static_cast<std::int16_t>(s->flags & LX_SURF_SPECULAR_COLOUR),
                                 static_cast<std::int16_t>(s->flags & LX_SURF_SHADOW_CATCHER),
                                 static_cast<std::int16_t>(s->flags & LX_SURF_LUMINOUS_COLOUR), 0};
  const float coefficients[7] = {s->ambient, s->diffuse, s->specular, s->reflect, s->ior, s->luminous, 0.0f};
  const float opacity[4] = {s->face_opacity, s->reflect_opacity, s->edge_opacity, s->edge_exponent};
  const float model[5] = {static_cast<float>(s->shininess), s->phong_metal, s->c3, s->blinn_ior, s->blinn_metal};
  if (LX_FileWrite_BlockBegin(f, LX_BDF_SURFACE_BLOCK) || LX_FileWritePacket_String(f, 7, s->name) ||
      LX_FileWritePacket_Short(f, 5, 2021, flags) || put_short(f, 2373, s->pass_to_children) ||
      put_colour(f, 2022, s->colour) || put_colour(f, 2023, s->ambient_colour) ||
      put_colour(f, 2397, s->luminous_colour) || put_colour(f, 2024, s->specular_colour) ||
      LX_FileWritePacket_Float(f, 7, 2025, coefficients) || put_short(f, 2454, s->fresnel) ||
      LX_FileWritePacket_Float(f, 4, 2317, opacity) || put_short(f, 2318, s->edge_enabled) ||
      put_short(f, 2326, s->specular_model == LX_CODE_BLINN ? 1 : 0) || LX_FileWritePacket_Float(f, 5, 2327, model))
    return 1;
  // Each optional block is written only when the surface has it, nested inside the still open
  // surface block.
  if ((s->chrome && write_chrome(f, s->chrome)) || (s->cubical_map && write_cubical(f, context->path, s->cubical_map)) ||
      (s->spherical_map && write_spherical(f, s->spherical_map)) ||
      (s->reflection_map && write_reflection(f, context->path, s->reflection_map)) ||
      (s->render_model && write_render_model(f, s->render_model)))
    return 1;
  if (put_short(f, 2030, shading_code(s->shading_override))) return 1;
  if (s->snapshot && s->snapshot->valid && LX_Write_BDF_SnapShotImage(f, context->path, s->snapshot, 0)) return 1;
  // The solarize block is always written.
  if (LX_FileWrite_BlockBegin(f, 1012) || put_short(f, 13, s->solarize_override)) return 1;
  // The colour map's name and kind must fall between the begin and end of block 1012. Without a
  // colour map the block holds only its switch.
  if (s->solarize_colormap &&
      (LX_FileWritePacket_String(f, 10, LX_Colormap_Name(s->solarize_colormap)) ||
       put_short(f, 14, s->solarize_colormap->kind == LX_CMAP_LINEAR ? 0 : 1)))
    return 1;
  if (LX_FileWrite_BlockEnd(f, 1012)) return 1;
  // Channels need both the context's animation switch and channels on the surface; packet 25
  // follows in either case.
  if (context->anim && s->channels && Lv_Scene_Animation_Seam.write_bdf_channels(f, context->path, s->channels))
    return 1;
  if (put_short(f, 25, s->channels_opened)) return 1;
  // Layers are written in list order, one block each.
  for (const LdSurfTxtr* l = s->layers; l; l = l->next)
    if (write_layer(f, l)) return 1;
  return LX_FileWrite_BlockEnd(f, LX_BDF_SURFACE_BLOCK);
}

// Writes the surfaces chosen by the context's pattern, or each surface of the current scene when
// the pattern is null. Returns 1 as soon as one fails.
int LX_Write_BDF_Surfaces(LX_BDF_Writer* f, const LX_BDF_Write_Context* context) {
  int wildcards = 0;
  Lx_Text_Has_Wildcards(context->pattern, &wildcards);
  // A plain name is looked up directly instead of walking the list. A name that finds no surface
  // writes nothing and still returns 0.
  if (context->pattern && !wildcards) {
    Surface_Type* s = find_surface_ptr(context->pattern);
    return s ? LX_Write_BDF_Surface(f, context, s) : 0;
  }
  for (Surface_Type* s = curr_scene->surfaces; s; s = s->next) {
    if (context->pattern && LX_Enum_Match(context->pattern, 0, s->name) != 1) continue;
    if (LX_Write_BDF_Surface(f, context, s)) return 1;
  }
  return 0;
}
