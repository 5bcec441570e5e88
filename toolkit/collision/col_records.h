// The records of collision detection: the triangle mesh shared by the
// instances of one master object, the box tree of each instance, the
// collision record of an instance occurrence, the lists that hold them,
// the contacts between two records, and the movement under test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_Col_Instance;
struct LX_Col_Slidingbox;

// The triangles of one master object, in its own coordinates.
struct LX_Col_Object {
  Comm_Type* object;
  std::int32_t triangle_count;
  std::int32_t vertex_count;
  std::vector<float> vertices;         // 3 per vertex
  std::vector<std::int32_t> triangles;  // 3 vertex indices per triangle, 0-based
  std::int32_t use_count;
  LX_Col_Object* next;
  std::uint64_t digest;  // of the primitives the triangles were made from
};

// One node of a box tree. A node is a leaf exactly when left is 0.
struct LX_Col_Aabox_Node {
  float maximum[3];
  float minimum[3];
  std::int32_t triangle;  // leaf: its triangle; inner node: -1
  std::int32_t left;
  std::int32_t right;
};

// The box tree of a record: 2n - 1 nodes for n triangles, node 0 the root,
// inner nodes 0 .. n-2 in depth-first order, the leaf of triangle t at
// n - 1 + t.
struct LX_Col_Aabox_Tree {
  std::vector<LX_Col_Aabox_Node> nodes;
  LX_Col_Object* object;
  std::vector<float> transformed_vertices;
  float original_box[6];  // maximum x y z, minimum x y z
  float translation[3];   // moved since the boxes were computed
  float scale[3];
  float centre[3];        // translation row of the matrix of the boxes
};

struct LX_Col_Contact {
  std::int32_t kind;  // 0..5: which features are closest
  LX_Col_Instance* first;   // the fixed record
  LX_Col_Instance* second;  // the moving record
  std::int32_t ended_by_time;
  float distance;  // squared
  double fraction;
  float first_triangle[9];
  float second_triangle[9];  // at the contact, in the first record's object coordinates
  std::int32_t features[4];  // f0, f1 on the first triangle, g0, g1 on the second
};

struct LX_Col_Contact_Node {
  LX_Col_Contact* contact;
  LX_Col_Contact_Node* next;
};

// The collision record of one occurrence of an instance.
struct LX_Col_Instance {
  std::vector<Comm_Type*> name;  // the path, instance first, ended by null
  LX_Col_Object* object;
  Comm_Type* node;
  LX_Col_Aabox_Tree* bounds;      // the record's box tree
  LX_Col_Slidingbox* slidingbox;  // box kind 1: the tree's root box in the axis lists; else null
  std::int16_t checked;
  std::int16_t moving;
  LdMatrix matrix;
  LdMatrix inverse;
  LX_Col_Instance* next;
  LX_Col_Contact_Node* contacts;
};

struct LX_Col_Instance_List {
  // Picked lists: a copy of the instance's name (the instance may leave
  // the scene while the list lives); empty for the unpicked list.
  std::string name;
  LX_Col_Instance* head;
  LX_Col_Instance_List* next;
};

// Movement kinds.
inline constexpr int LX_COL_TRANSLATE = 0;
inline constexpr int LX_COL_SCALE = 1;
inline constexpr int LX_COL_LOCAL_SCALE = 2;
inline constexpr int LX_COL_ROTATE = 3;

struct LX_Col_Move_Record {
  LX_Col_Instance* record;
  int kind;
  LdMatrix start;
  LdMatrix result;
  LdMatrix movement;
  LdMatrix requested;
  float centre[3];
  float second_point[3];
  float angle;
  LdMatrix local_inverse;
  LdMatrix local_axes;
  LdMatrix axes;
  LdMatrix relative;
  double upper;
  double lower;
  double fraction;
  float distance_tolerance;
  int slid;
  LX_Col_Aabox_Tree* transformed_tree;
  double transformed_fraction;
};

struct LX_Col_Detection_Info {
  LX_Col_Contact contact;
  LX_Col_Move_Record move;
  LX_Col_Instance* other;
  LX_Col_Instance* moving;
  int skip;
  LX_Col_Aabox_Tree* other_bounds;
  LX_Col_Aabox_Tree* moving_bounds;
};

// The lists of the subsystem.
extern LX_Col_Instance_List* picked_list;
extern LX_Col_Instance_List unpicked_list;
extern LX_Col_Object* object_list;
extern float Col_Minimum_Width[3];
