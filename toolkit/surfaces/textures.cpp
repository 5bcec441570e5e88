// The scene's texture list: record defaults, the update worker every
// definer of textures ends in, the built-in "default", deletion, copies and
// comparisons. Image nodes are shared by reference count; a colour map is
// held by one reference per texture that shows it.
#include "toolkit/surfaces/textures.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/texture_images.h"

namespace {

// Keeps the current scene's list of texture nodes, each with a heap record as payload. A definer
// fills a working copy of the record and hands it to update_texture_node, which makes the node if
// needed, settles who owns each pointer, and then assigns the whole copy over the stored record.
// Because that assignment is shallow, pointers that differ between the two are released before it,
// while the node link and user count are put back after it. Deleting and copying follow the same
// ownership rules through release_texture_contents. curr_scene must be set before any of this
// runs.
constexpr const char* kUpdate = "update_texture_node()";

// One reference less on an image node; deleted when nobody holds it.
void txtr_release_image(LX_Image_Node* node) {
  // The address passed on is that of this local parameter, so the caller's own pointer stays as it
  // was and has to be cleared or replaced by the caller.
  if (!node) return;
  node->reference_count -= 1;
  if (node->reference_count <= 0) delete_image_node(&node);
}

// Gives the target its own heap matrix, so that two textures never free the same one; a null
// source leaves a null target.
void txtr_copy_matrix(const LdMatrix* from, LdMatrix** to, const char* caller) {
  *to = nullptr;
  if (!from) return;
  *to = static_cast<LdMatrix*>(LX_Alloc_Mem(caller, 0, 0, sizeof(LdMatrix)));
  copy_ctm(from, *to);
}

bool txtr_same_bytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// Two absent matrices are equal, one absent matrix differs from any present one. The comparison is
// by bytes, so 0.0 and -0.0 count as different.
bool txtr_same_matrix(const LdMatrix* a, const LdMatrix* b) {
  if (!a || !b) return !a && !b;
  return txtr_same_bytes(a, b, sizeof(LdMatrix));
}

// Everything a texture owns or holds, released; the record stays.
void release_texture_contents(LdTexture* t, bool release_colour_map) {
  // Each pointer is cleared as its contents go, because LX_Copy_Texture goes on using the record
  // afterwards.
  if (t->channels) LX_Delete_AnimChannel_Nodes(&t->channels);
  if (t->kind == LX_TEXTURE_IMAGE) {
    txtr_release_image(t->image_info.image);
    t->image_info.image = nullptr;
  }
  free_global_3d_xforms(t);
  if (t->snapshot) Free_SnapShotImage_Info(&t->snapshot);
  // With release_colour_map false the map is not touched, just forgotten: FreeTextures runs when
  // the maps no longer exist.
  if (release_colour_map) LX_Release_Colormap(t->colour_map);
  t->colour_map = nullptr;
}

// Releases the contents before the record that points to them, then unlinks the node and lowers
// the scene's count. It does not look at user_count; delete_texture_node checks that first.
void free_texture_node(Comm_Type* node, bool release_colour_map) {
  if (auto* t = static_cast<LdTexture*>(node->payload)) {
    release_texture_contents(t, release_colour_map);
    std::free(t);
  }
  node->payload = nullptr;
  LX_Free_String(&node->name);
  delete_node(node, &curr_scene->textures);
  curr_scene->texture_count -= 1;
}

// Overwrites the snapshot and channel pointers without freeing them, so a record that owns either
// must have released or saved them before this runs.
void txtr_reset_common(LdTexture* t) {
  t->snapshot = nullptr;
  t->channels = nullptr;
  t->callback.function = nullptr;
  t->callback.param1 = 0;
  t->callback.param2 = 0;
  t->compute_map = 0;
  t->bdf_save = 1;
}

}  // namespace

// --- defaults -------------------------------------------------------------------

