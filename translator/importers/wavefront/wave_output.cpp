// The Wavefront scene output: after the last line, the surfaces and
// textures named by the file, one indexed-polygon object of every face
// (with file or averaged normals and texture coordinates) and its instance
// under the import's root; also the small name lists that link the parse
// to the output (material-and-mapping pairs, file names to scene names).
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_import.h"

long wave_num_translated_handle_names = 0;
bool wave_whole_from_tables = true;
long wave_wholes_from_tables = 0;

namespace {

std::unordered_map<std::string, std::string> material_map_pairs;  // pair name to material name

struct Translation {
  LdToken kind;
  std::string name;
  std::string scene;
};
struct Translation_Key {
  LdToken kind;
  std::string name;
  bool operator==(const Translation_Key&) const = default;
};
struct Translation_Key_Hash {
  std::size_t operator()(const Translation_Key& k) const noexcept {
    return std::hash<std::string>{}(k.name) ^ std::hash<const void*>{}(k.kind);
  }
};
std::deque<Translation> translations;  // texts stay in place
std::unordered_map<Translation_Key, std::size_t, Translation_Key_Hash> translation_index;

bool keeps_own_texture(const WAVE_Polygon& p) {
  return (p.flags & WAVE_POLYGON_TEXTURES) && !(p.flags & WAVE_POLYGON_BAD_TEXTURES);
}
bool keeps_own_normals(const WAVE_Polygon& p) {
  return (p.flags & WAVE_POLYGON_NORMALS) && !(p.flags & WAVE_POLYGON_BAD_NORMALS);
}

// The scene name of a surface for a name of the file.
std::string surface_name_for(const std::string& name) {
  if (obj_make_mat_names_unique) return Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, name.c_str());
  // Changed in place when it exists; a new one is the import's own.
  std::string scene = name;
  Import_IO_Validate_Handle_Name(scene);
  int exists = 0;
  Lx_Handle_Name_Exists(scene.c_str(), &exists, Lt_SURFACE, Lt_CMDEND);
  if (!exists) Import_IO_SaveHandleName(Lt_SURFACE, scene.c_str());
  return scene;
}

bool file_has_materials() { return wave.material_names > 0; }

void define_surfaces() {
  const WAVE_Data& d = wave;
  const int source = obj_surface_name_src;
  const bool materials = source == WAVE_SURFACE_MATERIAL_ELSE_GROUP || source == WAVE_SURFACE_MATERIAL;
  const bool no_materials_default = source == WAVE_SURFACE_MATERIAL_ELSE_GROUP && !file_has_materials();
  const WAVE_Name* mapping = nullptr;
  for (const WAVE_Name& name : d.names) {
    switch (name.kind) {
      case WAVE_NAME_MATERIAL:
        if (materials) {
          const std::string scene = surface_name_for(name.text);
          WAVE_Save_Translated_Name(Lt_SURFACE, name.text, scene);
          WAVE_Define_Surface_From_Material(name.text.c_str(), scene.c_str());
        }
        break;
      case WAVE_NAME_MATERIAL_MAP:
        if (materials) {
          const std::string* material = WAVE_Lookup_Material_Map_Pair(name.text);
          const std::string scene = surface_name_for(name.text);
          if (material) {
            WAVE_Define_Surface_From_Material(material->c_str(), scene.c_str());
            WAVE_Save_Translated_Name(Lt_SURFACE, *material, scene);
          }
          if (mapping) {
            if (const char* texture = Import_IO_TranslateName(Lt_TEXTURE, mapping->text.c_str()))
              Lx_Surface(scene.c_str(), Lt_TEXTURE, "layer 1", Lt_ENABLED, Lt_ON, Lt_TEXTURELINK, texture, Lt_CMDEND);
          }
        }
        break;
      case WAVE_NAME_GROUP:
      case WAVE_NAME_OBJECT: {
        const bool wanted = name.kind == WAVE_NAME_GROUP ? source == WAVE_SURFACE_GROUP : source == WAVE_SURFACE_OBJECT;
        if (wanted || no_materials_default) {
          const std::string scene = surface_name_for(name.text);
          WAVE_Save_Translated_Name(Lt_SURFACE, name.text, scene);
          Lx_Surface(scene.c_str(), Lt_CMDEND);
        }
        break;
      }
      case WAVE_NAME_MAPPING:
        if (name.text == "off") {
          mapping = nullptr;
        } else {
          mapping = &name;
          Import_IO_Add_Texture(name.text.c_str(), Lt_TIFF, "default.tif", Import_IO_Input_Folder());
        }
        break;
    }
  }
}

}  // namespace

