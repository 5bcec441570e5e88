// Test helpers for the scene database: an initialised toolkit per test with
// a handler that keeps every report, builders for objects and instances,
// and a printer of the instance tree as indented text, so that tests
// compare a whole hierarchy with one golden text.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/report_capture.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

namespace scene_test {

// Every report is kept; a fatal one leaves by exception, as an importer's
// handler does, so the test goes on.
using vx_reports::Report;
using vx_reports::capture;
using vx_reports::count;
using vx_reports::reports;

// Every kept key, each followed by a blank.
inline std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_after_each); }

class SceneTest : public vx_reports::Toolkit_Test {};

// An object with one primitive (geometry) or without.
inline Comm_Type* make_object(const char* name, bool geometry = true) {
  Comm_Type* object = add_object(name);
  if (object && geometry) alloc_prim_node(LX_PRIM_BOX);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  return object;
}

// An instance of the object, or without object when object is null.
inline Comm_Type* make_instance(const char* name, const char* object = nullptr) {
  return object ? add_instance(object, name) : create_null_instance(name);
}

inline int attach(const char* child, const char* parent, LdToken parent_kind = Lt_INSTANCE) {
  return Lx_Attach(Lt_INSTANCE, child, parent_kind, parent, Lt_CMDEND);
}

// The walk as text: one line per node, indented two blanks per level,
// object pseudo-nodes in brackets, "hidden" for inherited hiding, the
// surface in effect after '@' when it is not "default".
inline std::string& tree_buffer() {
  static std::string text;
  return text;
}

inline void print_node(LX_Walk_Tree_Info* info, int*) {
  std::string& out = tree_buffer();
  out.append(static_cast<std::size_t>(2 * (info->depth - 1)), ' ');
  if (info->node->state == -1)
    out += std::string("[") + info->name + "]";
  else
    out += info->name;
  if (info->inherited_hidden) out += " hidden";
  if (info->surface_name && std::string(info->surface_name) != "default") out += std::string(" @") + info->surface_name;
  out += "\n";
}

inline std::string tree_text() {
  tree_buffer().clear();
  int n = 0;
  Lx_Walk_Tree(&n, 0, 0, print_node, Lt_CMDEND);
  return tree_buffer();
}

// Names of a scene list in list order.
inline std::string list_names(const LX_Node_List& list) {
  std::string names;
  for (Comm_Type* n = list.head; n; n = n->next) names += std::string(n->name ? n->name : "-") + " ";
  return names;
}

}  // namespace scene_test