void update_texture_window(LdTextureImageInfo* info, float umin, float vmin, float umax, float vmax) {
  // The window is stored as corners and as origin plus size, and both forms must agree, so change
  // it through here. The extent is the larger side: (0.25, 0) to (0.75, 1) gives width 0.5, height
  // 1 and extent 1.
  info->window_corner1[0] = umin;
  info->window_corner1[1] = vmin;
  info->window_corner1[2] = 0.0f;
  info->window_corner2[0] = umax;
  info->window_corner2[1] = vmax;
  info->window_corner2[2] = 0.0f;
  info->window_u = umin;
  info->window_width = umax - umin;
  info->window_v = vmin;
  info->window_height = vmax - vmin;
  info->window_extent = info->window_width > info->window_height ? info->window_width : info->window_height;
}

void init_texture_2d(LdTexture* t) {
  t->kind = LX_TEXTURE_IMAGE;
  init_texture_image_info(&t->image_info);
  update_texture_window(&t->image_info, 0.0f, 0.0f, 1.0f, 1.0f);
  txtr_reset_common(t);
}

// Resets pointers without freeing them, like its image counterpart. Both set the kind, so
// whichever runs last decides it.
void init_texture_3d(LdTexture* t) {
  t->kind = LX_TEXTURE_PROCEDURAL;
  t->procedural = LX_PROC_NONE;
  t->matrix = nullptr;
  t->inverse = nullptr;
  t->matrix_class = 0;
  t->colour_map = nullptr;
  t->colour1 = {1.0f, 1.0f, 1.0f, 1.0f};
  t->colour2 = {0.0f, 0.0f, 0.0f, 1.0f};
  t->colour3 = {0.5f, 0.5f, 0.5f, 1.0f};
  t->octaves = 6;
  t->params_changed = 1;
  t->frequency = 1.0f;
  t->turbscale = 0.0f;
  for (float& p : t->param) p = 0.0f;
  txtr_reset_common(t);
}

void free_global_3d_xforms(LdTexture* t) {
  std::free(t->matrix);
  std::free(t->inverse);
  t->matrix = nullptr;
  t->inverse = nullptr;
}

void set_3d_texture_params(LdTexture* t, float p1, float p2, float p3, float p4, float p5, float p6) {
  const float p[6] = {p1, p2, p3, p4, p5, p6};
  for (int i = 0; i < 6; ++i) t->param[i] = p[i];
  // Tells update_texture_node that values derived from the parameters, such as fbm_weight, are out
  // of date.
  t->params_changed = 1;
}

// Recomputed from zero over the whole list, so the flag also drops when the last texture with that
// filter changes or goes.
void check_if_ewa_being_used() {
  curr_scene->ewa_in_use = 0;
  for (Comm_Type* n = curr_scene->textures.head; n; n = n->next) {
    auto* t = static_cast<LdTexture*>(n->payload);
    if (t && t->image_info.filter == LX_FILTER_EWA) curr_scene->ewa_in_use = 1;
  }
}

// The node and a zero user count are written into the caller's record too, so a later whole-record
// copy from it carries the right link. Raising texture_count is left to the caller.
LdTexture* add_texture_node(const char* name, LdTexture* filled) {
  static const char* const caller = "add_texture_node()";
  if (!name || !*name) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_0_NAME", caller);
    return nullptr;
  }
  if (lookup_name(&curr_scene->textures, name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_TXTR", caller, name);
    return nullptr;
  }
  Comm_Type* node = alloc_node(&curr_scene->textures, name, false);
  auto* t = static_cast<LdTexture*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LdTexture)));
  node->payload = t;
  t->node = node;
  filled->node = node;
  t->user_count = 0;
  filled->user_count = 0;
  return t;
}

LdTexture* get_texture_ptr(const char* name) {
  Comm_Type* node = find_texture(name);
  return node ? static_cast<LdTexture*>(node->payload) : nullptr;
}

void add_default_texture() {
  LdTexture record{};
  init_texture_2d(&record);
  // Must come second: it turns the kind to procedural, and update_texture_node refuses a new image
  // texture that comes without an image.
  init_texture_3d(&record);
  record.enabled = 1;
  update_texture_node(LX_DEFAULT_NAME, nullptr, &record, 0, nullptr, std::string(), 0, 0, LX_PROC_HLSSWEEP, 0);
}

// --- the update worker ----------------------------------------------------------

