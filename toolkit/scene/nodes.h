// The node shapes of the scene database: named nodes (Comm_Type) kept in the
// scene's lists, primitive nodes (LX_Prim_Node) and data nodes (Data_Type),
// with the functions that create, find, check and unlink them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/unique_name.h"

struct LX_Name_Table;
struct LX_Child_Index;
struct LX_IndexedPolygons_Struct;

// Node-kind codes (LX_Token_Code) used by the database.
inline constexpr std::int16_t LX_CODE_OBJECT = 280;
inline constexpr std::int16_t LX_CODE_INSTANCE = 281;
inline constexpr std::int16_t LX_CODE_GROUP = 308;
inline constexpr std::int16_t LX_CODE_LIGHT = 366;
inline constexpr std::int16_t LX_CODE_TEXTURE = 415;
inline constexpr std::int16_t LX_CODE_SURFACE = 433;
inline constexpr std::int16_t LX_CODE_CAMERA = 507;
inline constexpr std::int16_t LX_CODE_OUTPUTDRIVER = 580;
inline constexpr std::int16_t LX_CODE_ANIMCHAN = 822;
inline constexpr std::int16_t LX_CODE_ANIMCTRLR = 823;

// The named node shared by every named thing of a scene, and by the unnamed
// links of child lists and group member lists.
struct Comm_Type {
  char* name;        // owned; null for links
  LdMatrix* matrix;  // owned or null
  // objects -1; instances 0 unattached, 1 attached; group member links:
  // the member's kind code; others 0
  std::int16_t state;
  Comm_Type* children;  // head of the child-link list (instances, objects)
  // The kind's record; for a child link or group member the node it refers
  // to; for a group the head of its member list.
  void* payload;
  std::int32_t extra1;  // groups: number of members
  void* extra2;         // kind-specific words (colour maps keep values here)
  void* extra3;
  void* extra4;
  Comm_Type* next;
  Comm_Type* prev;

  // Bookkeeping of the database; other code leaves these alone.
  Comm_Type* child_tail;         // last link of `children`
  std::int32_t child_count;      // links in `children`
  LX_Child_Index* child_index;   // name order of a long child list, or null
  Comm_Type* parent_link;        // attached instance: its link in the parent's list
  Comm_Type* owner;              // child link: the parent; member link: the group
  Comm_Type* group_link;         // object, instance, light: its member link, or null
};

// The lists of a scene. Each list knows its kind, so that nothing has to
// recognise a list by comparing head pointers.
enum class LX_List_Kind : std::uint8_t {
  Objects,
  Instances,
  AnimChannels,
  AnimControllers,
  Groups,
  SecondaryLights,
  Lights,
  Cameras,
  Textures,
  ColorMaps,
  OutputDrivers,
  Children,     // child links of one instance or object
  GroupMembers, // member links of one group
};

struct LX_Node_List {
  Comm_Type* head = nullptr;
  Comm_Type* tail = nullptr;
  LX_List_Kind kind;
  LX_Name_Table* table = nullptr;  // the four indexed lists; made at the first insertion
};

// True for the lists found through a name table.
bool LX_List_Is_Indexed(LX_List_Kind kind);
// True for the lists that take new nodes at the head.
bool LX_List_Inserts_At_Head(LX_List_Kind kind);

// A primitive of an object.
struct LX_Prim_Node {
  std::int16_t kind;                     // primitive kind code (302 polygon, 410 mesh, ...)
  LdMatrix* matrix;                      // the primitive's own matrix, or null
  LX_IndexedPolygons_Struct* temp_mesh;  // cached polygon mesh, or null
  void* data;                            // the kind's data record
  void* raytrace;                        // the ray tracer's data
  float* bbox;                           // 8 floats (min x y z w, max x y z w), or null
  LX_Prim_Node* next;
  LX_Prim_Node* prev;
};

// Primitive kind codes.
inline constexpr std::int16_t LX_PRIM_USERDEFINED = 263;
inline constexpr std::int16_t LX_PRIM_LINE = 278;
inline constexpr std::int16_t LX_PRIM_FRACTAL = 289;
inline constexpr std::int16_t LX_PRIM_POLYGON = 302;
inline constexpr std::int16_t LX_PRIM_BEZIER = 310;
inline constexpr std::int16_t LX_PRIM_SPHERE = 348;
inline constexpr std::int16_t LX_PRIM_DISC = 389;
inline constexpr std::int16_t LX_PRIM_BOX = 402;
inline constexpr std::int16_t LX_PRIM_PRISM = 407;
inline constexpr std::int16_t LX_PRIM_PATCH = 408;
inline constexpr std::int16_t LX_PRIM_INDEXEDPOLYGONS = 410;
inline constexpr std::int16_t LX_PRIM_REVOLVE = 425;
inline constexpr std::int16_t LX_PRIM_GENCYL = 430;
inline constexpr std::int16_t LX_PRIM_SURFACE = 433;
inline constexpr std::int16_t LX_PRIM_SWEPTCYL = 436;
inline constexpr std::int16_t LX_PRIM_SUPERQUADRIC = 482;
inline constexpr std::int16_t LX_PRIM_NURBPATCH = 532;
inline constexpr std::int16_t LX_PRIM_CONE = 547;
inline constexpr std::int16_t LX_PRIM_CYLINDER = 548;
inline constexpr std::int16_t LX_PRIM_RECTANGLE = 549;

