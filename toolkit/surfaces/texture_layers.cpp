// The texture layers of a surface: record defaults, the layer list with the
// texture users its layers hold, renaming, relinking, copies, comparison,
// the surface's has-texture flags and the enumeration of all layers.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/textures.h"

namespace {

// Keeps each surface's doubly linked chain of layers in step with the textures those layers point
// at. alloc_surftxtr resolves a texture name, builds a layer from a template, appends it, raises
// the texture's user_count and sets the surface flag; unlink_stll_node undoes the link, the count
// and the owned storage, but leaves the flags to its caller. A layer owns its name, matrix,
// inverse and channels and merely refers to its texture. Names are the lookup key within a
// surface, and the enumeration works from copied names so that callbacks can edit the lists.
LdMatrix* layer_matrix_copy(const LdMatrix* from, const char* caller) {
  if (!from) return nullptr;
  auto* m = static_cast<LdMatrix*>(LX_Alloc_Mem(caller, 0, 0, sizeof(LdMatrix)));
  *m = *from;
  return m;
}

// Two null matrices are equal; one null is a difference. The rest is a byte comparison, so 0.0 and
// -0.0 in the same cell count as different.
bool layer_same_matrix(const LdMatrix* a, const LdMatrix* b) {
  if (!a || !b) return !a && !b;
  return std::memcmp(a, b, sizeof(LdMatrix)) == 0;
}

template <typename T, std::size_t N>
bool layer_same_array(const T (&a)[N], const T (&b)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// An unnamed layer equals nothing, not even itself. Animation channels and list links take no
// part, so layers that differ only in those are equal.
bool same_layer(const LdSurfTxtr* a, const LdSurfTxtr* b) {
  if (!a->name || !b->name || std::strcmp(a->name, b->name) != 0) return false;
  // Textures are compared by address: both layers must use the same record, not two records with
  // like contents.
  if (a->enabled != b->enabled || a->texture != b->texture || a->matte_enabled != b->matte_enabled) return false;
  if (!layer_same_array(a->matte_colour, b->matte_colour) || a->u_scale != b->u_scale || a->v_scale != b->v_scale)
    return false;
  // The pointers are known to be equal here, so neither layer has a texture and the mapping values
  // below do not matter.
  if (!a->texture) return true;
  if (a->modulate != b->modulate) return false;
  for (int c = 0; c < 4; ++c)
    if (!layer_same_array(a->colour_multiplier[c], b->colour_multiplier[c]) || !layer_same_array(a->colour_bias[c], b->colour_bias[c]))
      return false;
  if (!layer_same_array(a->multiplier, b->multiplier) || !layer_same_array(a->bias, b->bias) || !layer_same_array(a->blend, b->blend) ||
      !layer_same_array(a->blend_mask, b->blend_mask) || !layer_same_array(a->mix, b->mix) || !layer_same_array(a->source, b->source))
    return false;
  // Image maps are compared by their offsets and other kinds by their matrices; a matrix
  // difference between two image layers is ignored.
  if (a->texture->kind == LX_TEXTURE_IMAGE)
    return a->u_offset == b->u_offset && a->v_offset == b->v_offset;
  return a->worldspace == b->worldspace && a->matrix_class == b->matrix_class && layer_same_matrix(a->matrix, b->matrix) &&
         layer_same_matrix(a->inverse, b->inverse);
}

}  // namespace

// For a fresh record: owned pointers are overwritten without being freed. next and prev are not
// set here; alloc_surftxtr sets them on the layer it makes.
void init_surftxtr_to_default(LdSurfTxtr* l) {
  l->name = nullptr;
  l->texture = nullptr;
  l->matrix = nullptr;
  l->inverse = nullptr;
  l->channels = nullptr;
  l->enabled = 1;
  l->matte_enabled = 0;
  l->matrix_class = 0;
  l->worldspace = 0;
  l->modulate = LX_MOD_COLOUR;
  l->u_scale = l->v_scale = 1.0f;
  l->u_offset = l->v_offset = 0.0f;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 3; ++i) {
      l->colour_multiplier[c][i] = 1.0f;
      l->colour_bias[c][i] = 0.0f;
    }
  for (int i = 0; i < 9; ++i) {
    l->multiplier[i] = 1.0f;
    l->bias[i] = 0.0f;
  }
  // Must follow the loop, which has just set these two entries to 1.0 like the rest.
  l->multiplier[LX_LS_BUMPU] = l->multiplier[LX_LS_BUMPV] = 0.2f;
  for (int i = 0; i < 4; ++i) {
    l->blend[i] = 1.0f;
    l->blend_mask[i] = LX_CODE_OFF;
  }
  for (float& m : l->mix) m = 0.0f;
  for (std::int16_t& s : l->source) s = LX_CODE_RGB;
}

