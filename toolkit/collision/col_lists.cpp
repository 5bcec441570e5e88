// Collision records of the scene's instance occurrences and the lists that
// hold them: the fixed (unpicked) list and the named moving (picked) sets.
// A record is found by its instance node through an index, then by its
// path, so that building or refreshing the records of a large scene stays
// linear.
#include "toolkit/collision/col_lists.h"

#include <cstring>
#include <unordered_map>

#include "toolkit/collision/col_aabox.h"
#include "toolkit/collision/col_slidingbox.h"
#include "toolkit/collision/collision_services.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/walk.h"

LX_Col_Instance_List* picked_list = nullptr;
LX_Col_Instance_List unpicked_list = {{}, nullptr, nullptr};
LX_Col_Object* object_list = nullptr;

namespace {

// Records by every instance node on their paths (an instance occurring
// several times has several), and collision objects by master object
// (null: no triangles).
std::unordered_multimap<Comm_Type*, LX_Col_Instance*> records_of_node;

void index_add(LX_Col_Instance* r) {
  for (Comm_Type* n : r->name)
    if (n) records_of_node.emplace(n, r);
}

void index_remove(LX_Col_Instance* r) {
  for (Comm_Type* n : r->name) {
    if (!n) continue;
    auto [first, last] = records_of_node.equal_range(n);
    for (auto it = first; it != last; ++it)
      if (it->second == r) {
        records_of_node.erase(it);
        break;
      }
  }
}
std::unordered_map<Comm_Type*, LX_Col_Object*> objects_of_node;

// The sub-tree the running walk works on: null for the whole scene.
Comm_Type* searching_node = nullptr;

bool in_searched_subtree(Comm_Type** stack, int depth) {
  if (!searching_node) return true;
  for (int d = depth; d >= 1; --d)
    if (stack[d] == searching_node) return true;
  return false;
}

LX_Col_Instance* find_record(const std::vector<Comm_Type*>& name, LX_Col_Instance_List* only_in = nullptr) {
  auto [first, last] = records_of_node.equal_range(name.empty() ? nullptr : name[0]);
  for (auto it = first; it != last; ++it)
    if (same_name(it->second->name, name)) {
      if (!only_in) return it->second;
      for (LX_Col_Instance* r = only_in->head; r; r = r->next)
        if (r == it->second) return r;
      return nullptr;
    }
  return nullptr;
}

void unlink_record(LX_Col_Instance_List* list, LX_Col_Instance* record) {
  for (LX_Col_Instance** link = &list->head; *link; link = &(*link)->next)
    if (*link == record) {
      *link = record->next;
      record->next = nullptr;
      return;
    }
}

void push_record(LX_Col_Instance_List* list, LX_Col_Instance* record) {
  record->next = list->head;
  list->head = record;
}

// One primitive as a triangle mesh in the object's coordinates, or null.
LX_IndexedPolygons_Struct* Col_Create_Triangulated_Mesh(LX_Prim_Node* prim) {
  if (prim->kind == LX_PRIM_SURFACE) return nullptr;
  LX_CollectPolygonData_VertexOptions options;
  LX_CollectPolygonData_VertexOptionsInit(&options);
  options.triangulate_all = 1;
  options.triangulate_concave = 0;
  options.split_above_four = 0;
  // The primitive's own matrix places it in its object.
  options.coordinate_space = prim->matrix ? 1 : 0;
  LX_CollectPolygonData_Struct record;
  LX_CollectPolygonData_Init(&record);
  record.wanted = 0;
  record.matrix = prim->matrix;
  LX_IndexedPolygons_Struct* mesh = nullptr;
  if (prim->kind == LX_PRIM_INDEXEDPOLYGONS) {
    std::int16_t handed = 0;
    if (CheckIPforPossibleDirectExport(prim, &mesh, &record, &options, nullptr, 0, 1, 0, 0, 0, &handed)) {
      LX_CollectPolygonData_Cleanup();
      return nullptr;
    }
    if (handed) return mesh;
    mesh = nullptr;
  }
  Do_SendPolygonData(prim, LX_CollectPolygonData_Callback, &record, &options, nullptr, 0, 1, 1);
  const int failed = LX_CollectPolygonData_Convert(&record, &mesh, 0, 1, 0, 0);
  LX_CollectPolygonData_Cleanup();
  if (failed && mesh) {
    LX_Free_IndexedPolygons_Record(mesh);
    mesh = nullptr;
  }
  return mesh;
}

// Appends the triangles of one mesh (outer contours fanned; holes, which a
// triangulated mesh does not have, left out) to the object.
void add_triangles(LX_Col_Object* o, const LX_IndexedPolygons_Struct* mesh) {
  const std::int32_t base = static_cast<std::int32_t>(o->vertices.size() / 3);
  const std::int32_t count = mesh->vertices.count;
  for (std::int32_t v = 0; v < count; ++v)
    for (int a = 0; a < 3; ++a) o->vertices.push_back(mesh->vertices.values[v][a]);
  const std::int32_t* e = mesh->vertices.indices;
  for (std::int32_t p = 0; p < mesh->polygons; e += mesh->vertices_per_polygon[p], ++p) {
    std::int32_t n = 0;
    while (n < mesh->vertices_per_polygon[p] && e[n] != LX_IP_HOLE) ++n;
    bool valid = true;
    for (std::int32_t k = 0; k < n; ++k) valid = valid && e[k] >= 1 && e[k] <= count;
    if (!valid) continue;
    for (std::int32_t k = 1; k + 1 < n; ++k) {
      o->triangles.push_back(base + e[0] - 1);
      o->triangles.push_back(base + e[k] - 1);
      o->triangles.push_back(base + e[k + 1] - 1);
    }
  }
}

// The collision object of a master object, built on first use; null when
// it yields no triangle (no primitives, or only lines).
LX_Col_Object* Col_Get_Instance_Object(Comm_Type* master) {
  if (auto it = objects_of_node.find(master); it != objects_of_node.end()) return it->second;
  LX_Col_Object* o = nullptr;
  if (LX_Object_Of(master)->primitives) {
    o = new LX_Col_Object{master, 0, 0, {}, {}, 0, nullptr};
    for (LX_Prim_Node* prim = LX_Object_Of(master)->primitives; prim; prim = prim->next) {
      LX_IndexedPolygons_Struct* mesh = Col_Create_Triangulated_Mesh(prim);
      if (!mesh) continue;
      if (LX_Combine_Coordinates_FrontEnd(&mesh, Lt_VERTEX, 0.0f) < 0) {
        Lx_Report_Error(LX_RECOVERABLE, "COL_MERGE_VERTEX_FAILURE", "Col_Get_Instance_Object", master->name);
      } else if (mesh) {
        add_triangles(o, mesh);
      }
      if (mesh) LX_Free_IndexedPolygons_Record(mesh);
    }
    o->vertex_count = static_cast<std::int32_t>(o->vertices.size() / 3);
    o->triangle_count = static_cast<std::int32_t>(o->triangles.size() / 3);
    if (o->triangle_count == 0) {
      delete o;
      o = nullptr;
    } else {
      o->next = object_list;
      object_list = o;
    }
  }
  objects_of_node[master] = o;
  return o;
}

void Col_Delete_Object(LX_Col_Object* o) {
  if (--o->use_count > 0) return;
  for (LX_Col_Object** link = &object_list; *link; link = &(*link)->next)
    if (*link == o) {
      *link = o->next;
      break;
    }
  objects_of_node.erase(o->object);
  delete o;
}

Comm_Type* master_with_triangles(Comm_Type* node) {
  if (node->state == -1) return nullptr;
  Comm_Type* master = LX_Master_Of(node);
  if (!master || !LX_Object_Of(master)->primitives) return nullptr;
  return master;
}

void Col_Add_Unpicked_Instance_List_Call_Back(LX_Walk_State*, Comm_Type** stack, std::int16_t depth, LdMatrix* matrix,
                                              LdMatrix*) {
  if (!in_searched_subtree(stack, depth)) return;
  Comm_Type* master = master_with_triangles(stack[depth]);
  if (!master) return;
  std::vector<Comm_Type*> name = LX_Col_Det_Create_Unique_Instance_Name(stack, depth);
  if (LX_Col_Instance* r = find_record(name)) {
    r->matrix = *matrix;
    InvertMatrix(&r->matrix, &r->inverse);
    Col_Apply_Aabox_Transformations(r->bounds, &r->matrix);
    if (r->slidingbox) Col_Refresh_Slidingbox(r->slidingbox);
    return;
  }
  LX_Col_Object* object = Col_Get_Instance_Object(master);
  if (!object) return;
  object->use_count += 1;
  auto* r = new LX_Col_Instance{};
  r->name = std::move(name);
  r->object = object;
  r->node = stack[depth];
  r->matrix = *matrix;
  InvertMatrix(&r->matrix, &r->inverse);
  Col_Generate_Aabox(object, &r->matrix, &r->bounds);
  if (Lv_Col_Settings.algorithm == 1) Col_Generate_Slidingbox_From_Aabox(r->bounds, &r->slidingbox, r);
  push_record(&unpicked_list, r);
  index_add(r);
}

void Col_Add_Picked_Instance_List_Call_Back(LX_Walk_State*, Comm_Type** stack, std::int16_t depth, LdMatrix*,
                                            LdMatrix*) {
  if (!in_searched_subtree(stack, depth)) return;
  Comm_Type* master = master_with_triangles(stack[depth]);
  if (!master) return;
  // An object that yields no triangle has no records to pick.
  if (auto it = objects_of_node.find(master); it != objects_of_node.end() && !it->second) return;
  LX_Col_Instance* r = find_record(LX_Col_Det_Create_Unique_Instance_Name(stack, depth), &unpicked_list);
  if (!r) {
    Lx_Report_Error(LX_RECOVERABLE, "COL_UNABLE_TO_PICK_INSTANCE", "Col_Add_Picked_Instance_List_Call_Back()",
                    stack[depth]->name);
    return;
  }
  unlink_record(&unpicked_list, r);
  push_record(picked_list, r);
}

void Col_Delete_Instance_Call_Back(LX_Walk_State*, Comm_Type** stack, std::int16_t depth, LdMatrix*, LdMatrix*) {
  if (!in_searched_subtree(stack, depth) || !master_with_triangles(stack[depth])) return;
  if (LX_Col_Instance* r = find_record(LX_Col_Det_Create_Unique_Instance_Name(stack, depth), &unpicked_list))
    Col_Delete_Instance(r);
}

// Walks the current scene with the callback over the sub-trees of the
// named instance (every occurrence), or over everything for null.
void walk_scene(Comm_Type* subtree, LX_Walk_Callback callback) {
  if (!curr_scene || !curr_scene->world) return;
  searching_node = subtree;
  LX_Walk_State* state = nullptr;
  setup_walk_tree(&state);
  walk_tree(state, 1, curr_scene->world, 0, nullptr, 0, callback);
  finish_walk_tree(&state);
  searching_node = nullptr;
}

void drop_record(LX_Col_Instance* record) {
  Col_Delete_All_Instance_Collision(record);
  Col_Delete_Slidingbox(record->slidingbox);
  Col_Delete_Aabox(record->bounds);
  index_remove(record);
  Col_Delete_Object(record->object);
  delete record;
}

}  // namespace

