// Texture layers of surfaces: the layer record, its defaults, the layer list
// of a surface with the texture users it holds, the surface's has-texture
// flags, and the layer part of the surface command and inquiry.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

class LX_Arg_List;
struct Comm_Type;
struct LdTexture;
struct Surface_Type;

// Modulate flag bits.
inline constexpr std::uint16_t LX_MOD_COLOUR = 0x0001;
inline constexpr std::uint16_t LX_MOD_BUMP = 0x0002;
inline constexpr std::uint16_t LX_MOD_FACE_OPACITY_INVERT = 0x0004;
inline constexpr std::uint16_t LX_MOD_FACE_OPACITY = 0x0010;
inline constexpr std::uint16_t LX_MOD_REFLECT_OPACITY_INVERT = 0x0020;
inline constexpr std::uint16_t LX_MOD_REFLECT_OPACITY = 0x0040;
inline constexpr std::uint16_t LX_MOD_AMBIENT_COLOUR = 0x0080;
inline constexpr std::uint16_t LX_MOD_SPECULAR_COLOUR = 0x0100;
inline constexpr std::uint16_t LX_MOD_LUMINOUS_COLOUR = 0x0200;
inline constexpr std::uint16_t LX_MOD_DIFFUSE = 0x0400;
inline constexpr std::uint16_t LX_MOD_AMBIENT = 0x0800;
inline constexpr std::uint16_t LX_MOD_LUMINOUS = 0x1000;
inline constexpr std::uint16_t LX_MOD_SPECULAR = 0x2000;
inline constexpr std::uint16_t LX_MOD_REFLECT = 0x4000;

// A bump layer's strength: the scene keeps four times the unit bump of the
// formats that name one (3D Studio's bump percentage, Wavefront's "-bm",
// the bump amounts of LightWave and Detailer); every reader and writer of
// those converts here, so that X -> X keeps the bump.
inline float LX_Bump_From_File(float amount) { return amount * 4.0f; }
inline float LX_Bump_To_File(float multiplier) { return multiplier * 0.25f; }

// Codes of sources and blend masks.
inline constexpr std::int16_t LX_LAYER_RGB = 264;
inline constexpr std::int16_t LX_LAYER_ALPHACHAN = 789;

// Positions in the colour arrays: colour, ambient, specular, luminous colour.
enum LX_Layer_Colour : int { LX_LC_COLOUR, LX_LC_AMBIENT, LX_LC_SPECULAR, LX_LC_LUMINOUS };
// Positions in the scalar multiplier and bias arrays.
enum LX_Layer_Scalar : int {
  LX_LS_DIFFUSE, LX_LS_AMBIENT, LX_LS_SPECULAR, LX_LS_LUMINOUS, LX_LS_REFLECT,
  LX_LS_BUMPU, LX_LS_BUMPV, LX_LS_FACE_OPACITY, LX_LS_REFLECT_OPACITY
};
// Positions in the mix array.
enum LX_Layer_Mix : int {
  LX_LM_DIFFUSE, LX_LM_AMBIENT, LX_LM_LUMINOUS, LX_LM_REFLECT, LX_LM_SPECULAR, LX_LM_FACE_OPACITY,
  LX_LM_REFLECT_OPACITY
};
// Positions in the source array: the four colours, then the nine scalars.
inline constexpr int LX_LAYER_SOURCES = 13;

struct LdSurfTxtr {
  char* name;  // owned; unique among the surface's layers
  std::int16_t enabled;
  LdTexture* texture;  // holds one user of the texture
  std::int16_t matte_enabled;
  std::uint8_t matte_colour[4];  // alpha, blue, green, red
  float u_scale, v_scale;        // reciprocals of the scales given
  float u_offset, v_offset;
  LdMatrix* matrix;   // owned, or null
  LdMatrix* inverse;  // owned, or null
  std::uint8_t matrix_class;
  std::int16_t worldspace;
  Comm_Type* channels;
  std::uint16_t modulate;
  float colour_multiplier[4][3];
  float colour_bias[4][3];
  float multiplier[9];
  float bias[9];
  float blend[4];                // diffuse, ambient, specular, luminous
  std::int16_t blend_mask[4];    // 271, 264 or 789
  float mix[7];
  std::int16_t source[LX_LAYER_SOURCES];  // 264 or 789
  LdSurfTxtr* prev;
  LdSurfTxtr* next;
};

// The defaults into a caller's record; matte colour and list links untouched.
void init_surftxtr_to_default(LdSurfTxtr* layer);
// The layer of that name from first on, or null.
LdSurfTxtr* lookup_surftxtr(LdSurfTxtr* first, const char* name);
// Appends a layer made from the template, linked to the named texture: 1
// when added, 0 after ERR_FIND_TXTRDEF (the template is the caller's).
// adopt: the layer takes over the template's matrices and channels; else it
// gets copies.
int alloc_surftxtr(const char* name, const char* texture_name, Surface_Type* surface, LdSurfTxtr* templ, int adopt);
// Frees the name, matrices and channels of a record and clears the links.
void free_surftxtr_substructs(LdSurfTxtr* layer);
// Unlinks and frees one layer; its texture loses a user.
void unlink_stll_node(Surface_Type* surface, LdSurfTxtr* layer);
// Removes the named layer and recomputes the surface's flags; 0 when done.
int remove_surftxtr_node(Surface_Type* surface, const char* name);
// 1 when renamed, 0 after a report.
int rename_surftxtr_node(Surface_Type* surface, const char* old_name, const char* new_name);
// Moves the layer's user to the named texture (nothing for the same one).
void update_surftxtr_texturelink(LdSurfTxtr* layer, const char* texture_name);
// Flags 0x08 and 0x10 of one surface, or of every surface of the scene.
void LX_Update_Surface_Texture_Flags(Surface_Type* surface);
void update_surf_has_texture();

// Unlinks and frees every layer of the surface (each texture loses a user).
void LX_Free_Surface_Layers(Surface_Type* surface);
// Appends copies of source's layers, in order, to target.
void copy_surftxtr_nodes(const Surface_Type* source, Surface_Type* target);
// 1 when both lists are empty, or equal layer by layer and end together.
int LX_Compare_SurfTxtr_Lists(const LdSurfTxtr* a, const LdSurfTxtr* b);

// The Lt_TEXTURE item of Lx_Surface and of Lx_Inquire_Surface, read after
// the token: LX_LIST_END, LX_LIST_MORE (a separator ended it) or
// LX_LIST_FAILED (reported).
int LX_Surface_Texture_Layer_Block(const char* caller, Surface_Type* surface, LX_Arg_List& list);
int LX_Inquire_Surface_Texture_Layer_Block(const char* caller, Surface_Type* surface, LX_Arg_List& list);

// Points the owner links of the channels of the surface's layers at them.
void LX_Fixup_SurfTxtrAnimChannel_ParentPtrs(Comm_Type* channels, Surface_Type* surface);