// Returns the first match in list order; unnamed layers are passed over.
LdSurfTxtr* lookup_surftxtr(LdSurfTxtr* first, const char* name) {
  if (!name) return nullptr;
  for (LdSurfTxtr* l = first; l; l = l->next)
    if (l->name && std::strcmp(l->name, name) == 0) return l;
  return nullptr;
}

// Returns 1 on success. An unknown texture gives 0 before the surface or the template is touched.
// With adopt set, the new layer takes over the template's matrix, inverse and channels; otherwise
// it gets its own copies and the template stays whole.
int alloc_surftxtr(const char* name, const char* texture_name, Surface_Type* surface, LdSurfTxtr* templ, int adopt) {
  static const char* const caller = "alloc_surftxtr()";
  LdTexture* texture = lookup_texture(texture_name);
  if (!texture) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_TXTRDEF", caller, texture_name ? texture_name : "");
    return 0;
  }
  auto* l = static_cast<LdSurfTxtr*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LdSurfTxtr)));
  *l = *templ;
  // The assignment above also copied the template's owned pointers. Each must be replaced here or
  // given up by the template, or two records would free the same storage.
  l->texture = texture;
  l->name = nullptr;
  LX_Repoint_String(&l->name, name);
  if (adopt) {
    LX_Free_String(&templ->name);  // name may be this very string: copied above
    templ->matrix = nullptr;
    templ->inverse = nullptr;
    templ->channels = nullptr;
  } else {
    l->matrix = layer_matrix_copy(templ->matrix, caller);
    // An inverse is copied only along with a matrix; one that stands alone is dropped.
    l->inverse = templ->matrix ? layer_matrix_copy(templ->inverse, caller) : nullptr;
    l->channels = nullptr;
    if (templ->channels) LX_Copy_Local_Animation_Channels(templ->channels, &l->channels, nullptr, l);
  }
  texture->user_count += 1;
  surface->flags |= texture->kind == LX_TEXTURE_IMAGE ? LX_SURF_HAS_IMAGE_TEXTURE : LX_SURF_HAS_PROC_TEXTURE;
  l->next = nullptr;
  l->prev = nullptr;
  // link addresses the pointer to fill: surface->layers for an empty list, otherwise the last
  // node's next. Thus an empty list needs no case of its own, and prev trails one node behind.
  LdSurfTxtr** link = &surface->layers;
  while (*link) {
    l->prev = *link;
    link = &(*link)->next;
  }
  *link = l;
  return 1;
}

void free_surftxtr_substructs(LdSurfTxtr* l) {
  LX_Free_String(&l->name);
  std::free(l->inverse);
  std::free(l->matrix);
  l->inverse = nullptr;
  l->matrix = nullptr;
  if (l->channels) LX_Delete_AnimChannel_Nodes(&l->channels);
}

// Frees l, so the caller must not use it afterwards. The has-texture flags are not recomputed
// here.
void unlink_stll_node(Surface_Type* surface, LdSurfTxtr* l) {
  static const char* const caller = "unlink_stll_node()";
  if (!surface->layers) {
    Lx_Report_Error(LX_FATAL, "FATAL_UNLINK_DLL_NODE", caller, l->name ? l->name : "");
    return;
  }
  // A node without a predecessor must be the head. Going on with any other would overwrite
  // surface->layers and lose the chain.
  if (!l->prev && surface->layers != l) {
    Lx_Report_Error(LX_FATAL, "FATAL_STLL_1ST", caller, l->name ? l->name : "");
    return;
  }
  if (l->prev)
    l->prev->next = l->next;
  else
    surface->layers = l->next;
  if (l->next) l->next->prev = l->prev;
  // Balances the increment made when the layer was linked to its texture.
  if (l->texture) l->texture->user_count -= 1;
  free_surftxtr_substructs(l);
  std::free(l);
}

// Rebuilds both flags from nothing, since removing one image layer does not tell whether another
// remains. The walk stops early once both are set.
void LX_Update_Surface_Texture_Flags(Surface_Type* s) {
  constexpr std::uint16_t both = LX_SURF_HAS_IMAGE_TEXTURE | LX_SURF_HAS_PROC_TEXTURE;
  s->flags &= static_cast<std::uint16_t>(~both);
  for (const LdSurfTxtr* l = s->layers; l && (s->flags & both) != both; l = l->next) {
    if (!l->texture) continue;
    s->flags |= l->texture->kind == LX_TEXTURE_IMAGE ? LX_SURF_HAS_IMAGE_TEXTURE : LX_SURF_HAS_PROC_TEXTURE;
  }
}

void update_surf_has_texture() {
  for (Surface_Type* s = curr_scene->surfaces; s; s = s->next) LX_Update_Surface_Texture_Flags(s);
}

