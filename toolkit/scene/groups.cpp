// Groups: named member lists of objects, instances and lights; a node
// belongs to at most one group, and knows its member link.
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Maintains groups as doubly linked lists of link nodes, separate from the members' own nodes. A
// group's payload is its first link, child_tail its last and extra1 the number of links. Each link
// points to its member through payload and to its group through owner, and the member points back
// through group_link. That back pointer limits a member to one group and lets it be removed
// without a search.
Comm_Type* find_member(std::int16_t kind, const char* name, const char* caller) {
  switch (kind) {
    case LX_CODE_OBJECT:
      return find_object(name);
    case LX_CODE_INSTANCE:
      return find_instance(name);
    case LX_CODE_LIGHT:
      return find_light(name);
    default:
      Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", caller);
      return nullptr;
  }
}

}  // namespace

void append_to_group(std::int16_t member_kind, const char* group_name, const char* member_name) {
  static const char* const caller = "append_to_group()";
  Comm_Type* member = find_member(member_kind, member_name, caller);
  if (!member) return;
  // Checked before the group is looked up or made, so a refused member never leaves a new empty
  // group behind.
  if (member->group_link) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_GROUP1", caller, member_name, member->group_link->owner->name);
    return;
  }
  Comm_Type* group = lookup_name(&curr_scene->groups, group_name);
  if (!group) group = alloc_node(&curr_scene->groups, group_name, false);
  auto* link = static_cast<Comm_Type*>(LX_Alloc_Mem(caller, 1, 0, sizeof(Comm_Type)));
  // The link carries its member's kind, since one group can mix objects, instances and lights.
  link->state = member_kind;
  link->payload = member;
  link->owner = group;
  link->prev = group->child_tail;
  if (group->child_tail)
    group->child_tail->next = link;
  else
    group->payload = link;
  group->child_tail = link;
  group->extra1 += 1;
  member->group_link = link;
}

// Returns the member's link and hands back its group; both are null for a null or ungrouped
// member.
Comm_Type* search_group(std::int16_t, Comm_Type* member, Comm_Type** group_out) {
  Comm_Type* link = member ? member->group_link : nullptr;
  if (group_out) *group_out = link ? link->owner : nullptr;
  return link;
}

void delete_entry(std::int16_t, Comm_Type* member) {
  static const char* const caller = "delete_entry()";
  Comm_Type* link = member->group_link;
  if (!link) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_GROUP_ASSOC2", caller, member->name ? member->name : "");
    return;
  }
  Comm_Type* group = link->owner;
  if (link->prev)
    link->prev->next = link->next;
  else
    group->payload = link->next;
  if (link->next)
    link->next->prev = link->prev;
  else
    group->child_tail = link->prev;
  std::free(link);
  member->group_link = nullptr;
  group->extra1 -= 1;
  // An emptied group is removed: taking out the only link leaves payload and child_tail null and
  // the count at 0. The warning comes first because delete_group frees the name it prints.
  if (group->extra1 <= 0) {
    Lx_Report_Error(LX_WARNING, "ERR_DEL_GRP", caller, group->name ? group->name : "");
    delete_group(group);
  }
}

void delete_node_from_group(std::int16_t kind, const char* member_name) {
  Comm_Type* member = find_member(kind, member_name, "delete_node_from_group()");
  if (member) delete_entry(kind, member);
}

void delete_group(Comm_Type* group) {
  auto* link = static_cast<Comm_Type*>(group->payload);
  while (link) {
    Comm_Type* next = link->next;
    // Clears the back pointer before the link is freed; the members themselves live on and can
    // join another group.
    if (auto* member = static_cast<Comm_Type*>(link->payload)) member->group_link = nullptr;
    std::free(link);
    link = next;
  }
  group->payload = nullptr;
  LX_Free_String(&group->name);
  delete_node(group, &curr_scene->groups);
}