// Data-node kind codes.
inline constexpr std::int16_t LX_DATA_VERTEX = 323;
inline constexpr std::int16_t LX_DATA_NORMAL = 332;
inline constexpr std::int16_t LX_DATA_COLOR = 327;
inline constexpr std::int16_t LX_DATA_TEXTURE = 415;
inline constexpr std::int16_t LX_DATA_TANGENT = 597;
inline constexpr std::int16_t LX_DATA_MATRIX = 360;
inline constexpr std::int16_t LX_DATA_PATH = 427;
inline constexpr std::int16_t LX_DATA_CONTOUR = 428;
inline constexpr std::int16_t LX_DATA_SCALE = 283;
inline constexpr std::int16_t LX_DATA_ROTATE = 284;

// One element of a primitive's data list.
struct Data_Type {
  std::int16_t kind;
  // x, y, z, w; a matrix node (360) holds an owned LdMatrix* instead.
  union {
    float values[4];
    LdMatrix* matrix;
  };
  Data_Type* next;
  Data_Type* prev;
};

// Every kind data record that carries a data list starts with its head.
struct LX_Data_List_Record {
  Data_Type* head;
};
// The polygon primitive's data record.
struct LX_Polygon_Struct {
  LX_Data_List_Record list;
  std::int32_t vertex_count;
  std::int32_t normal_count;
};

// The surface-of-revolution primitive's data record (kind 425).
struct LX_Revolve_Struct {
  LX_Data_List_Record list;  // the profile's control points (vertex items)
  std::int16_t centered;
  float angle;                // degrees
  std::int16_t spline_type;   // 383 beta2, 384 cardinal
  float tension;
  std::int16_t count;
  std::int16_t spline_subdivision;    // 0 or less: the scene's
  std::int16_t rotation_subdivision;  // 0 or less: the scene's
};

// The generalized cylinder's data record (kind 430).
struct LX_GenCyl_Struct {
  LX_Data_List_Record list;  // path, contour, scale, rotate and colour items
  std::int16_t capped;
  std::int16_t path_count;
  std::int16_t contour_count;
  std::int16_t scale_count;
  std::int16_t rotation_count;
  std::int16_t colour_count;
  float twist;
  float offset[2];
  std::int16_t path_spline_type;
  float path_tension;
  std::int16_t contour_spline_type;
  float contour_tension;
  std::int16_t path_subdivision;
  std::int16_t contour_subdivision;
};

// Data-node kinds the generalized cylinder's steps use besides the points.
inline constexpr std::int16_t LX_GENCYL_TENSION = 385;
inline constexpr std::int16_t LX_GENCYL_OFFSET = 423;
inline constexpr std::int16_t LX_GENCYL_TWIST = 429;

// --- named nodes -----------------------------------------------------------

// Allocates a cleared node named `name` (copied; null stays null), with an
// identity matrix when asked, links it into the list and enters the name in
// the list's table for the indexed lists.
Comm_Type* alloc_node(LX_Node_List* list, const char* name, bool with_matrix);
// Removes the node's name from the list's table, unlinks and frees the node.
// The caller frees the name, matrix and payload first.
void delete_node(Comm_Type* node, LX_Node_List* list);
// The node of that name in the list, or null.
Comm_Type* lookup_name(const LX_Node_List* list, const char* name);
// The last node of the list that holds node.
Comm_Type* find_node_end(Comm_Type* node);

// Name-table lookup with optional insertion: the value stored under the
// name, or null (also after an insertion).
void* LX_HandleName_HashLookUp(LX_Name_Table** table, const char* bytes, std::size_t length, int insert,
                               void* value);

// --- handle names ----------------------------------------------------------

// LX_Check_Name, the validity check of handle names: toolkit/runtime/unique_name.h.

// --- find and check (report with severity 4 and return null or 1) -----------

Comm_Type* find_object(const char* name);
Comm_Type* find_instance(const char* name);
Comm_Type* find_group(const char* name);
Comm_Type* find_light(const char* name);
Comm_Type* find_camera(const char* name);
Comm_Type* find_texture(const char* name);
Comm_Type* find_anim_channel(const char* name);
Comm_Type* find_anim_controller(const char* name);
Comm_Type* find_outputdriver(const char* name);

int check_for_groups(const LX_Node_List* groups);
int check_for_nodes(const LX_Node_List* list);
int check_for_instances(const char* argument);
int check_inst_group(const Comm_Type* node, const Comm_Type* group);

// --- data lists ------------------------------------------------------------

// The data record of the primitive being defined (its first field is the
// data list head).
extern LX_Data_List_Record* curr_data_ptr_ptr;

Data_Type* alloc_data_node(LX_Data_List_Record* record, std::int16_t kind);
Data_Type* alloc_data_point(std::int16_t kind, float x, float y, float z);
Data_Type* alloc_data_colour(float r, float g, float b, float a);
Data_Type* alloc_poly_colour(float r, float g, float b, float a);
Data_Type* alloc_vertex(float x, float y, float z, int widen_box);
Data_Type* alloc_normal(float x, float y, float z);
Data_Type* alloc_texture(float u, float v, float w);
void alloc_UV_tangents(const LdVector* u, const LdVector* v);
Data_Type* alloc_data_ctm(LdMatrix** matrix_out);
void delete_data_node(Data_Type* node, Data_Type** head);
void delete_all_data_nodes(Data_Type* head);
Data_Type* find_datanode_end(Data_Type* node);
struct LX_Scene;
void init_kludge_ptrs(LX_Scene* scene);

// Copies the four floats of the element at *cursor and moves the cursor on.
void get_tuple(float out[4], Data_Type** cursor);

// The running bounding box of the primitive being built.
struct LX_Running_Box {
  float box[8];
  bool first_vertex;
};
extern LX_Running_Box Lv_Running_Box;