// Returns 0 on success and 1 on failure, the opposite of alloc_surftxtr and rename_surftxtr_node.
int remove_surftxtr_node(Surface_Type* surface, const char* name) {
  LdSurfTxtr* l = lookup_surftxtr(surface->layers, name);
  if (!l) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_SURF_TXTR", "remove_surftxtr_node()", name ? name : "");
    return 1;
  }
  unlink_stll_node(surface, l);
  LX_Update_Surface_Texture_Flags(surface);
  return 0;
}

int rename_surftxtr_node(Surface_Type* surface, const char* old_name, const char* new_name) {
  static const char* const caller = "rename_surftxtr_node()";
  LdSurfTxtr* l = lookup_surftxtr(surface->layers, old_name);
  if (!l) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_SURF_TXTR", caller, old_name ? old_name : "");
    return 0;
  }
  // Names must stay unique within the surface. Renaming a layer to its current name is refused
  // too, because the lookup finds the layer itself.
  if (lookup_surftxtr(surface->layers, new_name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_RENAME_TXTR_REF", caller, new_name);
    return 0;
  }
  LX_Repoint_String(&l->name, new_name);
  return 1;
}

// An unknown name leaves the layer on its old texture with both counts unchanged. The surface is
// not known here, so its flags are left alone.
void update_surftxtr_texturelink(LdSurfTxtr* l, const char* texture_name) {
  if (l->texture && l->texture->node && l->texture->node->name && texture_name &&
      std::strcmp(l->texture->node->name, texture_name) == 0)
    return;
  LdTexture* texture = lookup_texture(texture_name);
  if (!texture) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_TXTRDEF", "update_surftxtr_texturelink()",
                    texture_name ? texture_name : "");
    return;
  }
  if (l->texture) l->texture->user_count -= 1;
  texture->user_count += 1;
  l->texture = texture;
}

void LX_Free_Surface_Layers(Surface_Type* surface) {
  while (surface->layers) unlink_stll_node(surface, surface->layers);
}

// templ is a shallow copy, so adopt must be 0 for the source to keep its storage. The target must
// be another surface: appending to the list being walked would never reach its end.
void copy_surftxtr_nodes(const Surface_Type* source, Surface_Type* target) {
  for (const LdSurfTxtr* l = source->layers; l; l = l->next) {
    LdSurfTxtr templ = *l;
    alloc_surftxtr(l->name, l->texture && l->texture->node ? l->texture->node->name : nullptr, target, &templ, 0);
  }
}

// Order counts: the same layers in another sequence compare as different. Two empty lists are
// equal, and a list that runs out first is not.
int LX_Compare_SurfTxtr_Lists(const LdSurfTxtr* a, const LdSurfTxtr* b) {
  for (; a && b; a = a->next, b = b->next)
    if (!same_layer(a, b)) return 0;
  return !a && !b ? 1 : 0;
}

void LX_Fixup_SurfTxtrAnimChannel_ParentPtrs(Comm_Type*, Surface_Type* surface) {
  for (LdSurfTxtr* l = surface->layers; l; l = l->next) LX_Fixup_AnimChannel_ParentPtrs(l->channels, surface);
}

// Returns the number of matching layers, or 0 without any call when the pattern match fails with a
// negative result. Totals are gathered first so that every callback sees them complete.
int LX_Enumerate_SurfTxtr_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                               std::int32_t client_param, void* client_data) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_SURFACE;
  info.sub_kind = Lt_TEXTURE;
  struct Pair {
    std::string surface, layer;
  };
  std::vector<Pair> found;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) {
    if (!s->name) continue;
    const int m = LX_Enum_Match(pattern, match_flags, s->name);
    if (m < 0) return 0;
    if (!m) continue;
    for (const LdSurfTxtr* l = s->layers; l; l = l->next) {
      info.count += 1;
      // Sizes include the terminator: a surface named "wall" adds 5 for each of its layers.
      info.name_bytes += static_cast<std::int32_t>(std::strlen(s->name) + 1);
      info.second_name_bytes += static_cast<std::int32_t>(std::strlen(l->name ? l->name : "") + 1);
      if (callback) found.push_back({s->name, l->name ? l->name : ""});
    }
  }
  if (!callback) return info.count;
  if (info.count == 0) {
    // With no match the callback still runs once, with a count of 0.
    callback(&info);
    return 0;
  }
  // A callback may change the lists: each pair is found again before its call.
  for (const Pair& p : found) {
    Surface_Type* s = lookup_surface(p.surface.c_str());
    LdSurfTxtr* l = s ? lookup_surftxtr(s->layers, p.layer.c_str()) : nullptr;
    // A pair that has gone is skipped without advancing the index. Unnamed layers were counted,
    // but the lookup cannot find them.
    if (!l) continue;
    info.name = s->name;
    info.second_name = l->name;
    info.node = s;
    info.sub_node = l;
    // A non-zero result ends the calls; the return value is still the full count.
    if (callback(&info) != 0) break;
    info.index += 1;
  }
  return info.count;
}
