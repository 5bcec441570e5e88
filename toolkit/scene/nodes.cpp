// Named nodes: allocation into a scene list (head or tail by the list's
// kind, with its name table), unlinking, lookup, handle-name rules and the
// find and check functions with their messages.
#include "toolkit/scene/nodes.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/name_table.h"
#include "toolkit/scene/scene_record.h"

// Keeps the named nodes of a scene in doubly linked lists, some of them also indexed by a name
// table. Allocation enters the name in the index before linking the node; deletion undoes both.
// Lookup uses the table where there is one and otherwise walks the list, and the find functions
// add an error report to a failed lookup. Indexing and head insertion are separate properties:
// instances are indexed yet join at the tail.
bool LX_List_Is_Indexed(LX_List_Kind kind) {
  return kind == LX_List_Kind::Objects || kind == LX_List_Kind::Instances ||
         kind == LX_List_Kind::AnimChannels || kind == LX_List_Kind::AnimControllers;
}

bool LX_List_Inserts_At_Head(LX_List_Kind kind) {
  return kind == LX_List_Kind::Objects || kind == LX_List_Kind::AnimChannels ||
         kind == LX_List_Kind::AnimControllers;
}

Comm_Type* alloc_node(LX_Node_List* list, const char* name, bool with_matrix) {
  auto* node = static_cast<Comm_Type*>(LX_Alloc_Mem("alloc_node()", 1, 0, sizeof(Comm_Type)));
  if (name) LX_Repoint_String(&node->name, name);
  if (with_matrix) {
    node->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem("alloc_node()", 1, 0, sizeof(LdMatrix)));
    // Only the diagonal is written, so the identity relies on the allocation being cleared.
    for (int i = 0; i < 4; ++i) node->matrix->m[i][i] = 1.0f;
  }
  // Named in the index before it joins the list: a shortage there leaves
  // no node behind without the record its list promises.
  if (LX_List_Is_Indexed(list->kind) && node->name) {
    try {
      // The result is ignored: if the name is already in the table, the earlier node keeps the
      // entry and this one is still linked into the list.
      LX_HandleName_HashLookUp(&list->table, node->name, std::strlen(node->name), 1, node);
    } catch (...) {
      // The node is not linked yet, so freeing its own blocks is enough before passing the
      // exception on.
      std::free(node->matrix);
      LX_Free_String(&node->name);
      std::free(node);
      throw;
    }
  }
  if (!list->head) {
    list->head = list->tail = node;
  } else if (LX_List_Inserts_At_Head(list->kind)) {
    // The newest node comes first here; the tail stays put, since the list already had one.
    node->next = list->head;
    list->head->prev = node;
    list->head = node;
  } else {
    node->prev = list->tail;
    list->tail->next = node;
    list->tail = node;
  }
  return node;
}

void delete_node(Comm_Type* node, LX_Node_List* list) {
  if (!list->head) {
    Lx_Report_Error(LX_FATAL, "FATAL_DELNODE_EMPTY_LL", "delete_node()");
    return;
  }
  if (LX_List_Is_Indexed(list->kind) && list->table && node->name) {
    const std::size_t length = std::strlen(node->name);
    // With duplicate names the table holds only the node entered first, so the entry goes only if
    // it points to this very node; deleting the second leaves the first findable.
    if (LX_Name_Table_Find(list->table, node->name, length) == node)
      LX_Name_Table_Erase(list->table, node->name, length);
  }
  // A node without a predecessor must be the head. If it is not, it does not belong to this list,
  // and it is reported and left unfreed.
  if (node->prev) {
    node->prev->next = node->next;
  } else if (list->head == node) {
    list->head = node->next;
  } else {
    Lx_Report_Error(LX_FATAL, "FATAL_DELNODE_BAD_PTR", "delete_node()", static_cast<const void*>(node));
    return;
  }
  // Removing the last node moves the tail back; for a sole node, head and tail both end up null.
  if (node->next)
    node->next->prev = node->prev;
  else
    list->tail = node->prev;
  // Frees the node struct alone; whatever it points to is not released here.
  std::free(node);
}

Comm_Type* lookup_name(const LX_Node_List* list, const char* name) {
  if (!name) return nullptr;
  if (LX_List_Is_Indexed(list->kind) && list->table)
    return static_cast<Comm_Type*>(LX_Name_Table_Find(list->table, name, std::strlen(name)));
  // Reached for unindexed lists, and for indexed ones whose table does not exist yet. Nameless
  // links are skipped, and comparing first characters spares most strcmp calls. Among duplicates
  // the one nearest the head wins.
  for (Comm_Type* n = list->head; n; n = n->next)
    if (n->name && n->name[0] == name[0] && std::strcmp(n->name, name) == 0) return n;
  return nullptr;
}

