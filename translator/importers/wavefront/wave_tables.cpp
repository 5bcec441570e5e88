// The Wavefront importer's parsed-data tables: vertices, normals, texture
// and parameter vertices, the name list, the distinct smoothing numbers
// and the shared per-face state records, with the operations the
// statement parser fills them by.
#include <climits>
#include <stdexcept>

#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_import.h"

// Holds the one set of tables that a Wavefront import fills, and the operations that fill, measure
// and empty it. The adders append to the global `wave`, while names, smoothing numbers and face
// states are stored once and found again by lookup. WAVE_Current_Polygon_State turns the current
// group, object, material, mapping and smoothing into an index that faces can share. That index is
// cached in current_state, so code that changes one of those settings must set it back to -1.
// WAVE_Keep_Statistics has to run before WAVE_Free_Tables, since it reads the table sizes.
WAVE_Data wave;

namespace {

// Counts are 32-bit in the scene's records: a file that would pass them is
// refused rather than wrapped.
template <class Table>
void check_room(const Table& table, const char* what) {
  // Tested before the append: a table of 2147483645 entries still takes one more, and at
  // 2147483646 the error is raised.
  if (table.size() >= static_cast<std::size_t>(INT32_MAX - 1))
    Import_IO_Report_Error(LX_FATAL, std::string("Fatal error: too many ") + what + " in the file.\n");
}

}  // namespace

// Also resets the counters and statistics, which WAVE_Free_Tables leaves alone so that they
// outlive the tables.
void WAVE_Clear_Tables() {
  WAVE_Free_Tables();
  WAVE_Data& d = wave;
  d.polygons_read = d.texture_index_count = d.normal_index_count = d.averaged_normals = 0;
  d.mapping_names = d.material_names = d.group_names = d.object_names = 0;
  d.largest_polygon = d.split_objects = d.nurb_objects = 0;
  d.line_number = d.progress_tick = 0;
  d.faces_dropped = d.dropped_corners = d.index_reports = 0;
  d.stat_vertices = d.stat_normals = d.stat_texture_vertices = d.stat_vertex_indices = 0;
  d.stat_smoothing_numbers = 0;
  d.current_smoothing = 0;
  d.current_group = d.current_object = nullptr;
  d.current_material.clear();
  d.current_mapping.clear();
  d.material_used = d.library_named = false;
  for (int k = 0; k < 3; ++k) d.box_min[k] = d.box_max[k] = 0.0f;
}

void WAVE_Free_Tables() {
  WAVE_Data& d = wave;
  wave_table::Set_Large_Import(false, false);
  wave_table::Free_Ready_Blocks();
  d.vertices.clear();
  d.normals.clear();
  d.texture_vertices.clear();
  d.parameter_vertices.clear();
  d.vertex_indices.clear();
  d.texture_indices.clear();
  d.normal_indices.clear();
  d.polygons.clear();
  d.states.clear();
  // clear() alone would keep the vector's capacity allocated.
  d.states.shrink_to_fit();
  d.state_index.clear();
  // A cached index would otherwise point into the emptied state table.
  d.current_state = -1;
  d.current_group = d.current_object = nullptr;
  // The index holds pointers into names, so both must be emptied together.
  d.name_index.clear();
  d.names.clear();
  d.smoothing_numbers.clear();
  d.smoothing_numbers.shrink_to_fit();
  d.smoothing_seen.clear();
  d.smoothing_seen.shrink_to_fit();
}

void WAVE_Keep_Statistics() {
  WAVE_Data& d = wave;
  d.stat_vertices = static_cast<long>(d.vertices.size());
  d.stat_normals = static_cast<long>(d.normals.size());
  d.stat_texture_vertices = static_cast<long>(d.texture_vertices.size());
  // Dropped corners still occupy entries in the index table: 1000 entries with 6 dropped count as
  // 994.
  d.stat_vertex_indices = static_cast<long>(d.vertex_indices.size()) - d.dropped_corners;
  d.stat_smoothing_numbers = static_cast<long>(d.smoothing_numbers.size());
}

void WAVE_Update_Bounding_Box(const float* v, bool first) {
  WAVE_Data& d = wave;
  for (int k = 0; k < 3; ++k) {
    if (first) {
      // The first point sets both corners. Starting from the zeroed box would wrongly include the
      // origin.
      d.box_min[k] = d.box_max[k] = v[k];
    } else {
      if (v[k] < d.box_min[k]) d.box_min[k] = v[k];
      if (v[k] > d.box_max[k]) d.box_max[k] = v[k];
    }
  }
}

