// The render parameters the scene record holds: the defaults of automatic
// maps and shadow maps, local axes, the per-instance automatic-map
// attributes with their disabled-instance lists, the surface in effect at an
// instance and the corners of a box.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/scene/texture_image_info.h"

namespace {

// Entries in all disabled-instance lists of all scenes: while 0, removing an
// instance need not look through every other instance.
long disabled_entries = 0;

// Copies a list in its own order. slot addresses the link to fill next, first head and then each
// copy's next, so the first entry needs no special case; a null list gives null. The last copy's
// next is not written here, so the list ends properly only because the code counts on LX_Alloc_Mem
// returning zeroed memory.
LX_Disabled_Instance* copy_disabled(const LX_Disabled_Instance* list) {
  LX_Disabled_Instance* head = nullptr;
  LX_Disabled_Instance** slot = &head;
  for (; list; list = list->next) {
    auto* copy = static_cast<LX_Disabled_Instance*>(
        LX_Alloc_Mem("Copy_AutoEnvMap_Attributes()", 1, 0, sizeof(LX_Disabled_Instance)));
    LX_Repoint_String(&copy->name, list->name);
    // Both lists now point at the same instance node, which neither owns; delete_disabled_instance
    // has to take it out of each of them.
    copy->instance = list->instance;
    *slot = copy;
    slot = &copy->next;
    ++disabled_entries;
  }
  return head;
}

// Frees the entries but not the instances they point at, and leaves *list null, so the owning
// record can be refilled or freed afterwards.
void free_disabled(LX_Disabled_Instance** list) {
  while (*list) {
    // The link is read before the entry that holds it is freed.
    LX_Disabled_Instance* next = (*list)->next;
    LX_Free_String(&(*list)->name);
    std::free(*list);
    --disabled_entries;
    *list = next;
  }
}

// Matches by node, not by name. Walking by the address of the link makes unlinking the head the
// same as unlinking a later entry.
void remove_from(LX_Disabled_Instance** list, const Comm_Type* instance) {
  while (*list) {
    if ((*list)->instance == instance) {
      LX_Disabled_Instance* gone = *list;
      *list = gone->next;
      LX_Free_String(&gone->name);
      std::free(gone);
      --disabled_entries;
    } else {
      // The walk advances only when nothing was unlinked: after a removal *list is already the
      // following entry, which must be tested too.
      list = &(*list)->next;
    }
  }
}

// The result may be null. The Has, View and Free functions accept that; Init and Copy use the
// target's attributes untested, so those must exist before the call.
LX_Instance_Attributes* attributes_of(Comm_Type* instance) {
  return LX_Instance_Of(instance)->attributes;
}

}  // namespace

void LX_Init_Common_AutoEnvMap_Params(int cubical, LX_AutoEnvMap_Common_Params* p) {
  *p = {};
  p->frame_count = 1;
  // The one value that depends on the kind: 64 for a cubical map, 512 for a planar one.
  p->resolution = cubical ? 64 : 512;
  p->antialias_override = 0;
  p->antialias = 0;
  p->oversample_x = 1;
  p->oversample_y = 4;
  p->culling_override = 271;
  p->shadows_override = 0;
  p->shadows = 1;
  p->texture_override = 0;
  p->texture = 1;
}

void LX_Default_Common_Shadowmap_Params(LX_Shadowmap_Common_Params* p) {
  *p = {};
  p->culling_override = 271;
  p->resolution = 512;
  p->attenuation = 0.0f;
  p->num_samples = 16;
  p->res_factor = 1.0f;
  p->bias0 = 0.3f;
  p->bias1 = 0.4f;
  p->min_size = 2.0f;
  p->min_samples = 3;
  p->fix_flags = 0;
  p->fix2_delta_z = 0.1f;
}

void Lx_Init_LdAxes_Structure(LdAxes* axes) {
  std::memset(axes, 0, sizeof(*axes));
  // On the zeroed matrix this gives the identity.
  for (int i = 0; i < 4; ++i) axes->axes.m[i][i] = 1.0f;
  axes->scale = 1.0f;
  // With the flags at 0, the default compute_local_axes (box_centred_axes) treats the axes as not
  // yet set and fills them in even without force.
  axes->axes_valid = 0;
  axes->origin_valid = 0;
  axes->aligned_to_global = 1;
}

