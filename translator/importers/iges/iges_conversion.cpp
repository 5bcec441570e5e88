// The conversion pass over a file read by the IGES reader: the lone
// polygons of 106 entities become one mesh, every independent entity goes
// to the builder of its kind, and every entity gets the matrix of its
// chain of 124 entities.
#include "translator/importers/iges/iges_conversion.h"

#include <cmath>
#include <cstring>

// Recursive_Write_Output_File runs two passes over the directory of curr_file_info: the first
// gathers lone polygons into one mesh, the second hands each independent entry to
// iges_convert_entity, which picks a builder by entity type. Matrices come from walk_matrix_chain,
// shared by the float and double versions. The counters feed the progress display and the abort
// checks made along the way. Code after a call to Import_IO_Abort_Import relies on that call not
// returning.
iges_conversion_counters iges_counters;

namespace {

constexpr int kMaxNesting = 200;
// Used only for the total of the progress display. A kind left out, such as 100 or 106, is still
// converted; it is just not counted beforehand.
constexpr int kConvertedEntities[] = {108, 114, 118, 120, 122, 128, 143, 144, 184, 308, 402, 408, 416};

bool is_converted_kind(std::int32_t number) {
  for (int n : kConvertedEntities)
    if (n == number) return true;
  return false;
}

bool in_chain_warning_given = false;

// The next 124 of a chain, or null. A chain longer than the file has
// entries comes back on itself: it is cut with one warning.
template <class Step>
void walk_matrix_chain(std::int32_t directory_index, Step step) {
  // An index outside the directory makes no step, so a caller's matrix keeps the value it had.
  if (!curr_file_info || directory_index < 0 || directory_index >= curr_file_info->num_dir_entries()) return;
  const iges_dir_entry* entry = &curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)];
  std::int32_t steps = 0;
  const std::int32_t limit = curr_file_info->num_dir_entries();
  while (entry && entry->transform != 0) {
    iges_dir_entry* next = iges_dir_entry_of(curr_file_info, entry->transform);
    auto* matrix = next ? iges_data_of<iges_transformation_matrix>(next->param_entry) : nullptr;
    // A link that does not lead to a matrix ends the chain quietly; the steps already made stay in
    // effect.
    if (!matrix) return;
    // A chain without a loop cannot have more links than the file has entries. With 3 entries, the
    // fourth link proves a loop and is not applied.
    if (++steps > limit) {
      if (!in_chain_warning_given)
        Import_IO_printf("Warning: the transformation matrices of entity # %d (dir # %d) refer back to "
                         "themselves; the chain is cut.\n",
                         curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)].entity_type,
                         iges_sequence_of(directory_index));
      in_chain_warning_given = true;
      return;
    }
    step(*matrix);
    entry = next;
  }
}