std::vector<Comm_Type*> LX_Col_Det_Create_Unique_Instance_Name(Comm_Type** stack, int depth) {
  std::vector<Comm_Type*> name;
  name.reserve(static_cast<std::size_t>(depth > 0 ? depth + 1 : 1));
  for (int d = depth; d >= 1; --d) name.push_back(stack[d]);
  name.push_back(nullptr);
  return name;
}

int same_name(const std::vector<Comm_Type*>& a, const std::vector<Comm_Type*>& b) { return a == b ? 1 : 0; }

int LX_Col_Det_Move_Instance_In_Hierarchy(Comm_Type** old_stack, int old_depth, Comm_Type** new_stack,
                                          int new_depth) {
  LX_Col_Instance* r = find_record(LX_Col_Det_Create_Unique_Instance_Name(old_stack, old_depth));
  if (!r) return 0;
  index_remove(r);
  r->name = LX_Col_Det_Create_Unique_Instance_Name(new_stack, new_depth);
  r->node = r->name[0];
  index_add(r);
  return 1;
}

void Col_Add_Collision_Node(const LX_Col_Contact* contact) {
  if (!contact->first || !contact->second) return;
  auto* copy = new LX_Col_Contact(*contact);
  copy->first->contacts = new LX_Col_Contact_Node{copy, copy->first->contacts};
  copy->second->contacts = new LX_Col_Contact_Node{copy, copy->second->contacts};
}

