// The pick list of a scene: elements for selected paths with their picked,
// reason, new and changed marks; the temporary list of the paths one pick
// hit and its merge into the pick list by the select and hierarchy modes;
// unselecting everything; and the hooks the scene database calls when
// instances go, are renamed or move.
#include <algorithm>
#include <cstring>
#include <set>

#include "toolkit/raytrace/pick_state.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Keeps the selection in two records that have to agree: the picked flag on instance nodes and the
// elements of the pick list. Elements own copies of names and hold no node pointers, so nodes are
// looked up again by name when needed. In an instance pick, paths go through
// Add_Temp_Pick_List_Entry, and lx_pick_merge_temp_list then turns them into picked or unpicked
// elements. Unpicked elements stay listed, with a reason, until lx_pick_cleanup frees them at the
// start of a later pick. Polygon picks add their element directly and keep the selection itself in
// the bytes of the meshes.
char* copy_text(const char* text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text) + 1;
  char* out = new char[n];
  std::memcpy(out, text, n);
  return out;
}

// The element must be out of the list, or about to lose its list, before this. names[0] is null,
// which delete[] accepts.
void free_element(LX_Pick_Element* e) {
  for (int i = 0; i <= e->depth; ++i) delete[] e->names[i];
  delete[] e->names;
  delete[] e->kinds;
  delete[] e->leaf_name;
  delete[] e->object_name;
  delete e;
}

void set_defaults(LX_Pick_Info* info) {
  info->picked_changed = info->unpicked_changed = 0;
  info->picked_count = info->unpicked_count = 0;
  info->pick_list = nullptr;
  info->type = Lt_INSTANCE;
  info->method = nullptr;
  info->select_mode = Lt_TOGGLE;
  info->hierarchy_mode = Lt_TREE;
  info->multiselect = 0;
  info->all_inside = 1;
}

// A null or unknown name gives null, so callers can pass leaf_name unchecked.
Comm_Type* instance_named(const char* name) { return name ? lookup_name(&curr_scene->instances, name) : nullptr; }

void set_instance_picked(const char* name, std::int16_t value) {
  if (Comm_Type* n = instance_named(name)) LX_Instance_Of(n)->picked = value;
}

// Object nodes carry no instance data, so this is tested before LX_Instance_Of or LX_Master_Of is
// applied to a node of a path.
bool is_object(const Comm_Type* n) { return n->state == -1; }

// Whether target lies in the sub-tree of root (root included): through
// instance children and the children of master objects.
bool in_subtree(Comm_Type* root, const Comm_Type* target) {
  // A depth-first search with its own stack. It compares nodes, not paths, so a node below a
  // shared master object counts as inside every instance of that object.
  if (!root || !target) return false;
  std::vector<Comm_Type*> stack = {root};
  std::set<Comm_Type*> seen;
  while (!stack.empty()) {
    Comm_Type* n = stack.back();
    stack.pop_back();
    if (n == target) return true;
    // An object shared by many instances is expanded once, and a cycle cannot keep the loop
    // running.
    if (!seen.insert(n).second) continue;
    for (Comm_Type* l = n->children; l; l = l->next) stack.push_back(static_cast<Comm_Type*>(l->payload));
    if (!is_object(n))
      if (Comm_Type* master = LX_Master_Of(n)) stack.push_back(master);
  }
  return false;
}

// The element standing for exactly this path, by names.
LX_Pick_Element* element_of(const LX_Pick_Path& path, int depth) {
  for (LX_Pick_Element* e = curr_scene->picking->info.pick_list; e; e = e->next) {
    // Paths of different depth cannot match, and this also keeps the name loop inside the
    // element's arrays.
    if (e->depth != depth) continue;
    bool same = true;
    for (int i = 1; i <= depth && same; ++i) same = path[i]->name && std::strcmp(e->names[i], path[i]->name) == 0;
    if (same) return e;
  }
  return nullptr;
}

void append(LX_Pick_Element* e) {
  // Walks the links themselves, so an empty list needs no special case and the list stays oldest
  // first.
  LX_Pick_Element** link = &curr_scene->picking->info.pick_list;
  while (*link) link = &(*link)->next;
  *link = e;
}

}  // namespace

LX_Pick_State* LX_Pick_State_Of_Scene() {
  if (!curr_scene->picking) {
    curr_scene->picking = new LX_Pick_State{};
    set_defaults(&curr_scene->picking->info);
  }
  return curr_scene->picking;
}

