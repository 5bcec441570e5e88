// Child-link lists. A child that has a master object goes, among the links
// ahead of the first child without geometry (no master, or a master without
// primitives), before the first whose name is not smaller than its own;
// other children are appended. Long lists keep that leading run in a name
// map, so attaching many children costs log n each instead of a list walk;
// the map is rebuilt whenever something it relies on may have changed.
#include "toolkit/scene/child_list.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "toolkit/runtime/memory.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

struct LX_Child_Index {
  std::uint32_t generation = 0;  // scene generation the map was built at
  bool valid = false;            // the leading run is in name order and mapped
  Comm_Type* first_plain = nullptr;
  std::map<std::string, Comm_Type*, std::less<>> names;  // links of the leading run
};

namespace {

// Below this many links the plain list walk is cheaper than a map.
constexpr int kIndexThreshold = 32;

Comm_Type* child_of(const Comm_Type* link) { return static_cast<Comm_Type*>(link->payload); }

// No geometry: no master object, or a master without primitives.
bool is_plain(const Comm_Type* child) {
  const Comm_Type* master = LX_Master_Of(child);
  return !master || !LX_Object_Of(master)->primitives;
}

const char* name_of(const Comm_Type* link) {
  const char* n = child_of(link)->name;
  return n ? n : "";
}

void insert_before(Comm_Type* parent, Comm_Type* link, Comm_Type* before) {
  if (!before) {
    link->prev = parent->child_tail;
    link->next = nullptr;
    if (parent->child_tail)
      parent->child_tail->next = link;
    else
      parent->children = link;
    parent->child_tail = link;
    return;
  }
  link->next = before;
  link->prev = before->prev;
  if (before->prev)
    before->prev->next = link;
  else
    parent->children = link;
  before->prev = link;
}

// The parent's map, rebuilt when stale; null when the leading run is not in
// name order (the caller then walks the list).
LX_Child_Index* usable_index(Comm_Type* parent) {
  LX_Child_Index* idx = parent->child_index;
  if (!idx) idx = parent->child_index = new LX_Child_Index;
  const std::uint32_t generation = curr_scene->hierarchy_generation;
  if (idx->valid && idx->generation == generation) return idx;
  idx->names.clear();
  idx->first_plain = nullptr;
  idx->generation = generation;
  idx->valid = false;
  const char* previous = nullptr;
  for (Comm_Type* l = parent->children; l; l = l->next) {
    if (is_plain(child_of(l))) {
      idx->first_plain = l;
      break;
    }
    const char* name = name_of(l);
    if (previous && std::strcmp(previous, name) >= 0) {
      idx->names.clear();
      return nullptr;
    }
    idx->names.emplace_hint(idx->names.end(), name, l);
    previous = name;
  }
  idx->valid = true;
  return idx;
}

void invalidate(Comm_Type* parent) {
  if (parent->child_index) parent->child_index->valid = false;
}

}  // namespace

int LX_Child_Count(const Comm_Type* parent) { return parent->child_count; }

Comm_Type* LX_Child_Link_Insert(Comm_Type* parent, Comm_Type* child) {
  auto* link = static_cast<Comm_Type*>(LX_Alloc_Mem("attach_child()", 1, 0, sizeof(Comm_Type)));
  link->payload = child;
  link->owner = parent;
  child->parent_link = link;
  const bool had_links = parent->children != nullptr;
  const char* name = child->name ? child->name : "";
  ++parent->child_count;

  if (!had_links || !LX_Master_Of(child)) {
    insert_before(parent, link, nullptr);
    LX_Child_Index* idx = parent->child_index;
    if (idx && idx->valid) {
      if (!had_links) {
        idx->valid = false;
      } else if (!idx->first_plain) {
        idx->first_plain = link;
      }
    }
    return link;
  }

  if (parent->child_count > kIndexThreshold) {
    if (LX_Child_Index* idx = usable_index(parent)) {
      auto it = idx->names.lower_bound(name);
      insert_before(parent, link, it != idx->names.end() ? it->second : idx->first_plain);
      if (is_plain(child)) {
        // It is now the first child without geometry: the run ends here.
        idx->names.erase(it, idx->names.end());
        idx->first_plain = link;
      } else {
        idx->names.emplace_hint(it, name, link);
      }
      return link;
    }
  }

  Comm_Type* first_plain = nullptr;
  for (Comm_Type* l = parent->children; l; l = l->next)
    if (is_plain(child_of(l))) {
      first_plain = l;
      break;
    }
  Comm_Type* before = first_plain;
  for (Comm_Type* l = parent->children; l && l != first_plain; l = l->next)
    if (std::strcmp(name_of(l), name) >= 0) {
      before = l;
      break;
    }
  insert_before(parent, link, before);
  invalidate(parent);
  return link;
}

void LX_Child_Link_Remove(Comm_Type* parent, Comm_Type* link) {
  Comm_Type* next = link->next;
  if (link->prev)
    link->prev->next = link->next;
  else
    parent->children = link->next;
  if (link->next)
    link->next->prev = link->prev;
  else
    parent->child_tail = link->prev;
  --parent->child_count;

  LX_Child_Index* idx = parent->child_index;
  if (idx && idx->valid) {
    if (idx->generation != curr_scene->hierarchy_generation) {
      idx->valid = false;
    } else if (link == idx->first_plain) {
      // The run now reaches to the next child without geometry.
      Comm_Type* l = next;
      for (; l && !is_plain(child_of(l)); l = l->next) {
        const char* name = name_of(l);
        if (!idx->names.empty() && idx->names.rbegin()->first.compare(name) >= 0) {
          idx->valid = false;
          break;
        }
        idx->names.emplace_hint(idx->names.end(), name, l);
      }
      idx->first_plain = l;
    } else {
      auto it = idx->names.find(name_of(link));
      if (it != idx->names.end() && it->second == link) idx->names.erase(it);
    }
  }
  Comm_Type* child = child_of(link);
  if (child && child->parent_link == link) child->parent_link = nullptr;
  std::free(link);
}

void LX_Child_Index_Free(Comm_Type* parent) {
  delete parent->child_index;
  parent->child_index = nullptr;
}
