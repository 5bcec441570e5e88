// The calls between the files of the IGES conversion: the pass and its
// dispatcher (iges_conversion.cpp), curves (iges_convert_curves.cpp),
// surfaces (iges_convert_surfaces.cpp), patch output (iges_patch_output.cpp),
// materials and kit errors (iges_materials.cpp) and the structure entities
// (iges_convert_structures.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/nurbs/nlib.h"
#include "translator/importers/iges/iges_import.h"

// --- conversion state (one import at a time) -------------------------------------------

struct iges_conversion_counters {
  std::int32_t entities_to_convert = 0;
  std::int16_t entities_visited = 0;
  std::int32_t objects_created = 0;
  std::int32_t polygons_created = 0;
  std::string last_instance_name;
  bool model_space_warning_given = false;
};
extern iges_conversion_counters iges_counters;

struct iges_assembly_state_record {
  bool active = false;
  bool object_open = false;
  std::int32_t patch_count = 0;
  std::string object_name;
  std::string instance_name;
};
extern iges_assembly_state_record iges_assembly_state;

// A gap of a trim loop in (u, v) between two of its curves that meet in
// space only where the surface collapses (a pole, a cone's tip), closed by a
// line from `from` to `to` that the base surface must confirm.
struct Iges_Loop_Gap {
  double from[2], to[2];
};
using Iges_Loop_Gaps = std::vector<Iges_Loop_Gap>;

// The (u, v) of a base surface as its trim loops need it: its range in each
// direction, lo to hi; how far a whole turn moves a loop there (0: none);
// whether the surface, as the kit builds a B-spline surface, meets itself
// across the direction (its period then its range), along its seam at
// lo + k periods.
struct Iges_Loop_Space {
  double period[2] = {0, 0};
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  bool closed[2] = {false, false};
};

// A coordinate (0 x, 1 y) of a kit control point divided by its weight (no
// weight, or 0, counting as 1), and the same coordinate set, the weight kept.
inline double iges_weight_of(const NL_HPoint& h) { return (h.w == NL_NOWEIGHT || h.w == 0.0) ? 1.0 : h.w; }
inline double iges_coordinate(const NL_HPoint& h, int axis) { return (axis ? h.y : h.x) / iges_weight_of(h); }
inline void iges_set_coordinate(NL_HPoint& h, int axis, double value) {
  (axis ? h.y : h.x) = value * iges_weight_of(h);
}

// What a trimmed surface hands the builder of its base surface: the kit
// curves of its loops, in the base surface's (u, v), and the base surface's
// own entry (a directory index, -1 for none), whose matrices place the patch
// before the trimmed surface's do; the gaps closed in each loop (outer, then
// one list per inner loop, or none); the base surface's (u, v), into whose
// range a surface of revolution's loops are moved by whole turns.
struct Iges_Trim_Loops {
  NL_Curve* outer = nullptr;
  int inner_count = 0;
  NL_Curve** inner = nullptr;
  std::int32_t base_index = -1;
  Iges_Loop_Gaps outer_gaps;
  std::vector<Iges_Loop_Gaps> inner_gaps;
  Iges_Loop_Space space;
};

// --- directory entries -------------------------------------------------------------------

// The second character of the subordinate switch and of the use flag.
inline char iges_subordinate_char(const iges_dir_entry& e) { return e.status[3]; }
inline char iges_use_char(const iges_dir_entry& e) { return e.status[5]; }
inline bool iges_is_blank_or_zero(char c) { return c == ' ' || c == '0' || c == '\0'; }
inline std::int32_t iges_sequence_of(std::int32_t index) { return 2 * index + 1; }
// The index of a directory entry of the current file.
std::int32_t iges_index_of(const iges_dir_entry* entry);
// The entry a pointer names and its record, when it holds that entity.
template <class Record>
Record* iges_record_at(std::int64_t pointer) {
  iges_dir_entry* e = iges_dir_entry_of(curr_file_info, pointer);
  return e ? iges_data_of<Record>(e->param_entry) : nullptr;
}
inline iges_param_entry* iges_param_at(std::int64_t pointer) {
  iges_dir_entry* e = iges_dir_entry_of(curr_file_info, pointer);
  return e ? e->param_entry : nullptr;
}

// --- pass, dispatcher, matrices (iges_conversion.cpp) --------------------------------------

void iges_convert_entity(LdToken parent_kind, const char* parent_name, iges_param_entry* record,
                         std::int32_t directory_index, const Iges_Trim_Loops& loops = {});