int update_texture_node(const char* name, LdTexture* e, LdTexture* r, int exists, const char* file,
                        const std::string& folder, int image_given, std::int16_t image_type, std::int16_t procedural,
                        int snapshot) {
  // An image map needs an image when it is new or was procedural until now; an existing image map
  // may be updated without one and keeps what it has.
  if (!image_given && r->kind == LX_TEXTURE_IMAGE &&
      (!exists || (e && e->kind == LX_TEXTURE_PROCEDURAL))) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UPDTXTR_FN", kUpdate, name);
    return 1;
  }
  // Both refusals come before any node is made, so a failed call leaves the list unchanged.
  if (r->kind == LX_TEXTURE_PROCEDURAL && !exists && procedural == LX_PROC_NOT_GIVEN) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UPDTXTR_3DNAME", kUpdate, name);
    return 1;
  }
  bool created = false;
  if (!exists) {
    e = add_texture_node(name, r);
    if (!e) return 1;
    init_texture_2d(e);
    init_texture_3d(e);
    curr_scene->texture_count += 1;
    created = true;
  }
  bool kind_changed = false;
  bool new_image = !exists || image_given;
  // The working copy may still hold the old image and snapshot pointers. They are cleared there as
  // well, or the assignment below would bring released pointers back into the stored record.
  if (exists && e->kind == LX_TEXTURE_IMAGE && r->kind == LX_TEXTURE_PROCEDURAL) {
    txtr_release_image(e->image_info.image);
    e->image_info.image = nullptr;
    r->image_info.image = nullptr;
    if (e->snapshot) Free_SnapShotImage_Info(&e->snapshot);
    r->snapshot = nullptr;
    kind_changed = true;
  } else if (exists && e->kind == LX_TEXTURE_PROCEDURAL && r->kind == LX_TEXTURE_IMAGE) {
    if (e->snapshot) Free_SnapShotImage_Info(&e->snapshot);
    r->snapshot = nullptr;
    kind_changed = true;
    new_image = true;
  }
  // Saved because the whole-record assignment overwrites them, and the working copy's values need
  // not be those of this node.
  Comm_Type* node = e->node;
  const std::int32_t users = e->user_count;

  if (r->kind == LX_TEXTURE_PROCEDURAL) {
    // An equal pointer means the working copy still carries the stored one, which stays in use; a
    // different one replaces it, so the old one is freed here, before the assignment loses it.
    if (e->matrix != r->matrix) std::free(e->matrix);
    if (e->inverse != r->inverse) std::free(e->inverse);
    if (e->channels != r->channels && e->channels) LX_Delete_AnimChannel_Nodes(&e->channels);
    if (e->colour_map != r->colour_map) LX_Release_Colormap(e->colour_map);
    *e = *r;
    e->node = node;
    e->user_count = users;
    e->image_info.image = nullptr;
    // The channels now hang on this record, whichever record they were built for.
    LX_Fixup_AnimChannel_ParentPtrs(e->channels, node);
    // Switching off returns the procedural settings to their defaults. init_texture_3d would also
    // wipe the enabled flag, channels, snapshot, callback, BDF save and compute_map, so these are
    // carried around it.
    if (procedural == LX_PROC_NONE) {
      free_global_3d_xforms(e);
      LX_Release_Colormap(e->colour_map);
      const std::int16_t enabled = e->enabled;
      Comm_Type* channels = e->channels;
      LdSnapShotImage* stamp = e->snapshot;
      const LX_DisplayList_Callback_Info callback = e->callback;
      const std::int16_t bdf_save = e->bdf_save, compute_map = e->compute_map;
      init_texture_3d(e);
      e->enabled = enabled;
      e->channels = channels;
      e->snapshot = stamp;
      e->callback = callback;
      e->bdf_save = bdf_save;
      e->compute_map = compute_map;
    } else if (procedural != LX_PROC_NOT_GIVEN) {
      e->procedural = procedural;
    }
    if (e->params_changed && (procedural == LX_PROC_DFBM || procedural == LX_PROC_DFBMCLOUDS)) {
      // A first parameter below 1e-5 counts as 2, which keeps the power finite. With param[0] = 0
      // and param[1] = 0.5 the exponent is -(2 * 0.5 + 1) / 2 = -1, so the weight is 2^-1 = 0.5.
      const double base = e->param[0] < 1e-5f ? 2.0 : static_cast<double>(e->param[0]);
      e->fbm_weight = static_cast<float>(std::pow(base, -(2.0 * e->param[1] + 1.0) / 2.0));
    }
    e->params_changed = 0;
    if (kind_changed) check_if_ewa_being_used();
    if (kind_changed && e->user_count) update_surf_has_texture();
    return 0;
  }

  // Image map.
  if (e->channels != r->channels && e->channels) LX_Delete_AnimChannel_Nodes(&e->channels);
  // Remembered before the assignment, so that its reference can be given back once the new image
  // is bound.
  LX_Image_Node* previous = created ? nullptr : e->image_info.image;
  LX_Image_Node* bound = nullptr;
  if (new_image && file && *file) {
    // Resolved once for both the look-up and a new node.
    const LX_Texture_File resolved = LX_Resolve_Texture_File(file, folder);
    LX_Image_Node* found = LX_Find_Image_Node_Of(file, resolved, image_type, r->image_info.alpha_source);
    if (found) {
      // If the working copy already shows this node, its reference simply carries over. Otherwise
      // one is added: going from image A (count 1) to a listed image B (count 2) leaves B at 3,
      // and A falls to 0 and is deleted.
      if (r->image_info.image != found) found->reference_count += 1;
    } else {
      found = LX_Add_Image_Node_Of(file, resolved, image_type, r->image_info.alpha_source);
      // Made when first asked for: reading every image for its stamp took
      // a twentieth of a translation that never looks at one.
      if (found && snapshot) found->stamp_wanted = 1;
    }
    bound = found;
    r->image_info.image = found;
    r->image_info.usable = found ? 1 : 0;
    // With preloading on, usable follows the result of the load, not the mere existence of the
    // node; a node already loaded is not read again.
    if (found && curr_scene->preload_textures && !found->loaded)
      r->image_info.usable = static_cast<std::int16_t>(Load_Texture_Image(&r->image_info, 0) ? 1 : 0);
    if (exists && previous && previous != r->image_info.image && previous != bound) txtr_release_image(previous);
  }
  // A texture that was procedural gives up its matrices, and the working copy's pointers are
  // cleared so that the assignment does not restore them.
  if (kind_changed) {
    free_global_3d_xforms(e);
    r->matrix = nullptr;
    r->inverse = nullptr;
  }
  *e = *r;
  e->node = node;
  e->user_count = users;
  LX_Fixup_AnimChannel_ParentPtrs(e->channels, node);
  check_if_ewa_being_used();
  // The value 489 leaves the texture's own filter in force; any other override replaces it for
  // this decision.
  const std::int16_t filter =
      curr_scene->texture_filter_override == 489 ? e->image_info.filter : curr_scene->texture_filter_override;
  // Point sampling drops the mipmaps, but not while another texture shares the image node, hence
  // the count of exactly 1.
  if (filter == LX_FILTER_POINTSAMPLE && exists && e->image_info.image && e->image_info.image->reference_count == 1)
    Free_MIPmap_Memory(e->image_info.image);
  if (kind_changed && e->user_count) update_surf_has_texture();
  return 0;
}

