// The scene's surface list: the surface defaults, creation, the built-in
// surfaces, release, deletion and enumeration. Lookup and user counts are
// the scene database's (toolkit/scene/surface_lookup.cpp).
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/name_table.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_list.h"

namespace {

// Keeps the current scene's surfaces in step across a linked list in creation order, a remembered
// tail, a name table and a count. alloc_surface enters a record in all of them and delete_surface
// takes it out again. free_surface_structs releases what a record owns, either along with the
// record or so that it can be refilled at the same address. Enumeration walks the list but calls
// back by name, so that it survives deletions.
bool is_builtin(const char* name) {
  return name && (std::strcmp(name, LX_DEFAULT_NAME) == 0 || std::strcmp(name, LX_INHERITED_SURFACE_MARKER) == 0);
}

// Scenes of thousands of materials append each at the end: the tail is kept
// rather than found by a walk from the head every time.
void append(Surface_Type* s) {
  Surface_Type* last = curr_scene->surfaces_tail;
  // The remembered tail is only a hint: it is null after the last surface was deleted, and a tail
  // with a successor is out of date. In both cases the walk from the head finds the real end.
  if (!last || last->next) {
    last = curr_scene->surfaces;
    while (last && last->next) last = last->next;
  }
  if (last)
    last->next = s;
  else
    curr_scene->surfaces = s;
  curr_scene->surfaces_tail = s;
}

}  // namespace

// Forgets the blocks without freeing them. It is meant for a record whose pointers were copied
// from another surface; on a record that owns its blocks they would leak. The name and the colour
// map are left alone.
void clear_surface_substructs(Surface_Type* s) {
  s->render_model = nullptr;
  s->channels = nullptr;
  s->reflection_map = nullptr;
  s->chrome = nullptr;
  s->cubical_map = nullptr;
  s->spherical_map = nullptr;
  s->snapshot = nullptr;
  s->layers = nullptr;
}

// Overwrites the record without freeing anything, so it must not own blocks or a name, and its
// list link must already be set. Fields not assigned below stay zero or null.
void init_surface_to_default(Surface_Type* s) {
  Surface_Type* next = s->next;  // the list link is the caller's
  *s = {};
  s->next = next;
  s->pass_to_children = 1;
  s->bdf_save = 1;
  s->shading_override = LX_CODE_DISABLED;
  s->solarize_override = LX_CODE_DISABLED;
  s->specular_model = LX_CODE_PHONG;
  s->colour = s->luminous_colour = s->ambient_colour = s->specular_colour = {1.0f, 1.0f, 1.0f, 1.0f};
  s->face_opacity = s->reflect_opacity = s->edge_opacity = s->edge_exponent = 1.0f;
  s->luminous = 0.0f;
  s->ambient = 0.3f;
  s->diffuse = 0.4f;
  s->specular = 0.7f;
  s->reflect = 0.0f;
  s->ior = 1.0f;
  s->fresnel = 1;
  s->shininess = 32;
  s->phong_metal = 0.0f;
  s->c3 = 0.2f;
  s->blinn_ior = 8.0f;
  s->blinn_metal = 0.0f;
}

