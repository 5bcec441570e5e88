// Helpers of the 3DMF output tests: an import in progress with its root
// level, attribute-set lists built value by value, and the parser state
// emptied after each test, so every output is called directly with records
// made in the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "metafile3d/importer/output_state.h"
#include "metafile3d/importer/outputs.h"
#include "metafile3d/reader/reference_tracker.h"
#include "tests/translator/importers/importer_test_support.h"

namespace qd3d_test {

using namespace importer_test;

// Floats per value of each attribute kind.
inline constexpr long kFloats[QD3D_NUM_ATTR_KINDS] = {3, 3, 1, 3, 1, 3, 1, 6, 3};

inline QD3D_Attr_List* new_list(QD3D_Attr_List** chain) {
  auto* l = static_cast<QD3D_Attr_List*>(std::calloc(1, sizeof(QD3D_Attr_List)));
  l->next = *chain;
  *chain = l;
  return l;
}

// Appends a value of a kind for an element (vertex or face from 1, corner
// from 0); a highlight state is given as a float and stored as an integer.
inline void add(QD3D_Attr_List* l, int kind, std::uint32_t element, std::initializer_list<float> v) {
  auto* value = static_cast<float*>(Import_IO_Get_Element(&l->values[kind], kFloats[kind] * 4, 256));
  std::size_t i = 0;
  for (float f : v) value[i++] = f;
  if (kind == QD3D_ATTR_HIGHLIGHT) {
    const std::int32_t state = static_cast<std::int32_t>(value[0]);
    std::memcpy(value, &state, 4);
  }
  *static_cast<std::uint32_t*>(Import_IO_Get_Element(&l->elements[kind], 4, 256)) = element;
  ++l->counts[kind];
  ++l->position;
}

inline void free_lists(QD3D_Attr_List** chain) {
  while (QD3D_Attr_List* l = *chain) {
    *chain = l->next;
    for (int k = 0; k < QD3D_NUM_ATTR_KINDS; ++k) {
      Import_IO_Free_Array(&l->values[k]);
      Import_IO_Free_Array(&l->elements[k]);
    }
    std::free(l);
  }
}

inline void add_cap_value(QD3D_Cap_Attr_Slot& cap, int kind, std::initializer_list<float> v) {
  auto* value = static_cast<float*>(Import_IO_Get_Element(&cap.values[kind], kFloats[kind] * 4, 1));
  std::size_t i = 0;
  for (float f : v) value[i++] = f;
  cap.flags |= 1u << kind;
}

inline void reset_parser_state() {
  free_lists(&parsed_vertex_attr_data.lists);
  free_lists(&parsed_face_attr_data.lists);
  free_lists(&parsed_mesh_data.corners);
  for (QD3D_Cap_Attr_Slot* cap : {&parsed_top_cap_attr_data, &parsed_bottom_cap_attr_data, &parsed_face_cap_attr_data}) {
    for (auto& a : cap->values) Import_IO_Free_Array(&a);
    *cap = {};
  }
  parsed_vertex_attr_data = {};
  parsed_face_attr_data = {};
  parsed_mesh_data = {};
  parsed_cone_data = {};
  parsed_cylinder_data = {};
  for (QD3D_Object_Slot* s : {&parsed_directional_light_data, &parsed_point_light_data, &parsed_spot_light_data,
                              &parsed_orthographic_camera_data, &parsed_viewplane_camera_data,
                              &parsed_viewangleaspect_camera_data})
    *s = {};
  parsed_light_data = {0, 0, Lt_ON, 1.0f, {1, 1, 1}};
  parsed_camera_placement_data = {0, 0, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}};
  parsed_camera_range_data = {0, 0, 0.1f, 10000.0f};
  parsed_default_attr_data = 0;
  qd3d_num_polygons = qd3d_num_vertices = qd3d_num_normals = qd3d_num_uv_texture_coords = 0;
  MF3D_SetReferenceCheckAction(0);
  qd3d_free_surface_list();
}

class Output_Test : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    reset_parser_state();
    Import_IO_Initialize(input.c_str(), Import_IO_Standard_Message_Callback);
    Import_IO_MakeSaveAndAttachRootInstance(input.c_str(), &root);
    QD3D_Hier_Element* e = QD3D_NewStackElement();
    QD3D_PushStack(e);
    QD3D_DeleteStackElement(e);
  }
  void TearDown() override {
    reset_parser_state();
    QD3D_FreeHierarchyStack();
    Import_IO_Test::TearDown();
  }
  // Default attributes of the current level (flags and values).
  void level_diffuse(float r, float g, float b) {
    QD3D_Hier_Element* top = QD3D_GetStackTop();
    top->diffuse = {r, g, b};
    top->attr_flags |= 8;
    parsed_default_attr_data |= 8;
  }

  std::string input = "/models/chair.3dmf";
  std::string root;
};

// A point carried by an instance's matrix (row vectors).
inline LdVector carried(const char* instance_name, LdVector p) {
  Comm_Type* i = instance(instance_name);
  const LdMatrix& m = *i->matrix;
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

}  // namespace qd3d_test
