// Copying a surface under another name and comparing two surfaces.
#include <cstring>
#include <string>

#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_list.h"

// Copies a surface in two stages: the record is duplicated whole, then the pointers that still
// belong to the source are cleared and the blocks, channels, layers and snapshot are copied one by
// one. An existing target is refilled in place, so its address, name, user count and list position
// survive; a new one comes from alloc_surface. The comparison works on two such records and stops
// at the first difference. Copying answers 0 for success, while comparing answers 1 for equal.
int LX_Copy_Surface(const char* source, const char* target) {
  static const char* const caller = "LX_Copy_Surface()";
  // Copying a surface onto itself must stop here: the existing-target path frees the target's
  // blocks, which would then be the source's own.
  if (source && target && std::strcmp(source, target) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COPY_SURFACE", caller, source);
    return 1;
  }
  Surface_Type* src = find_surface_ptr(source);
  if (!src) return 1;
  Surface_Type* tgt = lookup_surface(target);
  if (tgt) {
    // Name, count and link are saved first, because free_surface_structs frees the name and the
    // assignment overwrites all three.
    const std::string name(tgt->name ? tgt->name : "");
    const std::int32_t users = tgt->user_count;
    Surface_Type* next = tgt->next;
    free_surface_structs(tgt, 0);
    *tgt = *src;
    tgt->name = nullptr;
    LX_Repoint_String(&tgt->name, name.c_str());
    tgt->user_count = users;
    tgt->next = next;
    tgt->channels = nullptr;
  } else {
    // The copy gets its own channels below; the source's must not be
    // re-parented to it meanwhile.
    Comm_Type* channels = src->channels;
    src->channels = nullptr;
    tgt = alloc_surface(target, src);
    src->channels = channels;
    if (!tgt) return 1;
    // alloc_surface took the source's count over with the rest of the record, but the new surface
    // has no users yet.
    tgt->user_count = 0;
  }
  // These pointers came from the source with the record, so they are dropped without being freed,
  // and before the copies below fill them again.
  clear_surface_substructs(tgt);
  LX_Copy_Surface_Blocks(src, tgt);
  LX_Add_Colormap_Reference(tgt->solarize_colormap);  // the copy holds the map too
  if (src->channels)
    LX_Copy_Local_Animation_Channels(src->channels, &tgt->channels, reinterpret_cast<Comm_Type*>(tgt), nullptr);
  LX_Fixup_AnimChannel_ParentPtrs(tgt->channels, tgt);
  copy_surftxtr_nodes(src, tgt);
  if (src->snapshot) Copy_SnapShotImage_Info(src->snapshot, &tgt->snapshot);
  return 0;
}

namespace {

bool same(const LX_RGBA& a, const LX_RGBA& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

// Answers 0 for a missing surface as well as for a difference. Numbers must match exactly, without
// a tolerance; names, user counts and channels are not tested here.
int LX_Compare_Surfaces(const char* name1, const char* name2) {
  const Surface_Type* a = find_surface_ptr(name1);
  if (!a) return 0;
  const Surface_Type* b = find_surface_ptr(name2);
  if (!b) return 0;
  if (a->flags != b->flags || a->bdf_save != b->bdf_save || a->channels_opened != b->channels_opened ||
      a->pass_to_children != b->pass_to_children || a->shading_override != b->shading_override ||
      a->specular_model != b->specular_model)
    return 0;
  if (!same(a->colour, b->colour) || !same(a->luminous_colour, b->luminous_colour) ||
      !same(a->ambient_colour, b->ambient_colour) || !same(a->specular_colour, b->specular_colour))
    return 0;
  if (a->face_opacity != b->face_opacity || a->reflect_opacity != b->reflect_opacity ||
      a->edge_opacity != b->edge_opacity || a->edge_exponent != b->edge_exponent ||
      a->edge_enabled != b->edge_enabled)
    return 0;
  if (a->luminous != b->luminous || a->ambient != b->ambient || a->diffuse != b->diffuse ||
      a->specular != b->specular || a->ior != b->ior || a->fresnel != b->fresnel || a->reflect != b->reflect ||
      a->shininess != b->shininess || a->phong_metal != b->phong_metal || a->c3 != b->c3 ||
      a->blinn_ior != b->blinn_ior || a->blinn_metal != b->blinn_metal)
    return 0;
  if (!LX_Compare_Surface_Blocks(a, b)) return 0;
  if (a->solarize_override != b->solarize_override || a->solarize_colormap != b->solarize_colormap) return 0;
  if (!LX_Compare_SnapShotImage_Info(a->snapshot, b->snapshot)) return 0;
  // Two surfaces without layers are equal (1); a surface with layers never equals one without (0).
  if (!a->layers || !b->layers) return !a->layers && !b->layers ? 1 : 0;
  return LX_Compare_SurfTxtr_Lists(a->layers, b->layers);
}
