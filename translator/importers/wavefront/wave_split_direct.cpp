// The split of a Wavefront import built straight from the parsed tables:
// when every kept face goes to a name of the split and each name's faces
// follow one another in the names' order (as a file of "g" blocks has
// them), each name's object is made from its own faces with the values
// they use, numbered in the tables' order, as the copying split would make
// it. No object of the whole file is built and copied from: the import
// holds the tables and the finished objects only, hands each object's
// arrays to its mesh, and gives back the tables' blocks as the names that
// read them are done. The objects' arrays are filled on every worker, one
// name a job; the objects are made in the names' order on the calling
// thread, so that names, messages and the scene are one thread's.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/work_crew.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_import.h"

bool wave_split_from_tables = true;
long wave_splits_from_tables = 0;

namespace {

bool keeps_own_texture(const WAVE_Polygon& p) {
  return (p.flags & WAVE_POLYGON_TEXTURES) && !(p.flags & WAVE_POLYGON_BAD_TEXTURES);
}
bool keeps_own_normals(const WAVE_Polygon& p) {
  return (p.flags & WAVE_POLYGON_NORMALS) && !(p.flags & WAVE_POLYGON_BAD_NORMALS);
}

std::int32_t clamp32(long long v) { return v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v); }

// The values of one table that a name's faces use, numbered from 0 in the
// table's order (1-based indices in and out).
class Value_Numbers {
 public:
  void reset() {
    low_ = INT32_MAX;
    high_ = -1;
    count_ = 0;
    number_.clear();
  }
  void note(std::int32_t v) {
    if (v < low_) low_ = v;
    if (v > high_) high_ = v;
  }
  void open() {
    if (high_ >= low_) number_.assign(static_cast<std::size_t>(high_ - low_ + 1), -1);
  }
  void mark(std::int32_t v) { number_[static_cast<std::size_t>(v - low_)] = 0; }
  void number() {
    for (std::int32_t& n : number_)
      if (n >= 0) n = count_++;
  }
  std::int32_t count() const { return count_; }
  std::int32_t index_of(std::int32_t v) const { return number_[static_cast<std::size_t>(v - low_)] + 1; }
  // Calls f(v) for the used values in order.
  template <class F>
  void each(F&& f) const {
    for (std::size_t i = 0; i < number_.size(); ++i)
      if (number_[i] >= 0) f(low_ + static_cast<std::int32_t>(i));
  }

 private:
  std::int32_t low_ = INT32_MAX, high_ = -1, count_ = 0;
  std::vector<std::int32_t> number_;
};

// Where the index tables are read: the polygon reached and the entries of
// the normal and texture tables before it.
struct Cursor {
  std::size_t polygon = 0, normal = 0, texture = 0;
  void pass(const WAVE_Polygon& poly) {
    if (poly.flags & WAVE_POLYGON_NORMALS) normal += poly.corners;
    if (poly.flags & WAVE_POLYGON_TEXTURES) texture += poly.corners;
    ++polygon;
  }
};

// A name's faces: polygons [first, end) of the table, the kept ones, the
// lowest vertex, normal and texture numbers they use, the cursor at its
// first face and the surface the faces before it left.
struct Run {
  std::size_t first = 0, end = 0;
  std::size_t faces = 0, corners = 0;
  std::int32_t lowest[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
  Cursor start;
  const char* surface_before = nullptr;
};

// The surface of the faces so far, as the face list gives it: a face's
// state with a surface of another name changes it; true when it changed.
bool surface_step(const char*& surface, const char* s) {
  if (!s || s == surface || (surface && std::strcmp(s, surface) == 0)) return false;
  surface = s;
  return true;
}

// Calls f(poly, normal entry, texture entry) for the kept faces of a run,
// from a cursor at its first polygon, which it leaves past the run.
template <class F>
void each_face(const Run& run, Cursor& at, F&& f) {
  const WAVE_Data& d = wave;
  for (; at.polygon < run.end;) {
    const WAVE_Polygon& poly = d.polygons[at.polygon];
    if (!(poly.flags & WAVE_POLYGON_DROPPED)) f(poly, at.normal, at.texture);
    at.pass(poly);
  }
}

// One object's arrays, from the toolkit's allocator, which its mesh keeps
// instead of copying them (the toolkit's offer); what it does not take is
// freed here. They are filled on a worker: an allocation that fails is
// kept (`failed_bytes`) and said by report() on the calling thread.
struct Part_Arrays {
  std::int32_t polygons, entries, vertex_count, normal_count, texture_count;
  LdVector* vertices = nullptr;
  LdVector* normals = nullptr;
  LdVector* textures = nullptr;
  std::int32_t* vertex_indices = nullptr;
  std::int32_t* normal_indices = nullptr;
  std::int32_t* texture_indices = nullptr;
  std::int32_t* vertices_per_polygon = nullptr;
  char** surface_names = nullptr;  // not owned: the translated names
  std::int64_t failed_bytes = 0;