void LX_Init_Picking() {
  LX_Pick_State* s = LX_Pick_State_Of_Scene();
  set_defaults(&s->info);
  s->temp.clear();
}

void LX_Reset_Picking() {
  if (!curr_scene || !curr_scene->picking) return;
  // Done while the meshes and the list are still reachable: it clears the instance flags and frees
  // the selection bytes, which the elements do not own.
  lx_pick_unselect_all(true);
  LX_Pick_Element* e = curr_scene->picking->info.pick_list;
  while (e) {
    LX_Pick_Element* next = e->next;
    free_element(e);
    e = next;
  }
  delete curr_scene->picking;
  curr_scene->picking = nullptr;
}

bool lx_pick_object_has_selection(const Comm_Type* object) {
  if (!object || !is_object(object)) return false;
  for (LX_Prim_Node* p = LX_Object_Of(object)->primitives; p; p = p->next) {
    if (p->kind != LX_PRIM_INDEXEDPOLYGONS || !p->data) continue;
    const auto* m = static_cast<const LX_IndexedPolygons_Struct*>(p->data);
    // A mesh without a selection array has nothing selected.
    if (m->selection)
      for (std::int32_t i = 0; i < m->polygons; ++i)
        if (m->selection[i]) return true;
  }
  return false;
}

// Shortens a hit path by the hierarchy mode and stores it once. For a path of world, A, B, C,
// where C has a master and B has none, tree mode keeps up to A, branch mode up to B and leaf mode
// all of it.
void Add_Temp_Pick_List_Entry(Comm_Type** path, int depth) {
  LX_Pick_State* s = LX_Pick_State_Of_Scene();
  int n = depth;
  if (s->info.hierarchy_mode == Lt_TREE) {
    // Entry 2 is the node just below the world; a hit on the world itself stays at 1.
    if (n != 1) n = 2;
  } else if (s->info.hierarchy_mode == Lt_BRANCH) {
    while (n > 2) {
      // Climbs past object nodes and instances with a master, and stops at the nearest instance
      // without one, or at entry 2.
      if (!is_object(path[n]) && !LX_Master_Of(path[n])) break;
      --n;
    }
  }
  // Tree mode may have raised n above a shorter path, and the copy below would read past its end.
  if (n > depth) n = depth;
  // After shortening, many hits end in the same path. Nodes are compared from entry 1 on.
  for (const LX_Pick_Path& p : s->temp)
    if (static_cast<int>(p.size()) == n + 1 && std::equal(p.begin() + 1, p.end(), path + 1)) return;
  s->temp.emplace_back(path, path + n + 1);
}

LX_Pick_Element* Add_Instance_To_Pick_List(Comm_Type** path, int depth) {
  LX_Pick_State* s = LX_Pick_State_Of_Scene();
  const bool polygons = s->info.type == Lt_POLYGON;
  Comm_Type* leaf = path[depth];
  // In polygon mode the instance flag is left alone, as the selection lives in the mesh bytes.
  if (!polygons && !is_object(leaf)) LX_Instance_Of(leaf)->picked = 1;
  const LX_Pick_Path p(path, path + depth + 1);
  // An element found here is returned with its picked mark untouched; only a new one starts as
  // picked.
  LX_Pick_Element* e = element_of(p, depth);
  if (!e) {
    e = new LX_Pick_Element{};
    e->picked = 1;
    e->is_new = 1;
    e->depth = depth;
    // The parentheses null the entries, and entry 0 stays null for free_element.
    e->names = new char*[depth + 1]();
    e->kinds = new LdToken[depth + 1]();
    for (int i = 1; i <= depth; ++i) {
      e->names[i] = copy_text(path[i]->name);
      e->kinds[i] = is_object(path[i]) ? Lt_OBJECT : Lt_INSTANCE;
    }
    // A separate copy from names[depth], so both must be freed and both renamed.
    e->leaf_name = copy_text(leaf->name);
    if (!is_object(leaf))
      if (Comm_Type* master = LX_Master_Of(leaf)) e->object_name = copy_text(master->name);
    append(e);
  }
  if (polygons) e->changed = 1;
  return e;
}

