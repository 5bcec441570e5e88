// Collision records of the scene's instance occurrences and the lists that
// hold them: the fixed (unpicked) list and the named moving (picked) sets.
// A record is found by its instance node through an index, then by its
// path, so that building or refreshing the records of a large scene stays
// linear.
#include "toolkit/collision/col_lists.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/collision/col_aabox.h"
#include "toolkit/collision/col_object.h"
#include "toolkit/collision/col_slidingbox.h"
#include "toolkit/collision/collision_services.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/walk.h"

LX_Col_Instance_List* picked_list = nullptr;
LX_Col_Instance_List unpicked_list = {{}, nullptr, nullptr};

namespace {

// Records by every instance node on their paths (an instance occurring
// several times has several).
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

// The master objects whose collision objects the running update has
// compared with their primitives, and whether it rebuilt any.
std::unordered_set<Comm_Type*> checked_masters;
bool rebuilt_any = false;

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

Comm_Type* master_of(Comm_Type* node) { return node->state == -1 ? nullptr : LX_Master_Of(node); }

Comm_Type* master_with_triangles(Comm_Type* node) {
  Comm_Type* master = master_of(node);
  if (!master || !LX_Object_Of(master)->primitives) return nullptr;
  return master;
}

void drop_record(LX_Col_Instance* record);

// Takes the record out of every list and drops it.
void forget_record(LX_Col_Instance* record) {
  unlink_record(&unpicked_list, record);
  for (LX_Col_Instance_List* l = picked_list; l; l = l->next) unlink_record(l, record);
  drop_record(record);
}

// Every record of the collision object, in whichever list it is.
std::vector<LX_Col_Instance*> records_of_object(const LX_Col_Object* object) {
  std::vector<LX_Col_Instance*> out;
  for (LX_Col_Instance* r = unpicked_list.head; r; r = r->next)
    if (r->object == object) out.push_back(r);
  for (LX_Col_Instance_List* l = picked_list; l; l = l->next)
    for (LX_Col_Instance* r = l->head; r; r = r->next)
      if (r->object == object) out.push_back(r);
  return out;
}

// Once per update and master object: when its primitives changed since its
// collision object was made, every record of the object takes the new
// triangles (wherever it is, so that no tree is left over triangles it was
// not built for), and its contacts, between old triangles, go. An object
// left without triangles takes its records with it.
void refresh_object_of(Comm_Type* master) {
  if (!checked_masters.insert(master).second) return;
  LX_Col_Object* object = Col_Find_Instance_Object(master);
  if (!object || !Col_Rebuild_If_Changed(object)) return;
  rebuilt_any = true;
  const bool none = object->triangle_count == 0;
  for (LX_Col_Instance* r : records_of_object(object)) {
    if (none) {
      forget_record(r);  // the last one takes the object
      continue;
    }
    Col_Delete_All_Instance_Collision(r);
    Col_Generate_Aabox(object, &r->matrix, &r->bounds);
    if (r->slidingbox) Col_Refresh_Slidingbox(r->slidingbox);
  }
}

void Col_Add_Unpicked_Instance_List_Call_Back(LX_Walk_State*, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                                              LdMatrix*) {
  if (!in_searched_subtree(stack, depth)) return;
  if (Comm_Type* master = master_of(stack[depth])) refresh_object_of(master);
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

void Col_Add_Picked_Instance_List_Call_Back(LX_Walk_State*, Comm_Type** stack, std::int32_t depth, LdMatrix*,
                                            LdMatrix*) {
  if (!in_searched_subtree(stack, depth)) return;
  Comm_Type* master = master_with_triangles(stack[depth]);
  if (!master) return;
  // An object that yields no triangle has no records to pick.
  if (Col_Object_Without_Triangles(master)) return;
  LX_Col_Instance* r = find_record(LX_Col_Det_Create_Unique_Instance_Name(stack, depth), &unpicked_list);
  if (!r) {
    Lx_Report_Error(LX_RECOVERABLE, "COL_UNABLE_TO_PICK_INSTANCE", "Col_Add_Picked_Instance_List_Call_Back()",
                    stack[depth]->name);
    return;
  }
  unlink_record(&unpicked_list, r);
  push_record(picked_list, r);
}

void Col_Delete_Instance_Call_Back(LX_Walk_State*, Comm_Type** stack, std::int32_t depth, LdMatrix*, LdMatrix*) {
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
  const LX_Walk_Finisher finisher{state};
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
  for (LX_Col_Instance* r : doomed) forget_record(r);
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
  Col_Forget_Objects_Without_Triangles();
  checked_masters.clear();
  rebuilt_any = false;
  walk_scene(node, Col_Add_Unpicked_Instance_List_Call_Back);
  checked_masters.clear();
  if (Lv_Col_Settings.user_step_size) return;
  // Widths only narrow as trees are built: a rebuilt object's old ones
  // may be gone.
  if (rebuilt_any) Col_Recalculate_Overlap_Stepping_Distance();
  LX_Col_Det_Follow_Minimum_Width();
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
  Col_Forget_All_Objects();
}