  Part_Arrays(std::size_t faces, std::size_t corners, std::int32_t v, std::int32_t n, std::int32_t t,
              bool with_surfaces)
      : polygons(clamp32(static_cast<long long>(faces))),
        entries(clamp32(static_cast<long long>(corners))),
        vertex_count(v),
        normal_count(n),
        texture_count(t) {
    vertices = values(v);
    normals = values(n);
    textures = values(t);
    vertex_indices = ints(corners);
    vertices_per_polygon = ints(faces);
    if (with_surfaces) surface_names = static_cast<char**>(alloc(1, static_cast<std::int64_t>(faces * sizeof(char*))));
  }
  bool ok() const { return failed_bytes == 0; }
  // Says a failed allocation (the import ends there).
  void report() const {
    if (!ok()) WAVE_Out_Of_Memory_For_Polygons(failed_bytes);
  }
  // Stores an attribute's index of entry `at`, whose vertex index is
  // written: while every entry repeats the vertex index the attribute has
  // no array (the mesh shares the vertex indices, as it would after
  // comparing them). False when its array could not be had.
  bool put_index(std::int32_t*& array, std::size_t at, std::int32_t index) {
    if (!array) {
      if (index == vertex_indices[at]) return true;
      array = ints(static_cast<std::size_t>(entries));
      if (!array) return false;
      std::memcpy(array, vertex_indices, at * sizeof(std::int32_t));
    }
    array[at] = index;
    return true;
  }
  Part_Arrays(const Part_Arrays&) = delete;
  Part_Arrays& operator=(const Part_Arrays&) = delete;
  ~Part_Arrays() { free_untaken(); }

  void* alloc(std::int16_t clear, std::int64_t bytes) {
    void* p = bytes > 0 ? Lx_Alloc_Memory(0, clear, bytes) : nullptr;
    if (!p && failed_bytes == 0) failed_bytes = bytes > 0 ? bytes : 1;
    return p;
  }
  LdVector* values(std::int32_t n) {
    return n ? static_cast<LdVector*>(alloc(0, static_cast<std::int64_t>(n) * sizeof(LdVector))) : nullptr;
  }
  std::int32_t* ints(std::size_t n) {
    return static_cast<std::int32_t*>(alloc(0, static_cast<std::int64_t>(n * sizeof(std::int32_t))));
  }

  // The mesh primitive of the object being defined; 0 made, 1 refused.
  int send(const float box[6]) {
    return WAVE_Send_Offered_Mesh({polygons, vertex_count, normal_count, texture_count}, vertices_per_polygon,
                                  surface_names, box, box + 3, vertices, vertex_indices, normals, normal_indices,
                                  textures, texture_indices);
  }

