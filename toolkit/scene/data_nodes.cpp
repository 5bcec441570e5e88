// Data lists of primitives: appending vertices, normals, colours, texture
// coordinates, tangents and matrices (with the scene's tail cache, so that
// appending stays constant-time), unlinking and freeing them, and the
// running bounding box of the primitive being built.
#include <cmath>
#include <cstdlib>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

// Builds doubly linked lists of data nodes in append order and takes them apart again. The typed
// allocators go through alloc_data_node, which links each node onto the list that
// curr_data_ptr_ptr selects, so that pointer and curr_scene must be set before the first append.
// The scene remembers the last tail together with the head it belongs to, and both deletion
// routines clear that pair before they free anything. alloc_vertex can also widen the shared
// running box.
LX_Data_List_Record* curr_data_ptr_ptr = nullptr;
// Elements 0 to 2 hold the minimum, 4 to 6 the maximum, and 3 and 7 stay 1. first_vertex starts
// false, so unless it is set beforehand the box grows from the origin.
LX_Running_Box Lv_Running_Box = {{0, 0, 0, 1, 0, 0, 0, 1}, false};

namespace {

void reset_cache() {
  if (!curr_scene) return;
  curr_scene->data_tail_node = nullptr;
  curr_scene->data_tail_head = nullptr;
}

// Sums the squares in double so that large float components do not overflow. (3, 0, 4) has length
// 5 and becomes (0.6, 0, 0.8); a zero vector stays as it is, which avoids dividing by zero.
void normalise(float* v) {
  const double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  if (length > 0) {
    v[0] = static_cast<float>(v[0] / length);
    v[1] = static_cast<float>(v[1] / length);
    v[2] = static_cast<float>(v[2] / length);
  }
}

}  // namespace

void init_kludge_ptrs(LX_Scene* scene) {
  scene->data_tail_node = nullptr;
  scene->data_tail_head = nullptr;
}

Data_Type* alloc_data_node(LX_Data_List_Record* record, std::int16_t kind) {
  auto* node = static_cast<Data_Type*>(LX_Alloc_Mem("alloc_data_node()", 0, 0, sizeof(Data_Type)));
  node->kind = kind;
  node->next = nullptr;
  if (!record->head) {
    node->prev = nullptr;
    record->head = node;
  } else {
    // The cached tail counts only when its head is this list's head. After a switch to another
    // list the end is found by walking once, and the cache then follows that list.
    Data_Type* tail = (curr_scene->data_tail_head == record->head && curr_scene->data_tail_node)
                          ? curr_scene->data_tail_node
                          : find_datanode_end(record->head);
    tail->next = node;
    node->prev = tail;
  }
  curr_scene->data_tail_node = node;
  curr_scene->data_tail_head = record->head;
  return node;
}

Data_Type* alloc_data_point(std::int16_t kind, float x, float y, float z) {
  Data_Type* node = alloc_data_node(curr_data_ptr_ptr, kind);
  node->values[0] = x;
  node->values[1] = y;
  node->values[2] = z;
  node->values[3] = 1.0f;
  return node;
}

Data_Type* alloc_data_colour(float r, float g, float b, float a) {
  Data_Type* node = alloc_data_node(curr_data_ptr_ptr, LX_DATA_COLOR);
  node->values[0] = r;
  node->values[1] = g;
  node->values[2] = b;
  node->values[3] = a;
  return node;
}

Data_Type* alloc_poly_colour(float r, float g, float b, float a) { return alloc_data_colour(r, g, b, a); }

Data_Type* alloc_vertex(float x, float y, float z, int widen_box) {
  Data_Type* node = alloc_data_point(LX_DATA_VERTEX, x, y, z);
  if (widen_box) {
    float* box = Lv_Running_Box.box;
    const float p[3] = {x, y, z};
    // The first vertex sets both corners. With (1, 2, 3) and then (0, 5, 3), the minimum becomes
    // (0, 2, 3) and the maximum (1, 5, 3).
    if (Lv_Running_Box.first_vertex) {
      for (int i = 0; i < 3; ++i) box[i] = box[4 + i] = p[i];
      box[3] = box[7] = 1.0f;
      Lv_Running_Box.first_vertex = false;
    } else {
      for (int i = 0; i < 3; ++i) {
        if (p[i] > box[4 + i]) box[4 + i] = p[i];
        if (p[i] < box[i]) box[i] = p[i];
      }
    }
  }
  return node;
}

Data_Type* alloc_normal(float x, float y, float z) {
  float v[3] = {x, y, z};
  normalise(v);
  return alloc_data_point(LX_DATA_NORMAL, v[0], v[1], v[2]);
}

Data_Type* alloc_texture(float u, float v, float w) { return alloc_data_point(LX_DATA_TEXTURE, u, v, w); }

void alloc_UV_tangents(const LdVector* u, const LdVector* v) {
  float a[3] = {u->x, u->y, u->z};
  float b[3] = {v->x, v->y, v->z};
  normalise(a);
  normalise(b);
  alloc_data_point(LX_DATA_TANGENT, a[0], a[1], a[2]);
  alloc_data_point(LX_DATA_TANGENT, b[0], b[1], b[2]);
}

// The node owns the matrix, which the delete routines free with it. The caller fills it through
// matrix_out or the returned node.
Data_Type* alloc_data_ctm(LdMatrix** matrix_out) {
  Data_Type* node = alloc_data_node(curr_data_ptr_ptr, LX_DATA_MATRIX);
  node->values[0] = node->values[1] = node->values[2] = node->values[3] = 0.0f;
  node->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem("alloc_data_ctm()", 1, 0, sizeof(LdMatrix)));
  if (matrix_out) *matrix_out = node->matrix;
  return node;
}

void delete_data_node(Data_Type* node, Data_Type** head) {
  reset_cache();
  if (!*head) {
    Lx_Report_Error(LX_FATAL, "FATAL_DELNODE_EMPTY_LL", "delete_data_node()");
    return;
  }
  // A node without a predecessor must be the head itself; otherwise it is refused before any link
  // changes.
  if (node->prev) {
    node->prev->next = node->next;
  } else if (*head == node) {
    *head = node->next;
  } else {
    Lx_Report_Error(LX_FATAL, "FATAL_DELNODE_BAD_PTR", "delete_data_node()", static_cast<const void*>(node));
    return;
  }
  if (node->next) node->next->prev = node->prev;
  if (node->kind == LX_DATA_MATRIX) std::free(node->matrix);
  std::free(node);
}

void delete_all_data_nodes(Data_Type* head) {
  // The cache may point into this list; never leave it on a freed node.
  reset_cache();
  while (head) {
    Data_Type* next = head->next;
    if (head->kind == LX_DATA_MATRIX) std::free(head->matrix);
    std::free(head);
    head = next;
  }
}

Data_Type* find_datanode_end(Data_Type* node) {
  if (!node) return nullptr;
  while (node->next) node = node->next;
  return node;
}

// Copies four values and moves the cursor on. The cursor is null after the last node, so test it
// before calling again.
void get_tuple(float out[4], Data_Type** cursor) {
  const Data_Type* node = *cursor;
  for (int i = 0; i < 4; ++i) out[i] = node->values[i];
  *cursor = node->next;
}