void AlphaChannelTypeHasChanged(LdTexture* t) {
  LX_Image_Node* old = t->image_info.image;
  if (!old || old->alpha_source == t->image_info.alpha_source) return;
  // The new node is made from the old one, so the old reference may be dropped only afterwards, as
  // that can delete the node.
  LX_Image_Node* fresh = LX_Add_Image_Node_Like(old, t->image_info.alpha_source);
  txtr_release_image(old);
  t->image_info.image = fresh;
}

// --- deletion ---------------------------------------------------------------------

void delete_texture_node(Comm_Type* node) {
  auto* t = static_cast<LdTexture*>(node->payload);
  // A texture still used by surfaces stays, with a report and no other effect.
  if (t && t->user_count != 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_SURFPNT", "delete_texture_node()", node->name);
    return;
  }
  LX_Notify_Deleted(Lt_TEXTURE, node->name);
  // The callback hears of the deletion with event 0 while the node's name and record still exist.
  if (t && t->callback.function) {
    t->callback.event = 0;
    t->callback.name = node->name;
    t->callback.kind = Lt_TEXTURE;
    char scratch[256] = {};
    t->callback.function(&t->callback, scratch);
  }
  free_texture_node(node, true);
}

// The scene is being emptied: its colour maps are gone already.
void FreeTextures() {
  while (curr_scene->textures.head) free_texture_node(curr_scene->textures.head, false);
  curr_scene->texture_count = 0;
  // Comes after the loop, when each texture has already given back its image reference.
  remove_image_nodes();
  init_texture_code();
}

