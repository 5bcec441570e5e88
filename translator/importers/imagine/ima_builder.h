// The state of one build of an Imagine world (into the scene or as
// Lumscript text) and what the scene walk and the text writer share: the
// surfaces list with its hash index, the descriptive names, the triangles
// of an object's mesh.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "translator/importers/imagine/ima_import.h"

struct Ima_Surface {
  TDDD_RGB colour{};
  std::uint8_t filter = 0;   // largest filter byte (filter = byte / 255)
  std::uint8_t reflect = 0;  // largest reflect byte
  int name_id = -1;          // descriptive name, -1 none
  std::string scene_name;    // the surface made in the scene
};

struct Ima_Surface_Key {
  int name_id;
  std::uint8_t r, g, b, filter, reflect;
  bool operator==(const Ima_Surface_Key&) const = default;
};
struct Ima_Surface_Key_Hash {
  std::size_t operator()(const Ima_Surface_Key& k) const {
    std::uint64_t v = std::uint64_t(std::uint32_t(k.name_id)) << 40 | std::uint64_t(k.r) << 32 |
                      std::uint64_t(k.g) << 24 | std::uint64_t(k.b) << 16 | std::uint64_t(k.filter) << 8 | k.reflect;
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return static_cast<std::size_t>(v);
  }
};

// One valid triangle of a mesh: 0-based point indices and its surface
// number (0 none).
struct Ima_Triangle {
  std::int32_t p[3];
  std::int32_t surface;
};

// What the pruning pass needs of one converted object.
struct Ima_Node {
  std::string null_name;
  std::string instance;  // the object's instance, "" without geometry
  int parent = -1;       // index of the parent's node, -1 under the root
  int children = 0;      // instances attached under the null instance
  bool removed = false;
};

struct Ima_Builder {
  bool text = false;
  FILE* out = nullptr;
  bool y_up = true;
  std::string root;         // R: the root name (text mode) or base name
  std::string root_object;  // the root object made in the scene
  long objects = 0, polygons = 0, lights = 0, surfaces = 0;
  int object_number = 1;
  int hierarchy = 0;
  int level = 0;
  std::vector<int> sibling_position;  // per level, for the text comments
  std::vector<Ima_Surface> surf_list;
  std::unordered_map<Ima_Surface_Key, int, Ima_Surface_Key_Hash> surf_index;  // key -> surface number
  std::vector<std::string> names;                                              // descriptive names by id
  std::unordered_map<std::string, int> name_ids;
  std::unordered_set<std::string> desc_names_used;
  std::unordered_map<int, std::string> desc_name_of;  // object number -> descriptive name
  std::unordered_map<int, int> node_of;               // object number -> index in nodes
  std::vector<Ima_Node> nodes;
  std::string indent;
};

extern Ima_Builder ima;

// Imagine (x, y, z) as the scene's axes: (y, z, x) when turning Z-up into Y-up.
inline TDDD_Vec3 ima_axes(const TDDD_Vec3& v) { return ima.y_up ? TDDD_Vec3{v.y, v.z, v.x} : v; }

// Finds or makes the surface of these values for a descriptive name
// (-1 none); its number (index + 1).
int ima_find_surface(const TDDD_RGB& colour, std::uint8_t filter, std::uint8_t reflect, int name_id);

// --- the text mode's writes ---------------------------------------------------------
void ima_text_header(const TDDD_World& world, const char* path);
void ima_text_light(const TDDD_Desc& d, bool directional);
// The object's definition (with geometry) and its comment line.
void ima_text_object_begin(const std::string& object, bool geometry, int position, int level, int hierarchy);
void ima_text_object_body(const TDDD_Desc& d, int object_surface, bool sphere, bool ground,
                          const std::vector<Ima_Triangle>& triangles, const double box[6], bool face_lists);
void ima_text_links(const std::string& instance, const std::string& object, bool geometry, int parent_number,
                    const std::string* parent_name);
void ima_text_footer();
// A name as it may stand between the double quotes of a Lumscript string.
std::string ima_text_escape(const std::string& text);
