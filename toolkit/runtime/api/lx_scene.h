// Scene database commands of the toolkit API: several scenes, tree walks,
// enumeration, copy, remove, rename, compare, attach and detach, surface
// links, colour names, handle-name checks and user data; with the records
// these calls hand to clients.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_Scene;
struct Surface_Type;

// Local axes of an object or instance: the axes matrix (X, Y, Z axis rows
// and the origin row), a scale and three switches.
struct LdAxes {
  LdMatrix axes;
  float scale;
  std::int16_t axes_valid;
  std::int16_t origin_valid;
  std::int16_t aligned_to_global;
};

struct LX_Walk_Tree_Info;
// A walk client: answers through *action (0 go on, 1 stop, 2 or 4 skip
// below, 3 skip the node's own children).
using LX_Walk_Tree_Function = void (*)(LX_Walk_Tree_Info* info, int* action);

// One record per level of the hierarchy, handed to Lx_Walk_Tree clients.
struct LX_Walk_Tree_Info {
  const char* name;
  std::uintptr_t path_key;  // sum of the identities of the nodes on the path
  std::int32_t param1;
  std::int32_t param2;
  std::int16_t no_object;     // instance without master object
  std::int16_t empty_object;  // object node (pseudo-node) without primitives
  std::int16_t picked;        // instances: inherited picked state
  const char* picked_ancestor;
  std::int16_t opened;
  std::int16_t hidden;  // instances: own hidden bit (4 or 0)
  const char* surface_name;
  const char* surface_source;
  LdToken surface_source_kind;  // Lt_OBJECT or Lt_INSTANCE
  std::int32_t depth;           // 32-bit: hierarchies deeper than 32767 levels are walked
  std::uint8_t has_sibling;
  std::uint8_t has_children;
  std::uint8_t walk_empty_object;
  LdMatrix world_matrix;
  LdMatrix local_matrix;
  LX_Walk_Tree_Function client_function;
  LX_Walk_Tree_Info* array_base;
  std::int16_t active_channels;
  Comm_Type* node;
  Comm_Type* picked_source_node;
  Comm_Type** instance_stack;
  Surface_Type* current_surface;
  LdMatrix* matrix;
  std::uint8_t inherited_hidden;
  LdAxes* axes;
};

// The record handed to enumeration callbacks.
struct LX_Enum_Info_Struct {
  std::int32_t index;  // number of the current callback, from 1
  std::int32_t count;  // names that match
  std::int32_t name_bytes;
  std::int32_t second_name_bytes;
  const char* name;
  const char* second_name;
  LdToken kind;
  LdToken sub_kind;
  void* node;
  void* sub_node;
  std::int32_t client_param;
  void* client_data;
};
// Returns 0 to go on, non-zero to stop.
using LX_Enum_Callback = int (*)(LX_Enum_Info_Struct* info);

int Lx_Scene_Maintenance(LdToken token, void* value);

int Lx_Walk_Tree(int* count, std::int32_t param1, std::int32_t param2, LX_Walk_Tree_Function function,
                 ...);
// World-space box of the visible instances; +-3.4028235e38 in every
// coordinate when there is none. Options: Lt_EXCLUDENSCI, Lt_SELECTED on/off;
// the list ends with Lt_CMDEND. 0 success, 1 error.
int Lx_Compute_Worldspace_Extents(LdVector* minimum, LdVector* maximum, ...);

int Lx_Enumerate(int* count, const char* pattern, std::int16_t match_flags, std::int32_t client_param,
                 void* client_data, LX_Enum_Callback callback, LdToken kind, ...);
int Lx_Handle_Name_Exists(const char* name, int* exists, LdToken kind, ...);
int Lx_Copy(LdToken kind, const char* source, const char* target, ...);
int Lx_Remove(LdToken kind, const char* name, ...);
int Lx_Rename(LdToken kind, const char* old_name, const char* new_name, ...);
int Lx_Compare(LdToken kind, const char* name1, const char* name2, int* result, ...);
int Lx_Attach(LdToken kind, const char* name, LdToken parent_kind, const char* parent, ...);
int Lx_Reattach(LdToken kind, const char* name, LdToken parent_kind, const char* parent, ...);
int Lx_Detach(LdToken kind, const char* name, ...);
int Lx_Surfacelink(LdToken surface_token, const char* surface, LdToken kind, const char* name, ...);
int Lx_Verify_Handle_Name(const char* text, int file_name, int* valid);
// colour: a colour-kind token, then three floats (or a colour name for
// Lt_COLORNAME); the inquiry stores r, g, b.
int Lx_Colorname_Add(const char* name, LdToken kind, const void* colour, ...);
int Lx_Inquire_Colorname(const char* name, float* colour, ...);