Comm_Type* find_node_end(Comm_Type* node) {
  if (!node) return nullptr;
  while (node->next) node = node->next;
  return node;
}

void* LX_HandleName_HashLookUp(LX_Name_Table** table, const char* bytes, std::size_t length, int insert,
                               void* value) {
  if (!*table) {
    // A mere lookup never creates the table.
    if (!insert) return nullptr;
    *table = LX_Name_Table_Create();
  }
  // An existing entry wins: with insert set, a non-null result means the name was taken and value
  // was not stored.
  if (void* found = LX_Name_Table_Find(*table, bytes, length)) return found;
  if (insert) LX_Name_Table_Insert(*table, bytes, length, value);
  return nullptr;
}

int Lx_Verify_Handle_Name(const char* text, int file_name, int* valid) {
  static const char* const caller = "Lx_Verify_Handle_Name()";
  LX_Check_If_Initialized(caller);
  // Clears the previous error before the check, so that it does not outlast this call; the check
  // also runs without a current scene.
  if (curr_scene) curr_scene->last_error = {};
  const int ok = LX_Check_Name(caller, text, file_name);
  if (valid) *valid = ok;
  return ok;
}

namespace {

Comm_Type* find_in(const LX_Node_List& list, const char* name, const char* caller, const char* key) {
  Comm_Type* node = lookup_name(&list, name);
  // A null name is simply not found, and the report shows "(null)" in its place.
  if (!node) Lx_Report_Error(LX_RECOVERABLE, key, caller, name ? name : "(null)");
  return node;
}

// Like find_in, but for kinds sharing one message key, with the kind's wording passed as an
// argument.
Comm_Type* find_generic(const LX_Node_List& list, const char* name, const char* caller, const char* what) {
  Comm_Type* node = lookup_name(&list, name);
  if (!node) Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_GENERIC", caller, what, name ? name : "(null)");
  return node;
}

}  // namespace

// This and the finders below read curr_scene unchecked, so a current scene must exist.
Comm_Type* find_object(const char* name) {
  return find_in(curr_scene->objects, name, "find_object()", "ERR_FIND_OBJ");
}
Comm_Type* find_instance(const char* name) {
  return find_in(curr_scene->instances, name, "find_instance()", "ERR_FIND_INST");
}
Comm_Type* find_group(const char* name) {
  return find_in(curr_scene->groups, name, "find_group()", "ERR_FIND_GRP");
}
Comm_Type* find_light(const char* name) {
  return find_in(curr_scene->lights, name, "find_light()", "ERR_FIND_LIGHT");
}
Comm_Type* find_camera(const char* name) {
  return find_in(curr_scene->cameras, name, "find_camera()", "ERR_FIND_CAMERA");
}
Comm_Type* find_texture(const char* name) {
  return find_in(curr_scene->textures, name, "find_texture()", "ERR_FIND_TXTRDEF");
}
Comm_Type* find_anim_channel(const char* name) {
  return find_generic(curr_scene->anim_channels, name, "find_anim_channel()", "animation channel");
}
Comm_Type* find_anim_controller(const char* name) {
  return find_generic(curr_scene->anim_controllers, name, "find_anim_controller()", "animation controller");
}
Comm_Type* find_outputdriver(const char* name) {
  return find_in(curr_scene->output_drivers, name, "find_outputdriver()", "ERR_FIND_OUTPUT_DRIVER");
}

// The check functions return 0 when the requirement is met and 1 after reporting.
int check_for_groups(const LX_Node_List* groups) {
  if (groups->head) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_GROUPS", "check_for_groups()");
  return 1;
}

int check_for_nodes(const LX_Node_List* list) {
  if (list->head) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_IN_OB_L_DEF", "check_for_nodes()");
  return 1;
}

int check_for_instances(const char* argument) {
  const Comm_Type* head = curr_scene->instances.head;
  // Asks for at least two instances: a list holding a single node is reported just like an empty
  // one.
  if (head && head->next) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_INST_DEF", "check_for_instances()", argument ? argument : "");
  return 1;
}

// Tests only the group pointer; node supplies the name for the message and must not be null when
// group is.
int check_inst_group(const Comm_Type* node, const Comm_Type* group) {
  if (group) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_GROUP_ASSOC", "check_inst_group()", node->name ? node->name : "");
  return 1;
}