void WAVE_Add_Vertex(float x, float y, float z, float w) {
  WAVE_Data& d = wave;
  check_room(d.vertices, "vertices");
  // Turns the point about the X axis, so (1, 2, 3) becomes (1, 3, -2). WAVE_Add_Normal must make
  // the same turn, or normals would no longer fit their faces.
  if (obj_flip_y_axis_up) {
    const float y_in = y;
    y = z;
    z = -y_in;
  }
  const float xyz[3] = {x, y, z};
  // Must come before the append, because an empty table is what marks the first point.
  WAVE_Update_Bounding_Box(xyz, d.vertices.empty());
  d.vertices.push_back({x, y, z, w});
}

void WAVE_Add_Normal(float x, float y, float z) {
  check_room(wave.normals, "normals");
  if (obj_flip_y_axis_up) {
    const float y_in = y;
    y = z;
    z = -y_in;
  }
  wave.normals.push_back({x, y, z});
}

void WAVE_Add_Texture_Vertex(float u, float v, float w) {
  check_room(wave.texture_vertices, "texture vertices");
  wave.texture_vertices.push_back({u, v, w});
}

void WAVE_Add_Parameter_Vertex(double u, double v, double w) {
  check_room(wave.parameter_vertices, "parameter vertices");
  wave.parameter_vertices.push_back({u, v, w});
}

// Returns the stored entry for this kind and text, adding it when new, so the counters count
// distinct names. Callers and the index keep the pointer, so names must be a container whose
// elements stay put as it grows.
const WAVE_Name* WAVE_Add_Name(WAVE_Name_Kind kind, std::string text) {
  WAVE_Data& d = wave;
  // Kept as the file writes it: materials are found by it, and every scene
  // name made from it is repaired when it is made unique.
  if (auto found = d.name_index.find(WAVE_Name_Key{kind, text}); found != d.name_index.end()) return found->second;
  switch (kind) {
    case WAVE_NAME_MATERIAL:
    case WAVE_NAME_MATERIAL_MAP:
      ++d.material_names;
      break;
    case WAVE_NAME_GROUP:
      ++d.group_names;
      break;
    case WAVE_NAME_OBJECT:
      ++d.object_names;
      break;
    case WAVE_NAME_MAPPING:
      // "off" is stored like other mapping names but not counted as one.
      if (text != "off") ++d.mapping_names;
      break;
  }
  d.names.push_back({kind, std::move(text)});
  const WAVE_Name* name = &d.names.back();
  // The key is built from the stored text because `text` has been moved from.
  d.name_index.emplace(WAVE_Name_Key{kind, name->text}, name);
  return name;
}

void WAVE_Add_Smoothing_Group(std::int32_t number) {
  WAVE_Data& d = wave;
  // Only the low 16 bits count, as in the face state's smoothing field: 65541 is taken as 5.
  const auto n16 = static_cast<std::uint16_t>(number);
  if (d.smoothing_seen.empty()) d.smoothing_seen.assign(65536 / 64, 0);
  // One bit per 16-bit value, in 1024 words: number 70 is bit 6 of word 1.
  std::uint64_t& word = d.smoothing_seen[n16 >> 6];
  const std::uint64_t bit = std::uint64_t{1} << (n16 & 63);
  if (word & bit) return;
  word |= bit;
  d.smoothing_numbers.push_back(static_cast<std::int16_t>(n16));
}

std::uint32_t WAVE_Current_Polygon_State() {
  WAVE_Data& d = wave;
  if (d.current_state >= 0) return static_cast<std::uint32_t>(d.current_state);
  WAVE_Polygon_State state{};
  state.group = d.current_group;
  state.object = d.current_object;
  state.smoothing = static_cast<std::int16_t>(static_cast<std::uint16_t>(d.current_smoothing));
  const std::string& material = d.current_material;
  const std::string& mapping = d.current_mapping;
  if (!mapping.empty()) state.mapping = WAVE_Add_Name(WAVE_NAME_MAPPING, mapping);
  // Material "wood" with mapping "oak" becomes "wood___oak", while with "off" or no mapping it
  // stays "wood".
  if (!material.empty() && !mapping.empty() && mapping != "off") {
    const std::string pair = material + "___" + mapping;
    state.material = WAVE_Add_Name(WAVE_NAME_MATERIAL_MAP, pair);
    WAVE_Add_Material_Map_Pair(state.material->text, material);
  } else if (!material.empty()) {
    state.material = WAVE_Add_Name(WAVE_NAME_MATERIAL, material);
  }
  // The proposed index is the position the new state will take, so it is right only if the push
  // follows at once. A known state returns its earlier index.
  auto [it, added] = d.state_index.try_emplace(state, static_cast<std::uint32_t>(d.states.size()));
  if (added) d.states.push_back(state);
  d.current_state = it->second;
  return it->second;
}