int Lx_User_Data_Set(const char* name, unsigned short tag, long count, unsigned short type,
                     const void* data);
int Lx_User_Data_Inquire(const char* name, unsigned short* tag, long* count, unsigned short* type,
                         void** data);
int Lx_User_Data_Delete(const char* name);

// One transformation of the matrix of a node: kind is Lt_INSTANCE,
// Lt_GROUP, Lt_LIGHT, Lt_OBJECT or Lt_TEXTURE ("all" names every object,
// instance or light); then Lt_PREMULTIPLY or Lt_POSTMULTIPLY and one of
// Lt_TRANSLATE vector, Lt_SCALE vector, Lt_ROTATE axis-token angle,
// Lt_ROTATE3D point point angle, Lt_SHEAR vector vector angle; or
// Lt_MATRIX matrix, which replaces the matrix. Values by address; the list
// ends with Lt_CMDEND:
//
//   Lx_Transform(Lt_INSTANCE, "cube#1", Lt_POSTMULTIPLY, Lt_MATRIX, &m, Lt_CMDEND);
int Lx_Transform(LdToken kind, const char* name, LdToken first, ...);

// Global options of the current scene: option keyword, its values (or its
// members and their values), Lt_CMDSEP, the next option, ..., Lt_CMDEND.
// Values by address, switches as Lt_ENABLED Lt_ON/Lt_OFF:
//
//   Lx_Option(Lt_SHADOWS, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_SHADING, Lt_FLAT, Lt_CMDEND);
//
// 0 when the last step succeeded.
int Lx_Option(LdToken token, ...);
// The same keywords with result addresses in the place of values; may be
// asked inside an object definition.
int Lx_Inquire_Option(LdToken token, ...);
// Fog and mist: Lt_FOG or Lt_MIST and their members (Lt_ENABLED on/off,
// Lt_FOGTYPE, Lt_NEARDISTANCE, Lt_THICKNESS, ...), groups separated by
// Lt_CMDSEP, ended by Lt_CMDEND. A group is stored whole or not at all.
int Lx_Atmosphere(LdToken token, ...);
int Lx_Inquire_Atmosphere(LdToken token, ...);
// The background: Lt_ENABLED on/off, or Lt_COLORSCHEME with Lt_COLOR,
// Lt_COLORMAP Lt_FILENAME name, Lt_GRADIENT and Lt_PATTERN member lists or
// Lt_SURFACELINK name.
int Lx_Background(LdToken token, ...);
// Diagnostic requests: Lt_LIST file name writes the option listing, the
// names and all scene data to that file.
int Lx_Unsupported(LdToken token, ...);
int Lx_Inquire_Background(LdToken token, ...);
// Lights: a new name creates the light, an existing one is changed; the
// options are token lists ended by Lt_CMDEND (Lt_MODEL, Lt_SHINEFROM,
// Lt_SHINEAT, Lt_COLOR, Lt_INTENSITY, Lt_SHADOWMAP, ...). The inquiry takes
// result pointers after its tokens.
int Lx_Light(const char* name, ...);
int Lx_Inquire_Light(const char* name, ...);
// Cameras: a new name creates the camera, an existing one is changed only
// when the whole list was taken (Lt_ACTIVE, Lt_LOOKFROM, Lt_LOOKAT,
// Lt_LOOKUP, Lt_FOCALLENGTH, Lt_WINDOW, Lt_PROJECTION, Lt_CLIPPING, ...).
int Lx_Camera(const char* name, ...);
// The camera of that name: result pointers after their tokens, ended by
// Lt_CMDEND.
int Lx_Inquire_Camera(const char* name, ...);
// The active camera's node (null when none), its name through *name.
Comm_Type* Lx_Inquire_Active_Camera(const char** name);
// Moves a camera in its own frame: Lt_DOLLY, Lt_ORBIT, Lt_PAN, Lt_ROLL,
// Lt_MATRIX.
int Lx_Manipulate_Camera(const char* name, ...);