const char* WAVE_Surface_Of_State(const WAVE_Polygon_State& s) {
  const int source = obj_surface_name_src;
  const bool no_materials_default = source == WAVE_SURFACE_MATERIAL_ELSE_GROUP && !file_has_materials();
  if ((source == WAVE_SURFACE_MATERIAL_ELSE_GROUP || source == WAVE_SURFACE_MATERIAL) && s.material) {
    const std::string* material = &s.material->text;
    if (s.mapping && s.mapping->text != "off")
      if (const std::string* paired = WAVE_Lookup_Material_Map_Pair(*material)) material = paired;
    return WAVE_Translate_Name(Lt_SURFACE, *material);
  }
  if (s.group && (source == WAVE_SURFACE_GROUP || no_materials_default))
    return WAVE_Translate_Name(Lt_SURFACE, s.group->text);
  if (s.object && (source == WAVE_SURFACE_OBJECT || no_materials_default))
    return WAVE_Translate_Name(Lt_SURFACE, s.object->text);
  return nullptr;
}

namespace {

std::int32_t to32(std::size_t n) { return static_cast<std::int32_t>(n); }

template <class Table>
bool all_within(const Table& table, std::int64_t count) {
  std::int32_t low = 1, high = 1;
  table.each_span(0, table.size(), [&](const std::int32_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      low = std::min(low, p[i]);
      high = std::max(high, p[i]);
    }
  });
  return table.empty() || (low >= 1 && high <= count);
}

// Copies a whole index table into the record.
template <class Table>
void copy_table(const Table& table, std::int32_t* out) {
  table.each_span(0, table.size(), [&](const std::int32_t* p, std::size_t n) {
    std::memcpy(out, p, n * sizeof(std::int32_t));
    out += n;
  });
}

// How the faces use their tables: when every face is kept and has its own
// valid normals (texture indices), the table goes over whole.
struct Face_Summary {
  bool all_kept = true;
  bool all_own_normals = true;
  bool all_own_textures = true;
};

Face_Summary summarise_faces() {
  Face_Summary s;
  const WAVE_Data& d = wave;
  d.polygons.each_span(0, d.polygons.size(), [&](const WAVE_Polygon* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t f = p[i].flags;
      s.all_kept = s.all_kept && !(f & WAVE_POLYGON_DROPPED);
      s.all_own_normals = s.all_own_normals && (f & WAVE_POLYGON_NORMALS) && !(f & WAVE_POLYGON_BAD_NORMALS);
      s.all_own_textures = s.all_own_textures && (f & WAVE_POLYGON_TEXTURES) && !(f & WAVE_POLYGON_BAD_TEXTURES);
    }
  });
  return s;
}

// Where the faces go: the Import I/O record's arrays, or the whole file's
// own (Direct_Arrays).
struct Record_Arrays {
  LdVector* vertices;
  std::int32_t* vertex_indices;
  std::uint32_t* vertices_per_polygon;
  char** surface_names;
  bool copy_names;                // copies (the record's), else the translated names themselves
  LdVector* normals;
  std::int32_t* normal_indices;   // null with normals: they share the vertex indices
  LdVector* textures;
  std::int32_t* texture_indices;  // likewise
};