void gather_lone_polygons(LdToken parent_kind, const char* parent_name, bool* stop) {
  Import_IO_Display_Info_Text("Preprocessing Polygon Data");
  std::vector<Iges_Polygon_Source> sources;
  const std::int32_t n = curr_file_info->num_dir_entries();
  std::int32_t considered = 0;
  // Takes entries whose subordinate and use flags are both blank or zero and that hold at least
  // three points; fewer cannot bound a polygon. The count for abort checks goes up before the data
  // is looked at, so long files without polygons still answer an abort.
  for (std::int32_t i = 0; i < n; ++i) {
    const iges_dir_entry& e = curr_file_info->dir_entries[static_cast<std::size_t>(i)];
    if (!e.param_entry || !iges_is_blank_or_zero(iges_subordinate_char(e)) || !iges_is_blank_or_zero(iges_use_char(e)))
      continue;
    if (++considered % 100 == 0) iges_check_abort(i, n);
    const auto* data = iges_data_of<iges_copious_data>(e.param_entry);
    if (data && data->n >= 3) sources.push_back({i, data});
  }
  if (sources.empty()) return;
  std::string object;
  // A nonzero result means no object was made, so there is nothing to put an instance on.
  if (iges_output_polygon_mesh(sources, "lone polygons", &object, true)) return;
  const char* instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, "lone polygons");
  Lx_Add_Instance(Lt_INSTANCE, instance, Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance, parent_kind, parent_name, Lt_CMDEND);
  ++iges_counters.objects_created;
  // Welding must come before the normals. The mesh gives each polygon corner a vertex of its own,
  // so neighbouring polygons share none until equal points are joined, and smoothing across an
  // edge would have nothing to work with.
  if (compute_normals) {
    float threshold = iges_vertex_welding_threshold;
    const int welded = Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_COMBINE, Lt_VERTEX, &threshold, Lt_CMDEND);
    // A result of -1 is not treated as an error: it ends the conversion through stop, and the
    // caller then skips its entity pass. Other negative results abort the import.
    if (welded == -1) {
      *stop = true;
      return;
    }
    if (welded < 0) Import_IO_Abort_Import("welding the lone polygons failed");
    float angle = igs_smoothing_angle;
    if (Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND) < 0)
      Import_IO_Abort_Import("computing the normals of the lone polygons failed");
  }
}

}  // namespace

// Directory entries take two lines each, so sequence numbers run 1, 3, 5 and so on, and number 7
// gives index 3. The guess counts only if the address matches; otherwise a full search follows,
// and -1 means the entry is not in the current file.
std::int32_t iges_index_of(const iges_dir_entry* entry) {
  if (!curr_file_info || !entry) return -1;
  const std::int32_t n = curr_file_info->num_dir_entries();
  // Entries live in a deque: find it by its sequence number first.
  const std::int32_t guess = (entry->sequence_number - 1) / 2;
  if (guess >= 0 && guess < n && &curr_file_info->dir_entries[static_cast<std::size_t>(guess)] == entry) return guess;
  for (std::int32_t i = 0; i < n; ++i)
    if (&curr_file_info->dir_entries[static_cast<std::size_t>(i)] == entry) return i;
  return -1;
}

void iges_check_abort(std::int32_t done, std::int32_t total) {
  Import_Progress_Record progress{20, done, total, iges_counters.objects_created, iges_counters.polygons_created};
  if (Import_IO_Check_For_Abort(&progress)) Import_IO_Abort_Import("IGES import aborted");
}

// With reset false the chain is multiplied onto what m already holds, so a matrix from an
// enclosing level can be carried on.
void iges_get_entity_matrix(bool reset, std::int32_t directory_index, LdMatrix* m) {
  if (reset) Lx_Matrix_Identity(m);
  walk_matrix_chain(directory_index,
                    [&](const iges_transformation_matrix& t) { Lx_Matrix_Multiply(1, m, &t.matrix, m); });
}

void iges_matrix_multiply_double(const double a[4][4], const double b[4][4], double out[4][4]) {
  // The product is built aside because out may be one of the inputs, as in
  // iges_get_entity_matrix_double, where m is both.
  double r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      r[i][j] = s;
    }
  std::memcpy(out, r, sizeof r);
}

// Each link is multiplied on the right: an entity with matrix A, whose own entry refers to B, gets
// A times B. Translations sit in the last row, so A acts first and B after it. The result is 0
// when no matrix was found, and m is then the identity or the caller's value.
int iges_get_entity_matrix_double(bool reset, std::int32_t directory_index, double m[4][4]) {
  if (reset)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
  int found = 0;
  walk_matrix_chain(directory_index, [&](const iges_transformation_matrix& t) {
    iges_matrix_multiply_double(m, t.matrix_double, m);
    found = 1;
  });
  return found;
}

void iges_set_instance_matrix(const char* instance, const LdMatrix& m) {
  // The transform multiplies onto the instance's present matrix, so the reset must come first for
  // the result to be m alone.
  Lx_Instance(instance, Lt_RESETMATRIX, Lt_CMDEND);
  LdMatrix copy = m;
  Lx_Transform(Lt_INSTANCE, instance, Lt_POSTMULTIPLY, Lt_MATRIX, &copy, Lt_CMDEND);
}

