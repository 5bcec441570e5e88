// The shadow maps of a light: the named nodes of a light's list with their
// parameters, their creation, change, renaming, removal, copying, flushing,
// enumeration and console listing. The depth images are the renderer's:
// the scene keeps the node's image pointers and frees them through the
// render seam (render_services.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/scene/render_params.h"

struct Comm_Type;
struct LX_Light_Struct;

inline constexpr int LX_SHADOWMAP_FACES = 6;
// Markers of LX_Change_Shadowmap for a value to leave as it is.
inline constexpr std::int16_t LX_SM_KEEP_ENABLED = 9999;
inline constexpr std::int16_t LX_SM_KEEP = -999;

struct LX_Shadowmap_Node {
  std::int16_t generated;  // depth images in memory (made or loaded)
  char* name;
  char* file_name;  // or null
  Comm_Type* camera;
  std::int16_t load_failed;
  std::int16_t enabled;  // 0 when made
  void* faces[LX_SHADOWMAP_FACES];
  LX_Shadowmap_Common_Params params;
  std::int16_t use_global_values;  // 1 when made
  LX_Shadowmap_Node* next;
};

// A new node at the end of the light's list; null after a report (empty
// file name given, empty name, a name the light has already).
LX_Shadowmap_Node* add_shadowmap_node(const char* name, const char* file_name, LX_Light_Struct* light);
LX_Shadowmap_Node* lookup_shadowmap_node(const char* name, const LX_Light_Struct* light);
// Creates the map when node is null, then applies the given settings; the
// markers above, a size of 2 or less and floats out of range (callers pass
// -1) leave a setting as it is. values: attenuation, samples, resolution
// factor, bias 0, bias 1, minimum samples, minimum size. The node, or null.
LX_Shadowmap_Node* LX_Change_Shadowmap(const char* name, LX_Shadowmap_Node* node, const char* file_name,
                                       std::int16_t file_given, const char* camera_name, std::int16_t camera_given,
                                       LX_Light_Struct* light, std::int16_t enabled, std::int32_t size,
                                       std::int16_t use_global_values, std::int16_t culling, const float* values);
// 1 when renamed, 0 after a report.
int rename_shadowmap_node(LX_Light_Struct* light, const char* old_name, const char* new_name);
// Removes one map unless it is "default"; 0 when removed.
int remove_shadowmap_node(LX_Shadowmap_Node* node, LX_Light_Struct* light);
void delete_shadowmap_node(LX_Shadowmap_Node* node, LX_Light_Struct* light);
// Every map, "default" included.
void remove_all_shadowmaps(LX_Light_Struct* light);
// A node of the same name and file name in the target for each source map.
int LX_Copy_Shadowmaps(LX_Light_Struct* source, LX_Light_Struct* target, void* unused);
void remove_camera_from_shadowmaps(const char* camera);
void Free_All_Shadowmap_Arrays(LX_Shadowmap_Node* node);
// Frees the depth images of one map, of every map of a light, or (both
// null) of every map; 0, or 1 after a report.
int LX_Flush_Shadowmaps(const char* light, const char* map);
int LX_Enumerate_Shadowmaps_List(const char* pattern, std::int16_t match_flags, int unused,
                                 LX_Enum_Callback callback, std::int32_t client_param, void* client_data);
void list_shadowmap_info(Comm_Type* light);