// Fills the arrays from the tables; the faces' corners, names, normals and
// texture coordinates, in table order, dropped faces left out.
void fill_record(bool smoothed, const Face_Summary& faces, const Record_Arrays& r) {
  WAVE_Data& d = wave;
  {
    LdVector* out = r.vertices;
    d.vertices.each_span(0, d.vertices.size(), [&](const WAVE_Vertex* v, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) *out++ = {v[i].x, v[i].y, v[i].z};
    });
  }

  std::vector<const char*> state_surface(d.states.size());
  for (std::size_t s = 0; s < d.states.size(); ++s) state_surface[s] = WAVE_Surface_Of_State(d.states[s]);

  // A face without a name keeps the surface of the face before it, so a
  // name is written only where the surface changes.
  const char* last_surface = nullptr;
  std::size_t out = 0, corner = 0;
  if (faces.all_kept) copy_table(d.vertex_indices, r.vertex_indices);
  for (std::size_t p = 0; p < d.polygons.size(); ++p) {
    const WAVE_Polygon& poly = d.polygons[p];
    if (poly.flags & WAVE_POLYGON_DROPPED) continue;
    r.vertices_per_polygon[out] = poly.corners;
    if (!faces.all_kept)
      for (std::uint32_t c = 0; c < poly.corners; ++c) r.vertex_indices[corner++] = d.vertex_indices[poly.first + c];
    const char* surface = state_surface[poly.state];
    if (surface && (!last_surface || std::strcmp(surface, last_surface) != 0)) {
      if (r.copy_names) Import_IO_Copy_String(&r.surface_names[out], surface);
      else r.surface_names[out] = const_cast<char*>(surface);
      last_surface = surface;
    }
    ++out;
  }

  if (smoothed) {
    WAVE_Store_Vertex_Normals(r.normals, r.normal_indices);
  } else if (!d.normals.empty()) {
    LdVector* values = r.normals;
    d.normals.each_span(0, d.normals.size(), [&](const WAVE_Normal* n, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) *values++ = {n[i].x, n[i].y, n[i].z};
    });
    std::size_t cursor = 0, at = 0;
    if (faces.all_kept && faces.all_own_normals && r.normal_indices) copy_table(d.normal_indices, r.normal_indices);
    for (std::size_t p = 0; p < d.polygons.size() && !(faces.all_kept && faces.all_own_normals); ++p) {
      const WAVE_Polygon& poly = d.polygons[p];
      const bool has = (poly.flags & WAVE_POLYGON_NORMALS) != 0;
      if (!(poly.flags & WAVE_POLYGON_DROPPED)) {
        for (std::uint32_t c = 0; c < poly.corners; ++c)
          r.normal_indices[at++] = keeps_own_normals(poly) ? d.normal_indices[cursor + c] : -1;
      }
      if (has) cursor += poly.corners;
    }
  }

  if (!d.texture_vertices.empty()) {
    LdVector* values = r.textures;
    d.texture_vertices.each_span(0, d.texture_vertices.size(), [&](const WAVE_Texture_Vertex* t, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) *values++ = {t[i].u, t[i].v, t[i].w};
    });
    std::size_t cursor = 0, at = 0;
    if (faces.all_kept && faces.all_own_textures && r.texture_indices)
      copy_table(d.texture_indices, r.texture_indices);
    for (std::size_t p = 0; p < d.polygons.size() && !(faces.all_kept && faces.all_own_textures); ++p) {
      const WAVE_Polygon& poly = d.polygons[p];
      const bool has = (poly.flags & WAVE_POLYGON_TEXTURES) != 0;
      if (!(poly.flags & WAVE_POLYGON_DROPPED)) {
        for (std::uint32_t c = 0; c < poly.corners; ++c)
          r.texture_indices[at++] = keeps_own_texture(poly) ? d.texture_indices[cursor + c] : -1;
      }
      if (has) cursor += poly.corners;
    }
  }
}

// The whole file's arrays from the toolkit's allocator, which its mesh
// keeps instead of copying them (the toolkit's offer), so that no Import
// I/O record is filled and copied; what the mesh does not take is freed
// here. An index table that repeats the vertex indices for every face gives
// no array: the mesh shares them, as it would after comparing the two.
// Smoothed, the normals are the file's and the averaged ones after them,
// with an index for every corner.
struct Direct_Arrays {
  std::int32_t polygons, entries, vertex_count, normal_count, texture_count;
  LdVector* vertices = nullptr;
  LdVector* normals = nullptr;
  LdVector* textures = nullptr;
  std::int32_t* vertex_indices = nullptr;
  std::int32_t* normal_indices = nullptr;
  std::int32_t* texture_indices = nullptr;
  // Every size is written; the names only where the surface changes, the
  // rest staying the zeros of fresh memory.
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint32_t[], Free> per_polygon;
  std::unique_ptr<char*[], Free> surface_names;  // the translated names themselves
  std::int64_t failed_bytes = 0;