// Returns 1 without making anything for an empty list or too many points, and 0 once the object is
// defined. Placing an instance of it is left to the caller.
int iges_output_polygon_mesh(const std::vector<Iges_Polygon_Source>& sources, const char* base, std::string* object,
                             bool abort_queries) {
  // Summed in 64 bits so that the test against INT32_MAX sees the true total before it is
  // narrowed.
  std::int64_t vertices = 0, normals = 0;
  for (const Iges_Polygon_Source& s : sources) {
    vertices += s.data->n;
    if (s.data->ip != 1 && s.data->ip != 2) normals += s.data->n;
  }
  if (sources.empty() || vertices > INT32_MAX) return 1;
  const auto polygons = static_cast<std::int32_t>(sources.size());
  const auto count = static_cast<std::int32_t>(vertices);
  // Normals have indices of their own: a polygon without them gets -1.
  Import_Polygons_Record* r =
      Import_IO_Alloc_Indexedpolygons(polygons, count, count, static_cast<std::int32_t>(normals), 0, 0, 0, 0, 0, 1, 0,
                                      0, 0);
  if (!r) Import_IO_Abort_Import("out of memory for the IGES polygons");
  iges_counters.polygons_created += polygons;
  Import_IO_Display_Info_Text("Processing Polygon Data");
  std::int32_t v = 0, nv = 0;
  for (std::size_t p = 0; p < sources.size(); ++p) {
    const Iges_Polygon_Source& s = sources[p];
    if (abort_queries && (p + 1) % 100 == 0) iges_check_abort(s.directory_index, curr_file_info->num_dir_entries());
    LdMatrix m, normal_matrix;
    // Each polygon's matrix is applied to its points here, so polygons with different matrices fit
    // in one mesh and the mesh needs no matrix for them.
    iges_get_entity_matrix(true, s.directory_index, &m);
    const iges_copious_data& d = *s.data;
    const bool with_normals = d.ip != 1 && d.ip != 2;
    if (with_normals) {
      // Normals go through the inverse transpose of the linear part.
      LdMatrix linear = m, inverse;
      // Moving a polygon does not turn its normals, so the translation is cleared. With x scaled
      // by 2, a normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalised, and so stays
      // perpendicular. A matrix without an inverse leaves normals unturned.
      linear[3][0] = linear[3][1] = linear[3][2] = 0;
      if (!Lx_Matrix_Invert(&linear, &inverse)) Lx_Matrix_Identity(&inverse);
      Lx_Matrix_Transpose(&inverse, &normal_matrix);
    }
    // Form 1 stores one z and then x, y pairs, so point 1 starts at 1 + 1 * 2 = 3. Form 2 stores
    // x, y, z, and the others add a normal, so their point 2 starts at 12.
    const std::size_t stride = d.ip == 1 ? 2 : d.ip == 2 ? 3 : 6;
    const std::size_t first = d.ip == 1 ? 1 : 0;
    const double common_z = d.ip == 1 && !d.data.empty() ? d.data[0] : 0.0;
    r->vertices_per_polygon[p] = static_cast<std::uint32_t>(d.n);
    for (std::int32_t t = 0; t < d.n; ++t) {
      const std::size_t at = first + static_cast<std::size_t>(t) * stride;
      double xyz[3] = {0, 0, 0};
      // A point count larger than the data holds gives points at the origin instead of a read past
      // the end, and the arrays keep their announced sizes.
      if (at + stride <= d.data.size()) {
        xyz[0] = d.data[at];
        xyz[1] = d.data[at + 1];
        xyz[2] = d.ip == 1 ? common_z : d.data[at + 2];
      }
      // The flip comes before the matrix, for points and normals alike, so the matrices act on
      // flipped coordinates.
      if (iges_flip_axes) iges_flip_tuple(xyz);
      LdVector point{static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])};
      Lx_Vector_Transform(1, 1, 1, 1, 1, 1, &point, &m, &r->vertices[v]);
      r->vertex_indices[v] = v;
      // Starts as -1 and is replaced below where a normal exists. A plain triangle followed by a
      // quad with normals gets -1, -1, -1, 0, 1, 2, 3, because nv moves only with stored normals
      // while v counts all corners.
      if (r->normal_indices) r->normal_indices[v] = -1;
      if (with_normals) {
        double n3[3] = {0, 0, 0};
        if (at + 6 <= d.data.size()) n3[0] = d.data[at + 3], n3[1] = d.data[at + 4], n3[2] = d.data[at + 5];
        if (iges_flip_axes) iges_flip_tuple(n3);
        LdVector normal{static_cast<float>(n3[0]), static_cast<float>(n3[1]), static_cast<float>(n3[2])};
        Lx_Vector_Transform(1, 1, 1, 1, 1, 1, &normal, &normal_matrix, &r->normals[nv]);
        Lx_Vector_Normalize(&r->normals[nv]);
        if (r->normal_indices) r->normal_indices[v] = nv;
        ++nv;
      }
      ++v;
    }
  }
  Import_IO_Compute_BoundingBox(r->num_vertices, r->vertices);
  *object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base);
  Lx_Object_Define(object->c_str(), Lt_CMDEND);
  // The output and free calls take no record: they work on the one allocated above, so no other
  // may be allocated before the free.
  Import_IO_Output_Indexedpolygons(0, nullptr, 0, 30.0f);
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  return 0;
}