// Clears the flags of all instances and the bytes of all meshes in the scene, not only those the
// pick list names. free_bytes chooses between releasing the byte arrays and zeroing them in place.
void lx_pick_unselect_all(bool free_bytes) {
  if (!curr_scene) return;
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next)
    if (n->payload) LX_Instance_Of(n)->picked = 0;
  for (Comm_Type* o = curr_scene->objects.head; o; o = o->next) {
    if (!o->payload) continue;
    for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next) {
      if (p->kind != LX_PRIM_INDEXEDPOLYGONS || !p->data) continue;
      auto* m = static_cast<LX_IndexedPolygons_Struct*>(p->data);
      if (!m->selection) continue;
      if (free_bytes) {
        Lx_Free_Memory(m->selection);
        // A null array means no selection to the other functions, so the freed pointer must not
        // stay.
        m->selection = nullptr;
      } else {
        std::memset(m->selection, 0, static_cast<std::size_t>(m->polygons));
      }
    }
  }
  if (!curr_scene->picking) return;
  for (LX_Pick_Element* e = curr_scene->picking->info.pick_list; e; e = e->next)
    if (e->picked) {
      // Elements already unpicked keep their earlier reason, as only picked ones get here.
      e->changed = 1;
      e->picked = 0;
      e->reason = 4;
    }
}

void lx_pick_cleanup() {
  LX_Pick_State* s = LX_Pick_State_Of_Scene();
  for (LX_Pick_Element** link = &s->info.pick_list; *link;) {
    LX_Pick_Element* e = *link;
    // From here on the two marks speak only of the pick about to run; the merge relies on this to
    // tell new elements from old.
    e->is_new = 0;
    e->changed = 0;
    Comm_Type* leaf = instance_named(e->leaf_name);
    // The test for a missing leaf comes first, since the attributes can be read only from a node
    // that was found.
    const bool gone = !leaf || (LX_Instance_Of(leaf)->attributes->flags & LX_ATTR_HIDDEN) ||
                      (e->object_name && !lookup_name(&curr_scene->objects, e->object_name));
    // An element whose leaf is an object pseudo-node keeps its object.
    const bool object_leaf = e->depth > 0 && e->kinds[e->depth] == Lt_OBJECT;
    // For an object leaf, gone says nothing, being worked out from the instance list; the object
    // list decides instead. After a removal link stays put, as it already leads to the following
    // element.
    if (!e->picked || (object_leaf ? !lookup_name(&curr_scene->objects, e->leaf_name) : gone)) {
      *link = e->next;
      free_element(e);
    } else {
      link = &e->next;
    }
  }
  s->temp.clear();
}