// --- copies and comparisons -----------------------------------------------------------

int LX_Copy_Texture(const char* source, const char* target) {
  static const char* const caller = "LX_Copy_Texture()";
  if (source && target && std::strcmp(source, target) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_TEXTURE", caller, source);
    return 1;
  }
  LdTexture* a = get_texture_ptr(source);
  if (!a) return 1;
  LdTexture* b = lookup_texture(target);
  if (b) {
    // Different strings that reach the same record leave nothing to do; going on would release the
    // source's own contents.
    if (b == a) return 0;
    // An existing target keeps its node and users, so surfaces that show it now show the copy. An
    // image shared with the source survives this release through the source's own reference.
    release_texture_contents(b, true);
    Comm_Type* node = b->node;
    const std::int32_t users = b->user_count;
    *b = *a;
    b->node = node;
    b->user_count = users;
  } else {
    LdTexture working = *a;
    working.channels = nullptr;
    b = add_texture_node(target, &working);
    if (!b) return 1;
    Comm_Type* node = b->node;
    *b = working;
    b->node = node;
    b->user_count = 0;
    curr_scene->texture_count += 1;
  }
  // After the shallow copy these still point at the source's property. They are cleared first and
  // then filled with duplicates, so each texture frees just its own.
  b->channels = nullptr;
  b->snapshot = nullptr;
  b->matrix = nullptr;
  b->inverse = nullptr;
  if (a->snapshot) Copy_SnapShotImage_Info(a->snapshot, &b->snapshot);
  if (a->kind == LX_TEXTURE_PROCEDURAL) {
    txtr_copy_matrix(a->matrix, &b->matrix, caller);
    txtr_copy_matrix(a->inverse, &b->inverse, caller);
  } else {
    b->image_info.image = a->image_info.image;
    // The image node itself is shared, so the copy counts as one more holder.
    LX_Add_Image_Reference(a->image_info.image);
  }
  // The copy shows the same colour map and holds its own reference.
  LX_Add_Colormap_Reference(b->colour_map);
  if (a->channels) LX_Copy_Local_Animation_Channels(a->channels, &b->channels, b->node, nullptr);
  return 0;
}

// A name that is not found also gives 0. Node, user count, channels, snapshot and callback take no
// part in the comparison.
int LX_Compare_Textures(const char* name1, const char* name2) {
  const LdTexture* a = get_texture_ptr(name1);
  if (!a) return 0;
  const LdTexture* b = get_texture_ptr(name2);
  if (!b) return 0;
  if (a->kind != b->kind || a->enabled != b->enabled || a->channels_opened != b->channels_opened ||
      a->compute_map != b->compute_map)
    return 0;
  if (a->kind == LX_TEXTURE_IMAGE) return LX_Compare_Texture_Info(&a->image_info, &b->image_info);
  if (a->procedural != b->procedural || !txtr_same_bytes(&a->colour1, &b->colour1, sizeof(LX_RGBA)) ||
      !txtr_same_bytes(&a->colour2, &b->colour2, sizeof(LX_RGBA)) || !txtr_same_bytes(&a->colour3, &b->colour3, sizeof(LX_RGBA)))
    return 0;
  for (int i = 0; i < 6; ++i)
    if (a->param[i] != b->param[i]) return 0;
  // Colour maps are compared by identity: two separate maps with equal entries make the textures
  // differ.
  if (a->fbm_weight != b->fbm_weight || a->frequency != b->frequency || a->turbscale != b->turbscale ||
      a->octaves != b->octaves || a->colour_map != b->colour_map)
    return 0;
  return txtr_same_matrix(a->matrix, b->matrix) && txtr_same_matrix(a->inverse, b->inverse) ? 1 : 0;
}