  void free_untaken() {
    for (void* p : {static_cast<void*>(vertices), static_cast<void*>(normals), static_cast<void*>(textures),
                    static_cast<void*>(vertex_indices), static_cast<void*>(normal_indices),
                    static_cast<void*>(texture_indices), static_cast<void*>(vertices_per_polygon),
                    static_cast<void*>(surface_names)})
      Lx_Free_Memory(p);
    vertices = normals = textures = nullptr;
    vertex_indices = normal_indices = texture_indices = vertices_per_polygon = nullptr;
    surface_names = nullptr;
  }
};

void put_vector(LdVector* out, float x, float y, float z) { *out = {x, y, z}; }

// A name's object as a worker fills it: the values its faces use, numbered
// in the tables' order, its arrays and box, whether one surface serves every
// face, the surface its faces leave and the cursor past its last face.
struct Part {
  Value_Numbers vertices, normals, textures;
  std::unique_ptr<Part_Arrays> arrays;
  float box[6] = {0, 0, 0, 0, 0, 0};
  bool one_surface = true;
  const char* surface_after = nullptr;
  Cursor end;
};

// Reads the tables only (their blocks of the runs still to come stay while
// it runs); writes nothing but `p`.
void fill_part(const Run& run, const std::vector<const char*>& state_surface, Part& p) {
  const WAVE_Data& d = wave;
  Cursor cursor = run.start;
  const char* surface = run.surface_before;

  // The values the faces use, and whether they change surface.
  p.vertices.reset();
  p.normals.reset();
  p.textures.reset();
  p.one_surface = true;
  bool first = true;
  each_face(run, cursor, [&](const WAVE_Polygon& poly, std::size_t n, std::size_t t) {
    if (surface_step(surface, state_surface[poly.state]) && !first) p.one_surface = false;
    first = false;
    for (std::uint32_t c = 0; c < poly.corners; ++c) p.vertices.note(d.vertex_indices[poly.first + c]);
    if (keeps_own_normals(poly))
      for (std::uint32_t c = 0; c < poly.corners; ++c) p.normals.note(d.normal_indices[n + c]);
    if (keeps_own_texture(poly))
      for (std::uint32_t c = 0; c < poly.corners; ++c) p.textures.note(d.texture_indices[t + c]);
  });
  p.vertices.open();
  p.normals.open();
  p.textures.open();
  cursor = run.start;
  each_face(run, cursor, [&](const WAVE_Polygon& poly, std::size_t n, std::size_t t) {
    for (std::uint32_t c = 0; c < poly.corners; ++c) p.vertices.mark(d.vertex_indices[poly.first + c]);
    if (keeps_own_normals(poly))
      for (std::uint32_t c = 0; c < poly.corners; ++c) p.normals.mark(d.normal_indices[n + c]);
    if (keeps_own_texture(poly))
      for (std::uint32_t c = 0; c < poly.corners; ++c) p.textures.mark(d.texture_indices[t + c]);
  });
  p.vertices.number();
  p.normals.number();
  p.textures.number();

  p.arrays = std::make_unique<Part_Arrays>(run.faces, run.corners, p.vertices.count(), p.normals.count(),
                                           p.textures.count(), !p.one_surface);
  Part_Arrays& r = *p.arrays;
  p.end = run.start;
  p.surface_after = surface;
  if (!r.ok()) return;
  float* box = p.box;
  {
    // The box as the toolkit measures the values in order.
    LdVector* out = r.vertices;
    bool first_value = true;
    p.vertices.each([&](std::int32_t v) {
      const WAVE_Vertex& pt = d.vertices[static_cast<std::size_t>(v - 1)];
      const float point[3] = {pt.x, pt.y, pt.z};
      put_vector(out++, pt.x, pt.y, pt.z);
      for (int i = 0; i < 3; ++i) {
        if (first_value) {
          box[i] = box[3 + i] = point[i];
          continue;
        }
        if (point[i] > box[3 + i]) box[3 + i] = point[i];
        if (point[i] < box[i]) box[i] = point[i];
      }
      first_value = false;
    });
  }
  if (r.normals) {
    LdVector* out = r.normals;
    p.normals.each([&](std::int32_t v) {
      const WAVE_Normal& n = d.normals[static_cast<std::size_t>(v - 1)];
      put_vector(out++, n.x, n.y, n.z);
    });
  }
  if (r.textures) {
    LdVector* out = r.textures;
    p.textures.each([&](std::int32_t v) {
      const WAVE_Texture_Vertex& t = d.texture_vertices[static_cast<std::size_t>(v - 1)];
      put_vector(out++, t.u, t.v, t.w);
    });
  }
  std::size_t face = 0, corner = 0;
  surface = run.surface_before;
  cursor = run.start;
  bool arrays_had = true;
  each_face(run, cursor, [&](const WAVE_Polygon& poly, std::size_t n, std::size_t t) {
    // The first face names its surface even when it inherits it.
    if ((surface_step(surface, state_surface[poly.state]) || face == 0) && r.surface_names)
      r.surface_names[face] = const_cast<char*>(surface);
    r.vertices_per_polygon[face++] = poly.corners;
    for (std::uint32_t c = 0; c < poly.corners; ++c)
      r.vertex_indices[corner + c] = p.vertices.index_of(d.vertex_indices[poly.first + c]);
    if (r.normal_count && arrays_had) {
      const bool own = keeps_own_normals(poly);
      for (std::uint32_t c = 0; c < poly.corners && arrays_had; ++c)
        arrays_had = r.put_index(r.normal_indices, corner + c, own ? p.normals.index_of(d.normal_indices[n + c]) : -1);
    }
    if (r.texture_count && arrays_had) {
      const bool own = keeps_own_texture(poly);
      for (std::uint32_t c = 0; c < poly.corners && arrays_had; ++c)
        arrays_had =
            r.put_index(r.texture_indices, corner + c, own ? p.textures.index_of(d.texture_indices[t + c]) : -1);
    }
    corner += poly.corners;
  });
  p.end = cursor;
}

}  // namespace