void iges_get_entity_matrix(bool reset, std::int32_t directory_index, LdMatrix* m);
int iges_get_entity_matrix_double(bool reset, std::int32_t directory_index, double m[4][4]);
void iges_matrix_multiply_double(const double a[4][4], const double b[4][4], double out[4][4]);
void iges_set_instance_matrix(const char* instance, const LdMatrix& m);
// Polygons of 106 entities (three tuples or more) as one mesh; the pieces
// shared by the lone polygons and subfigure definitions.
struct Iges_Polygon_Source {
  std::int32_t directory_index;
  const iges_copious_data* data;
};
// Fills and outputs one mesh object named from `base`; 0 made, 1 none.
int iges_output_polygon_mesh(const std::vector<Iges_Polygon_Source>& sources, const char* base, std::string* object,
                             bool abort_queries);
void iges_check_abort(std::int32_t done, std::int32_t total);

// --- curves (iges_convert_curves.cpp) ------------------------------------------------------

// With `gaps`, a composite curve (a trim loop in parameter space) whose
// curves leave gaps in (u, v) is joined over them by lines, and the gaps are
// added to the list for the base surface to confirm; with `space` (the base
// surface's), its curves are first joined across the seams of the surface.
int iges_convert_curve(std::int32_t pointer, NL_Curve* cur, NL_Memory* mem, bool apply_transform, bool clear_no_z,
                       Iges_Loop_Gaps* gaps = nullptr, const Iges_Loop_Space* space = nullptr);
// The first or last point of a kit curve, divided by its weight (no z: 0).
NL_Point3 iges_curve_end(const NL_Curve* c, bool last);
// Carries a kit curve by a 4x4 matrix of the row-vector convention.
void iges_transform_curve(NL_Curve* cur, const double m[4][4]);
int iges_check_degenerate_curve(const NL_Curve* cur);
void iges_describe_curve(int depth, std::int32_t directory_index);
void iges_print_indent(int count);

// --- surfaces (iges_convert_surfaces.cpp) --------------------------------------------------

void iges_convert_surface(LdToken parent_kind, const char* parent_name, iges_param_entry* record,
                          std::int32_t directory_index, const Iges_Trim_Loops& loops);
void iges_convert_plane(LdToken parent_kind, const char* parent_name, iges_plane* plane, std::int32_t directory_index);
void iges_convert_circular_disc(LdToken parent_kind, const char* parent_name, iges_circular_arc* arc,
                                std::int32_t directory_index);
void iges_convert_closed_curve_face(LdToken parent_kind, const char* parent_name, iges_param_entry* record,
                                    std::int32_t directory_index);
void iges_convert_trimmed_surface(std::int32_t directory_index, LdToken parent_kind, const char* parent_name,
                                  iges_trimmed_surface* surface);
void iges_report_143_trimmed_surface();
void iges_make_planar_face(std::int32_t directory_index, LdToken parent_kind, const char* parent_name, NL_Curve* curve,
                           double a, double b, double c, double d, const char* name, int inner_count,
                           NL_Curve** inner);
std::string iges_get_entity_name(const iges_param_entry* record, const char* default_name);
// The (u, v) of a base surface: a surface of revolution's angle, which a
// turn moves, and its range; a B-spline surface's range and the directions
// across which it meets itself, as the kit builds it.
Iges_Loop_Space iges_loop_space(const iges_param_entry* record);

// --- patch output (iges_patch_output.cpp) --------------------------------------------------

int iges_output_nurb_patch(std::int32_t directory_index, LdToken parent_kind, const char* parent_name,
                           const char* base_name, int entity, NL_Surface* sur, const Iges_Trim_Loops& loops);
int iges_trim_curve_orientation(const NL_Curve* cur, float out[3]);

// --- colours and kit errors (iges_materials.cpp) -------------------------------------------

void iges_assign_material(const char* instance, std::int32_t color);
std::string iges_get_material(const char* material, float r, float g, float b);
void iges_free_material_cache();
int IGES_Report_NLib_Error(std::int16_t entity);
// Reports the kit error and aborts the import when the kit ran out of memory.
void iges_kit_failed(std::int16_t entity);

// --- structures (iges_convert_structures.cpp) ----------------------------------------------

void iges_convert_subfigure_definition(iges_subfigure_definition* definition, iges_dir_entry* entry);
void iges_convert_subfigure_instance(LdToken parent_kind, const char* parent_name, iges_subfigure_instance* record,
                                     std::int32_t directory_index);
void iges_convert_group(LdToken parent_kind, const char* parent_name, iges_group* record,
                        std::int32_t directory_index);
void iges_convert_solid_assembly(LdToken parent_kind, const char* parent_name, iges_solid_assembly* record,
                                 std::int32_t directory_index);
void iges_convert_external_reference(LdToken parent_kind, const char* parent_name, iges_external_reference* record,
                                     std::int32_t directory_index);
void iges_reset_structure_state();
// The files whose pass runs: a reference to one of them is not converted again.
void iges_enter_file(const iges_file_info* file);
void iges_leave_file();