  Direct_Arrays(std::size_t kept, std::size_t corners, const Face_Summary& faces, bool smoothed)
      : polygons(to32(kept)),
        entries(to32(corners)),
        vertex_count(to32(wave.vertices.size())),
        normal_count(to32(wave.normals.size() + (smoothed ? static_cast<std::size_t>(wave.averaged_normals) : 0))),
        texture_count(to32(wave.texture_vertices.size())),
        per_polygon(static_cast<std::uint32_t*>(std::malloc(kept * sizeof(std::uint32_t)))),
        surface_names(static_cast<char**>(std::calloc(kept, sizeof(char*)))) {
    const WAVE_Data& d = wave;
    vertices = values(vertex_count);
    if (smoothed) normals = WAVE_Hand_Over_Averaged_Normals();
    if (!normals) normals = values(normal_count);
    textures = values(texture_count);
    vertex_indices = ints(corners);
    const bool own_normal_indices =
        normal_count && (smoothed || !(faces.all_kept && faces.all_own_normals && d.normal_indices.following()));
    const bool own_texture_indices =
        texture_count && !(faces.all_kept && faces.all_own_textures && d.texture_indices.following());
    // Smoothed, every face kept: the per-corner table becomes the indices.
    if (own_normal_indices && smoothed && faces.all_kept) normal_indices = WAVE_Hand_Over_Corner_Normals();
    if (own_normal_indices && !normal_indices) normal_indices = ints(corners);
    if (own_texture_indices) texture_indices = ints(corners);
    if (!per_polygon && failed_bytes == 0) failed_bytes = static_cast<std::int64_t>(kept * sizeof(std::uint32_t));
    if (!surface_names && failed_bytes == 0) failed_bytes = static_cast<std::int64_t>(kept * sizeof(char*));
    if (failed_bytes) {
      release();
      WAVE_Out_Of_Memory_For_Polygons(failed_bytes);
    }
  }
  Direct_Arrays(const Direct_Arrays&) = delete;
  Direct_Arrays& operator=(const Direct_Arrays&) = delete;
  ~Direct_Arrays() { release(); }
  void release() {
    for (void* p : {static_cast<void*>(vertices), static_cast<void*>(normals), static_cast<void*>(textures),
                    static_cast<void*>(vertex_indices), static_cast<void*>(normal_indices),
                    static_cast<void*>(texture_indices)})
      Lx_Free_Memory(p);
    vertices = normals = textures = nullptr;
    vertex_indices = normal_indices = texture_indices = nullptr;
  }
  // Allocations that fail are said once, by the first one's size.
  void* alloc(std::int64_t bytes) {
    void* p = Lx_Alloc_Memory(0, 0, bytes);
    if (!p && failed_bytes == 0) failed_bytes = bytes;
    return p;
  }
  LdVector* values(std::int32_t n) {
    return n ? static_cast<LdVector*>(alloc(static_cast<std::int64_t>(n) * sizeof(LdVector))) : nullptr;
  }
  std::int32_t* ints(std::size_t n) {
    return static_cast<std::int32_t*>(alloc(static_cast<std::int64_t>(n * sizeof(std::int32_t))));
  }
  Record_Arrays targets() {
    return {vertices, vertex_indices, per_polygon.get(), surface_names.get(), false, normals, normal_indices,
            textures, texture_indices};
  }

  // The mesh primitive of the object being defined, as the record would
  // send it; 0 made, 1 refused.
  int send() {
    const WAVE_Data& d = wave;
    auto* sizes = reinterpret_cast<std::int32_t*>(per_polygon.get());
    return WAVE_Send_Offered_Mesh({polygons, vertex_count, normal_count, texture_count}, sizes, surface_names.get(),
                                  d.box_min, d.box_max, vertices, vertex_indices, normals, normal_indices, textures,
                                  texture_indices);
  }
};

