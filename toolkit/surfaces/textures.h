// The textures of a scene as the surfaces library keeps them: record
// defaults, the worker every definer ends in (update_texture_node), the
// built-in texture "default", removal, copies, comparisons, the texture
// layers' enumeration and the set-up of the texture code and its EWA
// filter. The record and its lookup are the scene database's
// (toolkit/scene/texture_record.h).
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/scene/texture_record.h"

struct Comm_Type;

// Procedural kind codes with a meaning of their own.
inline constexpr std::int16_t LX_PROC_NONE = 271;  // "off"
inline constexpr std::int16_t LX_PROC_HLSSWEEP = 8981;
inline constexpr std::int16_t LX_PROC_DFBMCLOUDS = 8986;
inline constexpr std::int16_t LX_PROC_DFBM = 8988;
inline constexpr std::int16_t LX_PROC_NOT_GIVEN = -1;

// The procedural "default" of a new scene.
void add_default_texture();
// Record defaults: the image-map half (kind 0) or the procedural half
// (kind 1), each also resetting snapshot, channels, callback and BDF save.
void init_texture_2d(LdTexture* record);
void init_texture_3d(LdTexture* record);
void update_texture_window(LdTextureImageInfo* info, float umin, float vmin, float umax, float vmax);
void free_global_3d_xforms(LdTexture* record);
void set_3d_texture_params(LdTexture* record, float p1, float p2, float p3, float p4, float p5, float p6);
// The scene's EWA-in-use flag from every texture's filter.
void check_if_ewa_being_used();
// A new node with a zero-filled record; null after a report.
LdTexture* add_texture_node(const char* name, LdTexture* filled);
// find_texture's record (reporting ERR_FIND_TXTRDEF), or null.
LdTexture* get_texture_ptr(const char* name);

// Creates or updates the texture from the caller's complete working copy
// (existing: the texture's record or null; exists: it is set). file and
// image_given name an image of type image_type, the name read from a file
// in `folder` ("" a caller's own name, from the current folder;
// LX_Resolve_Texture_File); procedural is a procedural kind code or
// LX_PROC_NOT_GIVEN; snapshot gives new image nodes a postage stamp, made
// when first asked for (LX_Postage_Stamp_Of). 0 when done, 1 after a
// report.
int update_texture_node(const char* name, LdTexture* existing, LdTexture* record, int exists, const char* file,
                        const std::string& folder, int image_given, std::int16_t image_type, std::int16_t procedural,
                        int snapshot);
// Rebinds the image after the record's alpha source changed.
void AlphaChannelTypeHasChanged(LdTexture* record);

class LX_Arg_List;
// Lx_Texture over a list: the kind word, then the items.
int LX_Texture_Command(const char* name, LX_Arg_List& list);

// Removes a texture node unless surfaces still use it.
void delete_texture_node(Comm_Type* node);
// Removes every texture node of the current scene, then every image node.
void FreeTextures();
void default_ewa_filter();
// Copy under another name; 0 when done.
int LX_Copy_Texture(const char* source, const char* target);
// 1 when the two textures are equal, else 0.
int LX_Compare_Textures(const char* name1, const char* name2);
// Enumeration of the texture layers of the surfaces; the count.
int LX_Enumerate_SurfTxtr_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                               std::int32_t client_param, void* client_data);