void Col_Delete_All_Instance_Collision(LX_Col_Instance* record) {
  LX_Col_Contact_Node* node = record->contacts;
  while (node) {
    LX_Col_Contact* c = node->contact;
    LX_Col_Instance* other = c->second == record ? c->first : c->second;
    if (other && other != record) {
      for (LX_Col_Contact_Node** link = &other->contacts; *link; link = &(*link)->next)
        if ((*link)->contact == c) {
          LX_Col_Contact_Node* gone = *link;
          *link = gone->next;
          delete gone;
          break;
        }
    }
    LX_Col_Contact_Node* next = node->next;
    delete c;
    delete node;
    node = next;
  }
  record->contacts = nullptr;
}

void Col_Delete_Instance(LX_Col_Instance* record) {
  if (!record) return;
  unlink_record(&unpicked_list, record);
  drop_record(record);
}

bool Col_Records_Exist() { return !records_of_node.empty(); }

void Col_Forget_Instance_Node(Comm_Type* node) {
  // Every record whose path passes through the node goes.
  std::vector<LX_Col_Instance*> doomed;
  auto [first, last] = records_of_node.equal_range(node);
  for (auto it = first; it != last; ++it) doomed.push_back(it->second);
  for (LX_Col_Instance* r : doomed) {
    unlink_record(&unpicked_list, r);
    for (LX_Col_Instance_List* l = picked_list; l; l = l->next) unlink_record(l, r);
    drop_record(r);
  }
}