namespace {

// Writes only the values. The disabled list and the made map stay as they are, so a record in use
// can be reset without losing memory it owns.
void set_automap_defaults(LX_AutoCubEnvMap_Attributes* m) {
  m->use_global_values = 1;
  LX_Init_Common_AutoEnvMap_Params(1, &m->params);
  m->origin_offset = {0, 0, 0};
}

void set_automap_defaults(LX_AutoReflectMap_Attributes* m) {
  m->use_global_values = 1;
  LX_Init_Common_AutoEnvMap_Params(0, &m->params);
}

// One record for each map type, built at the first call and shared by the readers. It is const
// because a write would change the values seen by all instances that still have a default record.
template <typename Map>
const Map* default_automap() {
  static const Map record = [] {
    Map m{};
    set_automap_defaults(&m);
    return m;
  }();
  return &record;
}

}  // namespace

bool LX_Has_AutoCubEnvMap(const LX_Instance_Attributes* a) {
  return a && (a->cubenvmap || (a->default_maps & LX_DEFAULT_CUBENVMAP));
}

bool LX_Has_AutoReflectMap(const LX_Instance_Attributes* a) {
  return a && (a->reflectmap || (a->default_maps & LX_DEFAULT_REFLECTMAP));
}

// Turns a default record into a made one at the first call; later calls return the same record.
// The instance owns it, so the pointer is good until LX_Free_AutoCubEnvMap_Attributes.
LX_AutoCubEnvMap_Attributes* LX_AutoCubEnvMap_Of(Comm_Type* instance) {
  LX_Instance_Attributes* a = attributes_of(instance);
  if (!LX_Has_AutoCubEnvMap(a)) return nullptr;
  if (!a->cubenvmap) Init_AutoCubEnvMap_Attributes(instance);
  return a->cubenvmap;
}

LX_AutoReflectMap_Attributes* LX_AutoReflectMap_Of(Comm_Type* instance) {
  LX_Instance_Attributes* a = attributes_of(instance);
  if (!LX_Has_AutoReflectMap(a)) return nullptr;
  if (!a->reflectmap) Init_AutoReflectMap_Attributes(instance);
  return a->reflectmap;
}

// Reads without allocating. A view of the shared default does not follow later changes: once the
// instance gets a record of its own, the view must be fetched again.
const LX_AutoCubEnvMap_Attributes* LX_AutoCubEnvMap_View(const LX_Instance_Attributes* a) {
  if (!LX_Has_AutoCubEnvMap(a)) return nullptr;
  return a->cubenvmap ? a->cubenvmap : default_automap<LX_AutoCubEnvMap_Attributes>();
}

const LX_AutoReflectMap_Attributes* LX_AutoReflectMap_View(const LX_Instance_Attributes* a) {
  if (!LX_Has_AutoReflectMap(a)) return nullptr;
  return a->reflectmap ? a->reflectmap : default_automap<LX_AutoReflectMap_Attributes>();
}

void Init_AutoCubEnvMap_Attributes(Comm_Type* instance) {
  LX_Instance_Attributes* a = attributes_of(instance);
  // An existing record is reused, so pointers to it stay good across a reset.
  if (!a->cubenvmap)
    a->cubenvmap = static_cast<LX_AutoCubEnvMap_Attributes*>(
        LX_Alloc_Mem("Init_AutoCubEnvMap_Attributes()", 1, 0, sizeof(LX_AutoCubEnvMap_Attributes)));
  // The default bit and a made record exclude each other. With both bits set, default_maps goes
  // from 3 to 2 here: the reflection map's bit is kept.
  a->default_maps &= static_cast<std::uint8_t>(~LX_DEFAULT_CUBENVMAP);
  set_automap_defaults(a->cubenvmap);
}

void Init_AutoReflectMap_Attributes(Comm_Type* instance) {
  LX_Instance_Attributes* a = attributes_of(instance);
  if (!a->reflectmap)
    a->reflectmap = static_cast<LX_AutoReflectMap_Attributes*>(
        LX_Alloc_Mem("Init_AutoReflectMap_Attributes()", 1, 0, sizeof(LX_AutoReflectMap_Attributes)));
  // Clears only this map's bit: a default_maps of 3 becomes 1.
  a->default_maps &= static_cast<std::uint8_t>(~LX_DEFAULT_REFLECTMAP);
  set_automap_defaults(a->reflectmap);
}

