// Attaching and detaching instances: the checks of attach_child (the world
// is no child, children hang only below empty objects and instances without
// object, no loops), detaching, and finding a child's parent and link.
#include <cstring>
#include <optional>
#include <unordered_set>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/child_list.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

namespace {

// True when an instance for which `hit` holds lies anywhere below child:
// its own links and its master object's links, through every instance
// reached. Iterative, and each object's children are looked at once.
// `up`, when given, is stepped once per instance looked at and answers the
// question from the other end: true or false once it knows, nullopt while
// it does not (so a deep parent under a small sub-tree, or a small chain
// of ancestors above a large one, costs the smaller of the two).
template <typename Hit, typename Up>
bool subtree_has(Comm_Type* child, Hit hit, Up up) {
  const Comm_Type* child_master = LX_Master_Of(child);
  if (!child->children && (!child_master || !child_master->children)) return false;  // a leaf: the common case
  std::vector<Comm_Type*> pending{child};
  std::unordered_set<const Comm_Type*> objects_seen;
  while (!pending.empty()) {
    if (const std::optional<bool> answer = up()) return *answer;
    Comm_Type* node = pending.back();
    pending.pop_back();
    auto push_links = [&](Comm_Type* owner) {
      for (Comm_Type* l = owner->children; l; l = l->next) {
        auto* reached = static_cast<Comm_Type*>(l->payload);
        if (hit(reached)) return true;
        pending.push_back(reached);
      }
      return false;
    };
    if (push_links(node)) return true;
    Comm_Type* master = LX_Master_Of(node);
    if (master && objects_seen.insert(master).second && push_links(master)) return true;
  }
  return false;
}

// Steps from an instance up through its parents while they are instances:
// reaching `child` means the instance lies below it; reaching the top means
// it does not. A parent that is an object is under every instance of that
// object: the walk then no longer knows, and the search below child decides.
class Ancestors {
 public:
  Ancestors(const Comm_Type* from, const Comm_Type* child) : at_(from), child_(child) {}
  std::optional<bool> operator()() {
    if (!at_) return std::nullopt;
    const Comm_Type* link = at_->parent_link;
    const Comm_Type* up = link ? link->owner : nullptr;
    if (!up) return false;
    if (up == child_) return true;
    at_ = up->state == -1 ? nullptr : up;
    return std::nullopt;
  }

 private:
  const Comm_Type* at_;
  const Comm_Type* child_;
};

}  // namespace

Comm_Type* search_child_nodes(Comm_Type* parent, Comm_Type* child) {
  Comm_Type* link = child->parent_link;
  return (link && link->owner == parent) ? link : nullptr;
}

Comm_Type* search_for_parent(Comm_Type* child) {
  return child->parent_link ? child->parent_link->owner : nullptr;
}

void attach_child(std::int16_t parent_kind, const char* parent_name, const char* child_name) {
  static const char* const caller = "attach_child()";
  if (child_name && std::strcmp(child_name, LX_WORLD_NAME) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CHILD_WORLD", caller, child_name);
    return;
  }
  Comm_Type* child = lookup_name(&curr_scene->instances, child_name);
  if (!child) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_CHILD", caller, child_name ? child_name : "");
    return;
  }
  Comm_Type* parent = nullptr;
  if (parent_kind == LX_CODE_OBJECT) {
    parent = lookup_name(&curr_scene->objects, parent_name);
    if (!parent) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_PARENT_OBJ", caller, parent_name ? parent_name : "");
      return;
    }
  } else {
    parent = lookup_name(&curr_scene->instances, parent_name);
    if (!parent) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_PARENT_INST", caller, parent_name ? parent_name : "");
      return;
    }
  }
  if (child->state == 1) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CHILD_ALR_ATTACHED", caller, child_name);
    return;
  }
  if (parent_kind == LX_CODE_INSTANCE && parent == child) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_INST_ERR", caller, child_name);
    return;
  }
  if (parent_kind == LX_CODE_OBJECT && LX_Master_Of(child) == parent) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_OBJECT_ERR", caller, child_name);
    return;
  }
  if (parent_kind == LX_CODE_OBJECT && LX_Object_Of(parent)->primitives) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_EMPTY_OBJ", caller, child_name, parent_name, parent_name);
    return;
  }
  if (parent_kind == LX_CODE_INSTANCE && LX_Master_Of(parent)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_EMPTY_INST", caller, child_name, parent_name, parent_name);
    return;
  }
  if (parent_kind == LX_CODE_INSTANCE) {
    if (subtree_has(child, [&](const Comm_Type* n) { return n == parent; }, Ancestors(parent, child))) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_PARENT_LOOP1", caller, child_name, parent_name, parent_name,
                      child_name);
      return;
    }
  } else if (subtree_has(child, [&](const Comm_Type* n) { return LX_Master_Of(n) == parent; },
                         [] { return std::optional<bool>(); })) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_PARENT_LOOP2", caller, child_name, parent_name, parent_name,
                    child_name);
    return;
  }
  LX_Child_Link_Insert(parent, child);
  child->state = 1;
  curr_scene->change_flags |= LX_CHANGE_ATTACH;
}

void delete_child_node(Comm_Type* parent, Comm_Type* child) {
  static const char* const caller = "delete_child_node()";
  if (child->state != 1) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CHILD_NOT_ATT", caller, child->name);
    return;
  }
  Comm_Type* link = search_child_nodes(parent, child);
  if (!link) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CHILD_PAR_ATTACH", caller, child->name, parent->name);
    return;
  }
  LX_Child_Link_Remove(parent, link);
  child->state = 0;
}

void detach_child(const char* child_name) {
  static const char* const caller = "detach_child()";
  if (child_name && std::strcmp(child_name, LX_WORLD_NAME) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CHILD_WORLD", caller, child_name);
    return;
  }
  Comm_Type* child = find_instance(child_name);
  if (!child) return;
  if (child->state != 1) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CHILD_NOT_ATT", caller, child_name);
    return;
  }
  Comm_Type* parent = search_for_parent(child);
  if (!parent) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_PARENT_OF_INST", caller, child_name);
    return;
  }
  delete_child_node(parent, child);
  curr_scene->change_flags |= LX_CHANGE_ATTACH;
}