// The record chooses the builder, while directory_index supplies the status flags and leads to the
// matrix. The trim loops matter only to the surface kinds.
void iges_convert_entity(LdToken parent_kind, const char* parent_name, iges_param_entry* record,
                         std::int32_t directory_index, const Iges_Trim_Loops& loops) {
  if (!record || !curr_file_info || directory_index < 0 || directory_index >= curr_file_info->num_dir_entries())
    return;
  // Groups, subfigures and assemblies nest: a file nesting them deeper
  // than any model does would only exhaust the stack.
  static int depth = 0;
  if (depth >= kMaxNesting) {
    Import_IO_printf("Warning: entity (dir # %d) is nested more than %d deep; it is not converted.\n",
                     iges_sequence_of(directory_index), kMaxNesting);
    return;
  }
  // Lowers the depth on each way out, exceptions included. A count left too high would make later
  // entities look nested too deep, since depth is static and outlives the call.
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } nested;
  if (++iges_counters.entities_visited % 20 == 0)
    iges_check_abort(iges_counters.entities_visited, iges_counters.entities_to_convert);
  iges_dir_entry& entry = curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)];
  const char sub = iges_subordinate_char(entry);
  // A curve may become a face when it is independent or only logically dependent ('2'). Status '1'
  // or '3' marks it as physically part of another entity, whose builder uses it.
  const bool face_status = iges_is_blank_or_zero(sub) || sub == '2';
  switch (record->entity_type) {
    case 100:
      if (face_status && iges_convert_circle_to_disc)
        iges_convert_circular_disc(parent_kind, parent_name, iges_data_of<iges_circular_arc>(record), directory_index);
      return;
    case 102:
    case 104:
    case 106:
    case 112:
    case 126:
      if (face_status && iges_convert_closed_curves_to_faces)
        iges_convert_closed_curve_face(parent_kind, parent_name, record, directory_index);
      return;
    case 108:
      iges_convert_plane(parent_kind, parent_name, iges_data_of<iges_plane>(record), directory_index);
      return;
    // These give no output of their own: lines, matrices, boundary curves and subfigure
    // definitions serve the entities that refer to them. Listing them keeps them out of the
    // default, which would report them as unsupported.
    case 110:
    case 124:
    case 141:
    case 142:
    case 308:
      return;
    case 114:
    case 118:
    case 120:
    case 122:
    case 128:
      iges_convert_surface(parent_kind, parent_name, record, directory_index, loops);
      return;
    case 143:
      iges_report_143_trimmed_surface();
      return;
    case 144:
      iges_convert_trimmed_surface(directory_index, parent_kind, parent_name, iges_data_of<iges_trimmed_surface>(record));
      return;
    case 184:
      iges_convert_solid_assembly(parent_kind, parent_name, iges_data_of<iges_solid_assembly>(record), directory_index);
      return;
    case 402:
      iges_convert_group(parent_kind, parent_name, iges_data_of<iges_group>(record), directory_index);
      return;
    case 408:
      iges_convert_subfigure_instance(parent_kind, parent_name, iges_data_of<iges_subfigure_instance>(record),
                                      directory_index);
      return;
    case 416:
      iges_convert_external_reference(parent_kind, parent_name, iges_data_of<iges_external_reference>(record),
                                      directory_index);
      return;
    default:
      if (igs_report_unsupported_entitites)
        Import_IO_printf("Output: Entity # %d (%s) not supported\n", record->entity_type,
                         lookup_entity_desc(record->entity_type));
  }
}