bool WAVE_Output_Split_Objects(const char* path) {
  WAVE_Data& d = wave;
  // Normals computed over the whole object would differ at the names' borders.
  if (d.normals.empty() && obj_compute_averaged_normals) return false;
  const WAVE_Split_Labels split = WAVE_Split_Labels_Of_States();
  const std::vector<std::string>& labels = split.labels;
  if (labels.empty()) return false;
  std::vector<const char*> state_surface(d.states.size());
  for (std::size_t s = 0; s < d.states.size(); ++s) state_surface[s] = WAVE_Surface_Of_State(d.states[s]);

  std::vector<Run> runs(labels.size());
  std::size_t faces = 0;
  std::int32_t last = 0;
  Cursor scan;
  const char* scan_surface = nullptr;
  while (scan.polygon < d.polygons.size()) {
    const WAVE_Polygon& poly = d.polygons[scan.polygon];
    if (poly.flags & WAVE_POLYGON_DROPPED) {
      scan.pass(poly);
      continue;
    }
    const std::int32_t label = split.state_label[poly.state];
    if (label < last || poly.corners == 0) return false;
    // A first face without a surface would leave the objects' lists the inherited one.
    if (faces == 0 && !state_surface[poly.state]) return false;
    last = label;
    Run& run = runs[static_cast<std::size_t>(label)];
    if (run.faces == 0) {
      run.first = scan.polygon;
      run.start = scan;
      run.surface_before = scan_surface;
    }
    surface_step(scan_surface, state_surface[poly.state]);
    run.end = scan.polygon + 1;
    ++run.faces;
    run.corners += poly.corners;
    ++faces;
    for (std::uint32_t c = 0; c < poly.corners; ++c) {
      run.lowest[0] = std::min(run.lowest[0], d.vertex_indices[poly.first + c]);
      if (keeps_own_normals(poly)) run.lowest[1] = std::min(run.lowest[1], d.normal_indices[scan.normal + c]);
      if (keeps_own_texture(poly)) run.lowest[2] = std::min(run.lowest[2], d.texture_indices[scan.texture + c]);
    }
    scan.pass(poly);
  }
  if (faces == 0) return false;
  // One name holding every face keeps the file's object (its instance renamed).
  for (const Run& run : runs)
    if (run.faces == faces) return false;
  // The values below the lowest that the names after a run use are not read
  // again once the run is done.
  std::vector<std::array<std::int32_t, 3>> later_lowest(runs.size() + 1, {INT32_MAX, INT32_MAX, INT32_MAX});
  for (std::size_t j = runs.size(); j-- > 0;)
    for (int k = 0; k < 3; ++k) later_lowest[j][k] = std::min(later_lowest[j + 1][k], runs[j].lowest[k]);

  // The file's object and its instance, named and attached as the copying
  // split finds them and removed when it is done, so that every name given
  // after them is the same.
  const std::string base = Import_IO_ExtractBaseFileName(path ? path : "");
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base.c_str());
  Lx_Add_Empty_Node(Lt_OBJECT, object.c_str(), Lt_CMDEND);
  std::string instance;
  Import_IO_Attach_Object_To_World(base.c_str(), object.c_str(), &instance, nullptr, nullptr);
  Import_IO_Display_Info_Text("Separating Polygons Into Different Objects");

  // One name a job: its arrays filled on any worker, its object made on
  // this thread in the names' order.
  const std::size_t window = LX_Work_Window(LX_Work_Crew_Size());
  std::vector<Part> parts(window);
  LX_Run_Ordered(
      window,
      [&](std::uint64_t j, std::size_t) {
        if (j >= labels.size()) return false;
        Import_Progress_Record progress{20, clamp32(static_cast<long long>(j)),
                                        clamp32(static_cast<long long>(labels.size())), clamp32(d.split_objects + 1),
                                        clamp32(d.polygons_read)};
        if (Import_IO_Check_For_Abort(&progress)) Import_IO_Abort_Import("");
        return true;
      },
      [&](std::uint64_t j, std::size_t slot) {
        const Run& run = runs[static_cast<std::size_t>(j)];
        if (run.faces > 0) fill_part(run, state_surface, parts[slot]);
      },
      [&](std::uint64_t j, std::size_t slot) {
        const Run& run = runs[static_cast<std::size_t>(j)];
        if (run.faces == 0) return;
        Part& part_data = parts[slot];
        Part_Arrays& r = *part_data.arrays;
        const std::string part = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, labels[j].c_str());
        r.report();
        const Cursor& cursor = part_data.end;

        // What the faces before the next name used goes back before the
        // object is made from the record.
        const std::size_t entries_used =
            run.end < d.polygons.size() ? d.polygons[run.end].first : d.vertex_indices.size();
        // Index tables that repeat the vertex indices are read from them.
        std::size_t vertex_entries_used = entries_used;
        if (d.normal_indices.following()) vertex_entries_used = std::min(vertex_entries_used, cursor.normal);
        if (d.texture_indices.following()) vertex_entries_used = std::min(vertex_entries_used, cursor.texture);
        auto values_used = [&](int k, std::size_t count) {
          const std::int32_t low = later_lowest[j + 1][k];
          return low == INT32_MAX ? count : static_cast<std::size_t>(low - 1);
        };
        d.polygons.release_before(run.end);
        d.vertex_indices.release_before(vertex_entries_used);
        d.normal_indices.release_before(cursor.normal);
        d.texture_indices.release_before(cursor.texture);
        d.vertices.release_before(values_used(0, d.vertices.size()));
        d.normals.release_before(values_used(1, d.normals.size()));
        d.texture_vertices.release_before(values_used(2, d.texture_vertices.size()));

        Lx_Object_Define(part.c_str(), Lt_CMDEND);
        const int failed = r.send(part_data.box);
        Lx_Object_End(Lt_CMDEND);
        part_data.arrays.reset();
        if (failed) return;
        // A copied object's local axes are left to be computed when asked for.
        LdAxes axes{};
        for (int i = 0; i < 4; ++i) axes.axes.m[i][i] = 1.0f;
        axes.scale = 1.0f;
        axes.aligned_to_global = 1;
        Lx_Object(part.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND);
        // One surface for every face is the object's, not a list.
        if (part_data.one_surface)
          Lx_Surfacelink(Lt_SURFACE, part_data.surface_after, Lt_OBJECT, part.c_str(), Lt_CMDEND);
        ++d.split_objects;
        Import_IO_Attach_Object_To_World(labels[j].c_str(), part.c_str(), nullptr, nullptr, nullptr);
      });
  // As the whole object's output leaves them: the faces go with the run data.
  d.vertices.clear();
  d.vertex_indices.clear();
  d.normals.clear();
  d.normal_indices.clear();
  d.texture_vertices.clear();
  d.texture_indices.clear();
  d.polygons.clear();
  Lx_Detach(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  Lx_Remove(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  Lx_Remove(Lt_OBJECT, object.c_str(), Lt_CMDEND);
  ++wave_splits_from_tables;
  return true;
}
