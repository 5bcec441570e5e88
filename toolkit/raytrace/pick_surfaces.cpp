// The surfaces of the selection that Lx_Inquire_Pick hands out: the
// surfaces in force at each selected instance and at every node below it,
// and the surfaces the primitives of their objects use.
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/raytrace/pick_state.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Names gathered by the subset walks.
std::vector<std::string>* gathered_surfaces = nullptr;
// The walk callback reaches its results through these pointers; they are set only while
// lx_pick_surfaces_of_selected runs its walks.
std::vector<std::string>* gathered_objects = nullptr;

// Keeps the order in which names were first met.
void add_unique(std::vector<std::string>* names, const char* name) {
  if (!names || !name) return;
  for (const std::string& n : *names)
    if (n == name) return;
  names->emplace_back(name);
}

void subtree_callback(LX_Walk_Tree_Info* r, int*) {
  if (r->empty_object || !r->node) return;
  add_unique(gathered_surfaces, r->surface_name);
  // An object node has no master of its own to look up.
  if (r->node->state != -1)
    if (Comm_Type* master = LX_Master_Of(r->node)) add_unique(gathered_objects, master->name);
}

char** to_array(const std::vector<std::string>& names) {
  // One slot more than there are names, for the closing null. The loop does not write that slot,
  // so the null has to come from the allocation. With no names the result is still an array, not
  // null.
  auto** out = static_cast<char**>(Lx_Alloc_Memory(1, 1, static_cast<std::int64_t>(sizeof(char*) * (names.size() + 1))));
  if (!out) return nullptr;
  for (std::size_t i = 0; i < names.size(); ++i) {
    out[i] = static_cast<char*>(Lx_Alloc_Memory(1, 0, static_cast<std::int64_t>(names[i].size() + 1)));
    if (out[i]) std::memcpy(out[i], names[i].c_str(), names[i].size() + 1);
  }
  return out;
}

bool is_marker(const Surface_Type* s) { return s && s->name && std::strcmp(s->name, LX_INHERITED_SURFACE_MARKER) == 0; }

}  // namespace

void lx_pick_surfaces_of_selected(char*** in_force, char*** of_objects) {
  const LX_Pick_Info& info = LX_Pick_State_Of_Scene()->info;
  const bool polygons = info.type == Lt_POLYGON;
  std::vector<std::string> surfaces, objects, object_surfaces;
  gathered_surfaces = &surfaces;
  gathered_objects = &objects;
  for (LX_Pick_Element* e = info.pick_list; e; e = e->next) {
    // Taken from the element itself, so the object is gathered even when the leaf is not found
    // among the instances.
    if (e->object_name && e->picked) add_unique(&objects, e->object_name);
    Comm_Type* leaf = e->leaf_name ? lookup_name(&curr_scene->instances, e->leaf_name) : nullptr;
    // Either mark is enough: an unpicked element still counts while its instance carries the flag.
    if (!leaf || !(e->picked || LX_Instance_Of(leaf)->picked)) continue;
    Lx_Walk_Tree(nullptr, 0, 0, subtree_callback, Lt_SUBSET, e->leaf_name, Lt_CMDEND);
  }
  // Both point to local vectors, so they must not outlast this call.
  gathered_surfaces = gathered_objects = nullptr;

  for (const std::string& name : objects) {
    Comm_Type* object = lookup_name(&curr_scene->objects, name.c_str());
    if (!object) continue;
    // A shortcut past runs of the same surface; add_unique is what rules out duplicates.
    const Surface_Type* last = nullptr;
    for (LX_Prim_Node* p = LX_Object_Of(object)->primitives; p; p = p->next) {
      if (p->kind == LX_PRIM_SURFACE) {
        const auto* s = static_cast<const Surface_Type*>(p->data);
        if (s && s != last && !is_marker(s)) add_unique(&object_surfaces, s->name);
        last = s;
        continue;
      }
      if (p->kind != LX_PRIM_INDEXEDPOLYGONS || !p->data) continue;
      const auto* m = static_cast<const LX_IndexedPolygons_Struct*>(p->data);
      // In polygon mode a mesh without a selection array has no selected polygon to look at.
      if (!m->surfaces || m->polygons <= 0 || (polygons && !m->selection)) continue;
      const Surface_Type* current = nullptr;
      const Surface_Type* considered = nullptr;
      for (std::int32_t k = 0; k < m->polygons; ++k) {
        // A null entry means the surface of the polygon before it, so this must run for unselected
        // polygons too. With surfaces A, null, B, null and the second and fourth polygons
        // selected, the result is A and B, though both of their own entries are null.
        if (m->surfaces[k]) current = m->surfaces[k];
        if (polygons && !m->selection[k]) continue;
        if (current && current != considered && !is_marker(current)) add_unique(&object_surfaces, current->name);
        considered = current;
      }
    }
  }
  *in_force = to_array(surfaces);
  *of_objects = to_array(object_surfaces);
}