// Whether the kept faces all have a size the record would take.
bool sizes_fit() {
  bool fit = true;
  wave.polygons.each_span(0, wave.polygons.size(), [&](const WAVE_Polygon* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (!(p[i].flags & WAVE_POLYGON_DROPPED) && (p[i].corners == 0 || p[i].corners > kWaveMaxCorners)) fit = false;
  });
  return fit;
}

}  // namespace

bool WAVE_Add_Material_Map_Pair(const std::string& pair, const std::string& material) {
  return material_map_pairs.try_emplace(pair, material).second;
}

const std::string* WAVE_Lookup_Material_Map_Pair(const std::string& pair) {
  auto found = material_map_pairs.find(pair);
  return found == material_map_pairs.end() ? nullptr : &found->second;
}

void WAVE_Free_Material_Map_Pairs() { material_map_pairs.clear(); }

void WAVE_Save_Translated_Name(LdToken kind, const std::string& name, const std::string& scene_name) {
  translations.push_back({kind, name, scene_name});
  translation_index.try_emplace(Translation_Key{kind, name}, translations.size() - 1);
  ++wave_num_translated_handle_names;
}

const char* WAVE_Translate_Name(LdToken kind, const std::string& name) {
  auto found = translation_index.find(Translation_Key{kind, name});
  return found == translation_index.end() ? nullptr : translations[found->second].scene.c_str();
}

void WAVE_Free_Translated_Names() {
  translations.clear();
  translation_index.clear();
  wave_num_translated_handle_names = 0;
}

void WAVE_Check_Polygon_Indices() {
  WAVE_Data& d = wave;
  const auto vertex_count = static_cast<std::int64_t>(d.vertices.size());
  const auto texture_count = static_cast<std::int64_t>(d.texture_vertices.size());
  const auto normal_count = static_cast<std::int64_t>(d.normals.size());
  // Most files name nothing outside their tables: one pass over each index
  // table shows it, and the faces need no look one by one.
  if (all_within(d.vertex_indices, vertex_count) && all_within(d.texture_indices, texture_count) &&
      all_within(d.normal_indices, normal_count))
    return;
  std::size_t texture_cursor = 0, normal_cursor = 0;
  for (std::size_t p = 0; p < d.polygons.size(); ++p) {
    WAVE_Polygon& poly = d.polygons[p];
    const std::uint32_t k = poly.corners;
    std::int32_t bad = 0;
    for (std::uint32_t c = 0; c < k && !bad; ++c) {
      const std::int32_t v = d.vertex_indices[poly.first + c];
      if (v < 1 || v > vertex_count) bad = v;
    }
    if (bad) {
      poly.flags |= WAVE_POLYGON_DROPPED;
      ++d.faces_dropped;
      --d.polygons_read;
      d.dropped_corners += k;
      WAVE_Report_Bad_Index(LX_Format("Polygon # %ld: vertex index %d names no vertex (the file has %lld); the "
                                      "face is left out.",
                                      static_cast<long>(p + 1), bad, static_cast<long long>(vertex_count)),
                            false);
    }
    auto check = [&](std::uint8_t has, std::uint8_t bad_flag, const auto& table,
                     std::size_t& cursor, std::int64_t count, const char* what) {
      if (!(poly.flags & has)) return;
      if (!(poly.flags & (bad_flag | WAVE_POLYGON_DROPPED))) {
        for (std::uint32_t c = 0; c < k; ++c) {
          const std::int32_t i = table[cursor + c];
          if (i < 1 || i > count) {
            poly.flags |= bad_flag;
            WAVE_Report_Bad_Index(LX_Format("Polygon # %ld: %s index %d is out of range (the file has %lld); the "
                                            "face keeps no %s of its own.",
                                            static_cast<long>(p + 1), what, i, static_cast<long long>(count),
                                            has == WAVE_POLYGON_TEXTURES ? "texture coordinates" : "normals"),
                                  false);
            break;
          }
        }
      }
      cursor += k;
    };
    check(WAVE_POLYGON_TEXTURES, WAVE_POLYGON_BAD_TEXTURES, d.texture_indices, texture_cursor, texture_count,
          "texture");
    check(WAVE_POLYGON_NORMALS, WAVE_POLYGON_BAD_NORMALS, d.normal_indices, normal_cursor, normal_count, "normal");
  }
}