// A source with a default record gives the target the default values: a
// target that holds none keeps (or takes) a default one, a made record is
// set back as copying a made default record would.
void Copy_AutoCubEnvMap_Attributes(Comm_Type* source, Comm_Type* target) {
  LX_Instance_Attributes* s = attributes_of(source);
  LX_Instance_Attributes* t = attributes_of(target);
  const LX_AutoCubEnvMap_Attributes* from = LX_AutoCubEnvMap_View(s);
  if (!from) return;
  // Neither side has a made record, so the bit alone expresses the copy and nothing is allocated.
  if (!s->cubenvmap && !t->cubenvmap) {
    t->default_maps |= LX_DEFAULT_CUBENVMAP;
    return;
  }
  if (!t->cubenvmap) Init_AutoCubEnvMap_Attributes(target);
  // The old entries must go before the pointer is overwritten, or they would be lost and
  // disabled_entries would stay too high. From a default source the new list is empty.
  free_disabled(&t->cubenvmap->disabled);
  // Copied field by field, not as a whole struct: made_this_pass, valid and faces stay the
  // target's own. Sharing the faces would make two instances free the same images.
  t->cubenvmap->use_global_values = from->use_global_values;
  t->cubenvmap->params = from->params;
  t->cubenvmap->origin_offset = from->origin_offset;
  t->cubenvmap->disabled = copy_disabled(from->disabled);
}

void Copy_AutoReflectMap_Attributes(Comm_Type* source, Comm_Type* target) {
  LX_Instance_Attributes* s = attributes_of(source);
  LX_Instance_Attributes* t = attributes_of(target);
  const LX_AutoReflectMap_Attributes* from = LX_AutoReflectMap_View(s);
  if (!from) return;
  if (!s->reflectmap && !t->reflectmap) {
    t->default_maps |= LX_DEFAULT_REFLECTMAP;
    return;
  }
  if (!t->reflectmap) Init_AutoReflectMap_Attributes(target);
  free_disabled(&t->reflectmap->disabled);
  // The image and its two flags are left out here too, since each instance frees its own image.
  t->reflectmap->use_global_values = from->use_global_values;
  t->reflectmap->params = from->params;
  t->reflectmap->disabled = copy_disabled(from->disabled);
}

void LX_Free_AutoCubEnvMap_Attributes(Comm_Type* instance) {
  LX_Instance_Attributes* a = attributes_of(instance);
  if (!a) return;
  // Cleared before the early return, so an instance with only a default record also ends up with
  // none.
  a->default_maps &= static_cast<std::uint8_t>(~LX_DEFAULT_CUBENVMAP);
  if (!a->cubenvmap) return;
  // The faces are the instance's own (a copy never shares them).
  for (LdTextureImageInfo& face : a->cubenvmap->faces) Lv_Scene_Surfaces_Seam.free_map_image(&face);
  // The list head lies inside the record, so the list has to be freed first.
  free_disabled(&a->cubenvmap->disabled);
  std::free(a->cubenvmap);
  a->cubenvmap = nullptr;
}

void LX_Free_AutoReflectMap_Attributes(Comm_Type* instance) {
  LX_Instance_Attributes* a = attributes_of(instance);
  if (!a) return;
  a->default_maps &= static_cast<std::uint8_t>(~LX_DEFAULT_REFLECTMAP);
  if (!a->reflectmap) return;
  Lv_Scene_Surfaces_Seam.free_map_image(&a->reflectmap->image);
  free_disabled(&a->reflectmap->disabled);
  std::free(a->reflectmap);
  a->reflectmap = nullptr;
}

void delete_disabled_instance(Comm_Type* instance) {
  // The count covers all scenes, so it can be non-zero while the current scene has no entries; the
  // walk then simply finds nothing.
  if (disabled_entries == 0 || !curr_scene) return;
  // An instance does not know which lists name it, so both lists of each instance in the scene are
  // searched. Otherwise an entry would keep pointing at a removed node.
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) {
    LX_Instance_Attributes* a = attributes_of(n);
    if (!a) continue;
    if (a->cubenvmap) remove_from(&a->cubenvmap->disabled, instance);
    if (a->reflectmap) remove_from(&a->reflectmap->disabled, instance);
  }
}

int change_disabled_instance(LX_Disabled_Instance** list, const char* name, int remove) {
  static const char* const caller = "change_disabled_instance()";
  Comm_Type* instance = find_instance(name);
  // The lookup comes before the test of remove, so an entry whose instance cannot be found is not
  // removed here either.
  if (!instance) return 1;
  // at ends on the link that holds the matching entry, or on the null link at the end of the list.
  // Removal can then unlink through it without knowing the previous entry.
  LX_Disabled_Instance** at = list;
  while (*at && std::strcmp((*at)->name, name) != 0) at = &(*at)->next;
  if (remove) {
    if (!*at) {
      Lx_Report_Error(LX_WARNING, "ERR_DIL_NO_INST", caller, name);
      return 1;
    }
    LX_Disabled_Instance* gone = *at;
    *at = gone->next;
    LX_Free_String(&gone->name);
    std::free(gone);
    --disabled_entries;
    return 0;
  }
  if (!*at) {
    auto* entry =
        static_cast<LX_Disabled_Instance*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Disabled_Instance)));
    LX_Repoint_String(&entry->name, name);
    // Linked in front: adding C to B, A gives C, B, A. Adding A again keeps that order.
    entry->next = *list;
    *list = entry;
    ++disabled_entries;
    // Moves at to the new head, so the assignment below serves both a new entry and one already
    // there.
    at = list;
  }
  (*at)->instance = instance;
  return 0;
}