// With reset at 0 the call adds to the counters of the run so far and keeps its warning state,
// which lets one file be output as part of another. The result is 0 in each case.
int Recursive_Write_Output_File(std::int16_t skip_lone_polygons, std::int16_t reset, LdToken parent_kind,
                                const char* parent_name) {
  if (!curr_file_info) return 0;
  if (reset) {
    iges_counters = {};
    in_chain_warning_given = false;
    iges_free_material_cache();
    iges_reset_structure_state();
  }
  iges_enter_file(curr_file_info);
  // Pairs with iges_enter_file on each way out, also when an exception leaves a builder.
  struct Leave {
    ~Leave() { iges_leave_file(); }
  } leave;
  bool stop = false;
  if (!skip_lone_polygons) gather_lone_polygons(parent_kind, parent_name, &stop);
  if (!stop) {
    Import_IO_Display_Info_Text("Processing and Optimizing IGES Data");
    // Held in a local so that the loops stay on this file even if curr_file_info changes while an
    // entity is converted.
    iges_file_info* file = curr_file_info;
    const std::int32_t n = file->num_dir_entries();
    iges_counters.entities_to_convert = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      const iges_param_entry* p = file->dir_entries[static_cast<std::size_t>(i)].param_entry;
      if (p && is_converted_kind(p->entity_type)) ++iges_counters.entities_to_convert;
    }
    iges_counters.entities_visited = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      iges_dir_entry& e = file->dir_entries[static_cast<std::size_t>(i)];
      // Counts the type named in the directory, before the checks below, so unsupported and
      // dependent entries are included. The range test keeps a bad type number from writing
      // outside the table.
      if (e.entity_type >= 0 && e.entity_type < kIgesEntityNumbers) ++entity_counts[e.entity_type];
      if (!e.param_entry) {
        if (igs_report_unsupported_entitites)
          Import_IO_printf("Output: '%s (%d)' entity not supported.\n", lookup_entity_desc(e.entity_type),
                           e.entity_type);
        continue;
      }
      // A dependent entry is left to the entity that owns it; converting it here as well would
      // output it twice.
      if (!iges_is_blank_or_zero(iges_subordinate_char(e))) continue;
      const std::int32_t type = e.param_entry->entity_type;
      // Assemblies, groups and external references are taken whatever their use flag says; the
      // other kinds need it blank or zero, which marks plain geometry.
      if (type == 184 || type == 402 || type == 416 || iges_is_blank_or_zero(iges_use_char(e)))
        iges_convert_entity(parent_kind, parent_name, e.param_entry, i);
    }
  }
  iges_free_material_cache();
  return 0;
}