void WAVE_Out_Of_Memory_For_Polygons(std::int64_t bytes) {
  Import_IO_Report_Shortage("WAVE_Output_Parsed_Data()", static_cast<long long>(bytes));
}

void WAVE_Output_Parsed_Data(const char* path) {
  WAVE_Data& d = wave;
  if (d.vertices.empty() || d.polygons.empty() || d.vertex_indices.empty()) {
    WAVE_Keep_Statistics();
    return;
  }
  WAVE_Check_Polygon_Indices();
  WAVE_Keep_Statistics();
  std::size_t kept = 0, kept_corners = 0;
  for (std::size_t p = 0; p < d.polygons.size(); ++p) {
    if (d.polygons[p].flags & WAVE_POLYGON_DROPPED) continue;
    ++kept;
    kept_corners += d.polygons[p].corners;
  }
  if (kept == 0) return;

  const bool smoothed = obj_doing_normal_smoothing && !d.smoothing_numbers.empty() &&
                        !(d.normal_index_count >= static_cast<long>(d.vertex_indices.size()) && !d.normals.empty()) &&
                        WAVE_Compute_Smoothing_Group_Normals();
  define_surfaces();
  WAVE_Report_Undefined_Materials();
  if (!smoothed && obj_splitting_method != WAVE_DONT_SPLIT && wave_split_from_tables && WAVE_Output_Split_Objects(path))
    return;

  const Face_Summary faces = summarise_faces();
  // The faces go to the toolkit in arrays it keeps, the smoothing groups'
  // normals with them; faces of a size the record refuses take the record's
  // way to its message.
  std::optional<Direct_Arrays> direct;
  if (wave_whole_from_tables && sizes_fit()) {
    ++wave_wholes_from_tables;
    direct.emplace(kept, kept_corners, faces, smoothed);
    fill_record(smoothed, faces, direct->targets());
  } else {
    const std::size_t normals = d.normals.size() + (smoothed ? static_cast<std::size_t>(d.averaged_normals) : 0);
    // The record's allocation says what it could not have.
    if (!Import_IO_Alloc_Indexedpolygons(to32(kept), to32(kept_corners), to32(d.vertices.size()), to32(normals), 0,
                                         to32(d.texture_vertices.size()), 0, 0, 0, 0, 0, 0, 1))
      Import_IO_Abort_Import("no memory for the polygon record");
    Import_Polygons_Record& r = *IPI;
    fill_record(smoothed, faces,
                {r.vertices, r.vertex_indices, r.vertices_per_polygon, r.surface_names, true, r.normals,
                 r.normal_indices, r.textures, r.texture_indices});
    Import_IO_Set_BoundingBox(d.box_min[0], d.box_min[1], d.box_min[2], d.box_max[0], d.box_max[1], d.box_max[2]);
  }
  // What the output and the split no longer need goes before the toolkit takes the arrays.
  d.vertices.clear();
  d.vertex_indices.clear();
  d.normals.clear();
  d.normal_indices.clear();
  d.texture_vertices.clear();
  d.texture_indices.clear();

  const std::string base = Import_IO_ExtractBaseFileName(path ? path : "");
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base.c_str());
  const bool no_normals = direct ? direct->normal_count == 0 : IPI->num_normals == 0;
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  const int failed = direct ? direct->send() : Import_IO_Simple_Output_Indexedpolygons();
  Lx_Object_End(Lt_CMDEND);
  direct.reset();
  Import_IO_Free_Indexedpolygons();
  if (failed) return;
  // Only a split reads the face table from here on: without names to split
  // by it goes now, and the normals' working arrays take its room.
  const bool split = obj_splitting_method != WAVE_DONT_SPLIT && !WAVE_Split_Labels_Of_States().labels.empty();
  if (!split) d.polygons.clear();
  if (no_normals && obj_compute_averaged_normals) {
    const float angle = obj_smoothing_angle;
    Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND);
  }
  std::string instance;
  Import_IO_Attach_Object_To_World(base.c_str(), object.c_str(), &instance, nullptr, nullptr);
  if (split) WAVE_Split_Polygons_Into_Objects(object, instance);
}