// Works in two passes: the first counts and, with a callback, records the names; the second looks
// each pair up again and delivers it. The totals in info are therefore complete at the first
// callback.
int LX_Enumerate_DisabledInstances_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                                        std::int32_t client_param, void* client_data, int cubical) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_INSTANCE;
  info.sub_kind = cubical ? Lt_CUBENVMAPDISABLEDINST : Lt_REFLECTMAPDISABLEDINST;
  auto list_of = [cubical](Comm_Type* n) -> LX_Disabled_Instance** {
    LX_Instance_Attributes* a = attributes_of(n);
    if (!a) return nullptr;
    if (cubical) return a->cubenvmap ? &a->cubenvmap->disabled : nullptr;
    return a->reflectmap ? &a->reflectmap->disabled : nullptr;
  };
  // Entries as (instance name, entry name), taken before any callback so
  // that a callback may change the lists or remove instances.
  std::vector<std::pair<std::string, std::string>> entries;
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) {
    const int m = LX_Enum_Match(pattern, match_flags, n->name);
    // A negative match result ends the whole call with 0, whatever was counted before, and no
    // callback has run yet.
    if (m < 0) return 0;
    LX_Disabled_Instance** list = m ? list_of(n) : nullptr;
    for (const LX_Disabled_Instance* d = list ? *list : nullptr; d; d = d->next) {
      info.count += 1;
      // Sizes include the terminating zero: "Box1" adds 5.
      info.name_bytes += static_cast<std::int32_t>(std::strlen(n->name) + 1);
      info.second_name_bytes += static_cast<std::int32_t>(std::strlen(d->name) + 1);
      if (callback) entries.emplace_back(n->name, d->name);
    }
  }
  if (!callback) return info.count;
  // With nothing found the callback still runs once, with a count of 0.
  if (info.count == 0) {
    callback(&info);
    return 0;
  }
  for (const auto& [instance_name, entry_name] : entries) {
    // Node pointers from the first pass might be stale by now, so both the instance and its entry
    // are found again by name.
    Comm_Type* n = lookup_name(&curr_scene->instances, instance_name.c_str());
    LX_Disabled_Instance** list = n ? list_of(n) : nullptr;
    LX_Disabled_Instance* d = list ? *list : nullptr;
    while (d && entry_name != d->name) d = d->next;
    // An entry that an earlier callback removed is skipped, and index does not advance for it.
    if (!d) continue;
    info.name = n->name;
    info.second_name = d->name;
    info.node = n;
    info.sub_node = d;
    if (callback(&info) != 0) break;
    info.index += 1;
  }
  // The number found in the first pass, even when a callback stopped the walk or entries were
  // skipped.
  return info.count;
}

// An instance's own surface wins over its master's. *surface is written only when a node is
// returned, so callers must test the result before using it.
Comm_Type* DetermineCurrSurfaceOfInstance(Comm_Type* instance, Surface_Type** surface) {
  if (!instance || instance->state == -1) return nullptr;
  LX_Instance_Struct* rec = LX_Instance_Of(instance);
  if (rec->surface) {
    *surface = rec->surface;
    return instance;
  }
  if (rec->master && LX_Object_Of(rec->master)->surface) {
    *surface = LX_Object_Of(rec->master)->surface;
    return rec->master;
  }
  return nullptr;
}

void get_bb_values(const float* box, LdHVector c[8]) {
  // Numbered as the renderer's face table (bb_warp) expects them.
  const float *lo = box, *hi = box + 4;
  // The order is not a binary count of the axes. Opposite corners are the pairs 0 and 1, 2 and 7,
  // 3 and 6, 4 and 5. For a box from (0, 0, 0) to (2, 3, 4), corner 3 is (2, 3, 0) and corner 6 is
  // (0, 0, 4).
  c[0] = {hi[0], hi[1], hi[2], hi[3]};
  c[1] = {lo[0], lo[1], lo[2], lo[3]};
  c[2] = {lo[0], hi[1], lo[2], lo[3]};
  c[3] = {hi[0], hi[1], lo[2], hi[3]};
  c[4] = {hi[0], lo[1], lo[2], lo[3]};
  c[5] = {lo[0], hi[1], hi[2], hi[3]};
  c[6] = {lo[0], lo[1], hi[2], lo[3]};
  c[7] = {hi[0], lo[1], hi[2], hi[3]};
}