LX_Col_Instance_List* Col_Instance_List_Find_List_Name(const char* name, LX_Col_Instance_List* first) {
  for (LX_Col_Instance_List* l = first; l; l = l->next)
    if (name && l->name == name) return l;
  return nullptr;
}

void Col_Recalculate_Overlap_Stepping_Distance() {
  Col_Reset_Smallest_Width();
  for (LX_Col_Instance* r = unpicked_list.head; r; r = r->next) Col_Find_Smallest_Width_So_Far(r->bounds);
  for (LX_Col_Instance_List* l = picked_list; l; l = l->next)
    for (LX_Col_Instance* r = l->head; r; r = r->next) Col_Find_Smallest_Width_So_Far(r->bounds);
}

// --- the calls of the API -----------------------------------------------------

void LX_Col_Det_Update_Instance_List(const char* instance) {
  Comm_Type* node = nullptr;
  if (instance && !(node = find_instance(instance))) return;
  LX_Col_Det_Ensure_Initialized();
  // Objects found without triangles are looked at again: they may have
  // been given some since.
  std::erase_if(objects_of_node, [](const auto& entry) { return entry.second == nullptr; });
  walk_scene(node, Col_Add_Unpicked_Instance_List_Call_Back);
  if (!Lv_Col_Settings.user_step_size) LX_Col_Det_Follow_Minimum_Width();
}

void LX_Col_Det_Add_Selected_Instance(const char* instance) {
  if (!instance || Col_Instance_List_Find_List_Name(instance, picked_list)) return;
  Comm_Type* node = find_instance(instance);
  if (!node) return;
  picked_list = new LX_Col_Instance_List{node->name, nullptr, picked_list};
  walk_scene(node, Col_Add_Picked_Instance_List_Call_Back);
}

int LX_Col_Det_Remove_Selected_Instance(const char* name) {
  LX_Col_Instance_List** link = &picked_list;
  while (*link && !(name && (*link)->name == name)) link = &(*link)->next;
  if (!*link) return 0;
  LX_Col_Instance_List* list = *link;
  *link = list->next;
  while (LX_Col_Instance* r = list->head) {
    list->head = r->next;
    push_record(&unpicked_list, r);
  }
  delete list;
  return 1;
}

void LX_Col_Det_Destroy_Selected_Instance_List() {
  while (picked_list) {
    const std::string name = picked_list->name;
    LX_Col_Det_Remove_Selected_Instance(name.c_str());
  }
}

void LX_Col_Det_Delete_Instance_List(const char* instance) {
  if (instance) {
    Comm_Type* node = find_instance(instance);
    if (!node) return;
    walk_scene(node, Col_Delete_Instance_Call_Back);
  } else {
    // Every fixed record of the scene: one pass instead of a walk.
    while (LX_Col_Instance* r = unpicked_list.head) {
      unpicked_list.head = r->next;
      drop_record(r);
    }
  }
  if (!Lv_Col_Settings.user_step_size) Col_Recalculate_Overlap_Stepping_Distance();
}

void LX_Col_Det_Apply_Transformations_To_Selected() {
  for (LX_Col_Instance_List* l = picked_list; l; l = l->next)
    for (LX_Col_Instance* r = l->head; r; r = r->next) {
      Col_Apply_Aabox_Transformations(r->bounds, &r->matrix);
      if (r->slidingbox) Col_Refresh_Slidingbox(r->slidingbox);
    }
}

void Col_Forget_All_Records() {
  // Records are dropped without a walk: the scene they came from may be
  // gone already.
  LX_Col_Det_Destroy_Selected_Instance_List();
  while (LX_Col_Instance* r = unpicked_list.head) {
    unpicked_list.head = r->next;
    drop_record(r);
  }
  // What is left are the objects found without triangles.
  objects_of_node.clear();
}