void lx_pick_merge_temp_list() {
  LX_Pick_State* s = LX_Pick_State_Of_Scene();
  LX_Pick_Info& info = s->info;
  std::vector<LX_Pick_Path>& temp = s->temp;
  // Of two nested paths the outer one stays. The list is read newest
  // first, as the paths were pushed.
  std::reverse(temp.begin(), temp.end());
  // Marks instead of erasing, so that indices hold during the pairwise comparison.
  std::vector<bool> dropped(temp.size(), false);
  for (std::size_t a = 0; a < temp.size(); ++a)
    for (std::size_t b = a + 1; b < temp.size() && !dropped[a]; ++b) {
      if (dropped[b]) continue;
      // Two paths that end at the same node also satisfy this test, as a sub-tree includes its
      // root; the more recent path is then dropped.
      if (in_subtree(temp[b].back(), temp[a].back())) dropped[a] = true;
      else if (in_subtree(temp[a].back(), temp[b].back())) dropped[b] = true;
    }
  const LdToken mode = info.select_mode;
  bool added = false;
  for (std::size_t t = 0; t < temp.size(); ++t) {
    if (dropped[t]) continue;
    LX_Pick_Path& T = temp[t];
    const int depth = static_cast<int>(T.size()) - 1;
    Comm_Type* leaf = T.back();
    bool found = false;
    for (LX_Pick_Element* e = info.pick_list; e; e = e->next) {
      // Unpicked elements are still in the list but no longer cover anything.
      if (!e->picked || !e->leaf_name) continue;
      bool exact = e->depth == depth && !is_object(leaf) && e->kinds[e->depth] != Lt_OBJECT;
      for (int i = 1; i <= depth && exact; ++i) exact = T[i]->name && std::strcmp(e->names[i], T[i]->name) == 0;
      Comm_Type* e_leaf = instance_named(e->leaf_name);
      // The very path is already picked. Select keeps it, while toggle and unselect both take it
      // out; found then stops toggle from adding it straight back.
      if (exact) {
        found = true;
        if (mode == Lt_SELECT) {
          if (info.method == Lt_BYSURFACENAME) e->changed = 1;
        } else {
          LX_Instance_Of(leaf)->picked = 0;
          e->picked = 0;
          e->reason = 2;
        }
      } else if (e_leaf && in_subtree(e_leaf, leaf)) {
        // The hit lies below a picked element. With A picked and B below it hit, select leaves A
        // as it is, unselect takes A out, and toggle takes A out and clears found so that B is
        // added in its place.
        found = true;
        if (mode != Lt_SELECT) {
          LX_Instance_Of(e_leaf)->picked = 0;
          e->picked = 0;
          e->reason = 0;
          if (mode == Lt_TOGGLE) {
            e->reason = 1;
            found = false;
          }
        }
      } else if (e_leaf && in_subtree(leaf, e_leaf)) {
        // The hit encloses a picked element, which gives way to it. found is not set, so select
        // and toggle go on to add the outer path.
        LX_Instance_Of(e_leaf)->picked = 0;
        e->picked = 0;
        e->reason = mode == Lt_UNSELECT ? 3 : 2;
      }
    }
    if (!found && mode != Lt_UNSELECT) {
      Add_Instance_To_Pick_List(T.data(), depth);
      added = true;
    }
  }
  // Without multiselect the older elements go only if something was added: toggling one off leaves
  // the rest picked. Lt_ALL and picks by surface name are exempt and may add to what is there.
  if (added && !info.multiselect &&
      (info.method == Lt_BYINSTANCENAME || info.method == Lt_BYRAYINTERSECT || info.method == Lt_BYWINDOW)) {
    for (LX_Pick_Element* e = info.pick_list; e; e = e->next)
      if (e->picked && !e->is_new) {
        e->picked = 0;
        e->reason = 6;
        set_instance_picked(e->leaf_name, 0);
      }
  }
}

// Removes all elements that end at this instance, as several paths may share a leaf. Elements that
// merely pass through it stay.
void DeletedInstance_From_Pick_List(const char* name) {
  if (!curr_scene || !curr_scene->picking || !name) return;
  for (LX_Pick_Element** link = &curr_scene->picking->info.pick_list; *link;) {
    LX_Pick_Element* e = *link;
    if (e->leaf_name && std::strcmp(e->leaf_name, name) == 0) {
      *link = e->next;
      free_element(e);
    } else {
      link = &e->next;
    }
  }
  // A nearest path or temporary entry never outlives its pick.
}

void LX_Rename_In_Pick_List(const char* old_name, const char* new_name) {
  if (!curr_scene || !curr_scene->picking || !old_name || !new_name) return;
  // Takes the pointer by reference, because the old text is freed and the element must hold the
  // new copy.
  auto rename = [&](char*& text) {
    if (text && std::strcmp(text, old_name) == 0) {
      delete[] text;
      text = copy_text(new_name);
    }
  };
  for (LX_Pick_Element* e = curr_scene->picking->info.pick_list; e; e = e->next) {
    // Elements are matched and looked up by name, so an old name left at any level would cut the
    // element off from its node.
    for (int i = 1; i <= e->depth; ++i) rename(e->names[i]);
    rename(e->leaf_name);
    rename(e->object_name);
  }
}

void Update_ReattachedInstance_Pick_State(Comm_Type* instance, std::int16_t, Comm_Type*, std::int16_t a,
                                          std::int16_t b) {
  // The reattach operation passes both conditions clear: a reattached
  // instance keeps its pick state and its elements their old paths.
  if (!curr_scene || !curr_scene->picking || !a || !b || !instance || is_object(instance)) return;
  LX_Pick_Info& info = curr_scene->picking->info;
  if (info.type != Lt_INSTANCE || !LX_Instance_Of(instance)->picked) return;
  // Matches on the last name of the path alone, so elements reaching the instance by different
  // paths are all unpicked, and the node's flag is cleared after them.
  for (LX_Pick_Element* e = info.pick_list; e; e = e->next)
    if (e->depth > 0 && e->kinds[e->depth] == Lt_INSTANCE && std::strcmp(e->names[e->depth], instance->name) == 0) {
      e->picked = 0;
      e->reason = 2;
    }
  LX_Instance_Of(instance)->picked = 0;
}