// Creates a surface and enters it in the scene, or returns null when the name is null or taken.
// The template is copied shallowly: its block pointers pass to the new surface, so the caller must
// either give them up or replace them in the copy, as LX_Copy_Surface does.
Surface_Type* alloc_surface(const char* name, const Surface_Type* templ) {
  static const char* const caller = "alloc_surface()";
  if (!name || !*name) {
    Lx_Report_Error(LX_FATAL, "FATAL_SURF_0_LEN", caller);
    if (!name) return nullptr;
  }
  if (lookup_surface(name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SURF_ALLOCD", caller, name);
    return nullptr;
  }
  auto* s = static_cast<Surface_Type*>(LX_Alloc_Mem(caller, 1, 0, sizeof(Surface_Type)));
  if (templ)
    *s = *templ;
  else
    init_surface_to_default(s);
  s->name = nullptr;
  LX_Repoint_String(&s->name, name);
  s->next = nullptr;
  try {
    // The table comes first because it is the step that can throw: until it succeeds, neither the
    // list nor the count has changed.
    LX_HandleName_HashLookUp(&curr_scene->surface_table, s->name, std::strlen(s->name), 1, s);
  } catch (...) {
    // Not yet the scene's: a shortage in the table leaves nothing.
    LX_Free_String(&s->name);
    std::free(s);
    throw;
  }
  // Channels taken from the template still name the template as their parent and are pointed at
  // the new record.
  LX_Fixup_AnimChannel_ParentPtrs(s->channels, s);
  // Layers made in a working record point their channels at it.
  LX_Fixup_SurfTxtrAnimChannel_ParentPtrs(s->channels, s);
  append(s);
  curr_scene->surface_count += 1;
  return s;
}

void add_default_surface() {
  Surface_Type defaults{};
  init_surface_to_default(&defaults);
  alloc_surface(LX_DEFAULT_NAME, &defaults);
  alloc_surface(LX_INHERITED_SURFACE_MARKER, &defaults);
}

// With free_record 0 the record stays allocated and counted, but its name pointer is left on freed
// memory, so callers save the name beforehand and overwrite the record at once. With 1 the caller
// must already have unlinked it.
void free_surface_structs(Surface_Type* s, int free_record) {
  LX_Release_Colormap(s->solarize_colormap);
  s->solarize_colormap = nullptr;
  LX_Free_Surface_Blocks(s);
  if (s->snapshot) Free_SnapShotImage_Info(&s->snapshot);
  LX_Free_Surface_Layers(s);
  std::free(s->name);
  if (s->channels) LX_Delete_AnimChannel_Nodes(&s->channels);
  if (free_record) {
    std::free(s);
    curr_scene->surface_count -= 1;
  }
}

// Swaps a surface's contents while its address, name, user count and list position stay, so
// pointers held elsewhere remain valid. The blocks of the given record pass to the surface, but
// its name does not; an unknown surface is left without action.
void replace_surface_data(const char* name, Surface_Type* record) {
  Surface_Type* s = get_surface_ptr(name, 0);
  if (!s) return;
  Surface_Type* next = s->next;
  const std::int32_t users = s->user_count;
  std::string kept_name(s->name ? s->name : "");
  free_surface_structs(s, 0);
  *s = *record;
  s->next = next;
  s->user_count = users;
  s->name = nullptr;
  LX_Repoint_String(&s->name, kept_name.c_str());
  LX_Fixup_AnimChannel_ParentPtrs(s->channels, s);
  LX_Fixup_SurfTxtrAnimChannel_ParentPtrs(s->channels, s);
}

int delete_surface(Surface_Type* surface) {
  static const char* const caller = "delete_surface()";
  if (is_builtin(surface->name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SURF_RM_DEF", caller, surface->name);
    return 1;
  }
  // Refuse a surface in use before anyone is told that it goes.
  if (surface->user_count != 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SURF_RM_PTRS", caller, surface->name);
    return 1;
  }
  // Listeners and the surface's own callback run while the record is still complete and listed, so
  // its name can be read.
  LX_Notify_Deleted(Lt_SURFACE, surface->name);
  if (LX_DisplayList_Callback_Info* cb = &surface->callback; cb->function) {
    cb->event = 0;
    cb->name = surface->name;
    cb->kind = Lt_SURFACE;
    char scratch[256] = {};
    cb->function(cb, scratch);
  }
  if (curr_scene->surface_table)
    LX_Name_Table_Erase(curr_scene->surface_table, surface->name, std::strlen(surface->name));
  // Walking the links rather than the records lets the head and a middle surface be removed in the
  // same way.
  for (Surface_Type** link = &curr_scene->surfaces; *link; link = &(*link)->next)
    if (*link == surface) {
      *link = surface->next;
      break;
    }
  // The predecessor is not kept, so the tail is cleared and the next append finds it by walking.
  if (curr_scene->surfaces_tail == surface) curr_scene->surfaces_tail = nullptr;
  free_surface_structs(surface, 1);
  return 0;
}

// Empties the scene without the checks and notices of delete_surface: built-in surfaces and those
// in use go too.
void remove_surfaces() {
  if (!curr_scene) return;
  for (Surface_Type* s = curr_scene->surfaces; s;) {
    Surface_Type* next = s->next;
    s->solarize_colormap = nullptr;  // the scene's colour maps went first
    free_surface_structs(s, 1);
    s = next;
  }
  curr_scene->surfaces = nullptr;
  curr_scene->surfaces_tail = nullptr;
  curr_scene->surface_count = 0;
  LX_Name_Table_Free(curr_scene->surface_table);
  curr_scene->surface_table = nullptr;
}

// Works in two passes: the first counts the matches and gathers their names, the second calls
// back. The result is the count of the first pass, even if the callback stops early or surfaces
// vanish meanwhile.
int LX_Enumerate_Surface_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                              std::int32_t client_param, void* client_data, int hide) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_SURFACE;
  info.node = curr_scene->surfaces;
  // The inherited-surface marker is never shown, whatever hide says; hide adds the internal names
  // to those left out.
  auto shown = [&](const Surface_Type* s) {
    if (!s->name || std::strcmp(s->name, LX_INHERITED_SURFACE_MARKER) == 0) return false;
    return !(hide && LX_Is_Internal_Name(s->name));
  };
  std::vector<std::string> names;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) {
    if (!shown(s)) continue;
    const int m = LX_Enum_Match(pattern, match_flags, s->name);
    if (m < 0) return 0;
    if (m) {
      info.count += 1;
      // The terminator is counted too: names of 2 and 3 characters give 3 + 4 = 7 bytes.
      info.name_bytes += static_cast<std::int32_t>(std::strlen(s->name) + 1);
      if (callback) names.emplace_back(s->name);
    }
  }
  if (!callback) return info.count;
  if (info.count == 0) {
    // With no match the callback still gets one call, with a count of 0, and its answer is
    // ignored.
    callback(&info);
    return 0;
  }
  // A callback may delete surfaces: find each one again before its call.
  for (const std::string& name : names) {
    Surface_Type* s = lookup_surface(name.c_str());
    if (!s) continue;
    info.node = s;
    info.name = s->name;
    if (callback(&info) != 0) break;
    info.index += 1;
  }
  return info.count;
}
